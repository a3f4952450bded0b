#include "data/BourdetDerivative.h"

#include <limits>

namespace welltest::app {

std::vector<double> bourdetDerivative(const std::vector<double>& x, const std::vector<double>& y, double window) {
    const std::size_t n = x.size();
    std::vector<double> d(n, std::numeric_limits<double>::quiet_NaN());
    if (n < 2) return d;
    std::size_t j = 0, k = 0;  // both only move forward as i does
    for (std::size_t i = 0; i < n; ++i) {
        // j: the last point at least `window` before i (or the first point).
        while (j + 1 < i && x[i] - x[j + 1] >= window) ++j;
        // k: the first point at least `window` after i (or the last point).
        if (k <= i) k = i + 1 < n ? i + 1 : i;
        while (k + 1 < n && x[k] - x[i] < window) ++k;
        // Near an end, where one side has no point a window away, that side's
        // short difference would only amplify the noise: the other side's
        // difference stands alone.
        const bool leftFull = i > 0 && x[i] - x[j] >= window, rightFull = k > i && x[k] - x[i] >= window;
        if (i == 0 || (window > 0 && rightFull && !leftFull)) {
            d[i] = (y[k] - y[i]) / (x[k] - x[i]);
        } else if (i + 1 == n || (window > 0 && leftFull && !rightFull)) {
            d[i] = (y[i] - y[j]) / (x[i] - x[j]);
        } else {
            const double left = (y[i] - y[j]) / (x[i] - x[j]), right = (y[k] - y[i]) / (x[k] - x[i]);
            d[i] = (left * (x[k] - x[i]) + right * (x[i] - x[j])) / (x[k] - x[j]);
        }
    }
    return d;
}

}  // namespace welltest::app
