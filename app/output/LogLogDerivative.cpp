#include "output/LogLogDerivative.h"

#include <algorithm>
#include <cmath>

namespace welltest::app {

double polynomialDerivative(const std::vector<double>& x, const std::vector<double>& y, std::size_t first, std::size_t n,
                            std::size_t k) {
    // d/dx of the Lagrange polynomial at x_k: Σ_j y_j L_j'(x_k), with
    // L_j'(x_k) = Π_{m≠j,k}(x_k − x_m) / Π_{m≠j}(x_j − x_m) for j ≠ k and
    // L_k'(x_k) = Σ_{m≠k} 1/(x_k − x_m).
    double sum = 0.0;
    for (std::size_t j = first; j < first + n; ++j) {
        double w = 0.0;
        if (j == k) {
            for (std::size_t m = first; m < first + n; ++m)
                if (m != k) w += 1.0 / (x[k] - x[m]);
        } else {
            double num = 1.0, den = 1.0;
            for (std::size_t m = first; m < first + n; ++m) {
                if (m == j) continue;
                den *= x[j] - x[m];
                if (m != k) num *= x[k] - x[m];
            }
            w = num / den;
        }
        sum += w * y[j];
    }
    return sum;
}

std::vector<double> fivePointDerivative(const std::vector<double>& x, const std::vector<double>& y) {
    const std::size_t n = x.size();
    std::vector<double> d(n, 0.0);
    if (n < 2) return d;
    const std::size_t width = std::min<std::size_t>(5, n);
    for (std::size_t k = 0; k < n; ++k) {
        // The window of `width` points centred on k, shifted inside the data.
        const std::size_t half = width / 2;
        std::size_t first = k >= half ? k - half : 0;
        first = std::min(first, n - width);
        d[k] = polynomialDerivative(x, y, first, width, k);
    }
    return d;
}

std::vector<DataPoint> reportedLogLog(const std::vector<DataPoint>& records, const std::vector<DataPoint>& history,
                                      const std::vector<FlowPeriod>& periods, int period, double fromElapsed) {
    // The reference pressure: the last history point at or before the
    // period's start, with the period bounds summed as the library sums them.
    double start = 0.0;
    for (int p = 0; p + 1 < period; ++p) start += periods[p].duration;
    double reference = history.empty() ? 0.0 : history.front().y;
    for (const DataPoint& h : history)
        if (h.x <= start) reference = h.y;
    const double before = period >= 2 ? periods[period - 2].rate : 0.0;
    const double sign = periods[period - 1].rate > before ? 1.0 : -1.0;

    std::vector<DataPoint> kept;
    for (std::size_t k = 0; k < records.size(); ++k) {
        if (k + 1 < records.size() && records[k + 1].x - records[k].x <= 1e-9 * std::fabs(records[k + 1].x)) continue;
        kept.push_back(records[k]);
    }
    std::vector<double> x, y;
    for (DataPoint& r : kept) {
        const double p = r.extra.empty() ? reference : r.extra[0];
        r.y = sign * (reference - p);
        x.push_back(r.extra.size() > 1 ? r.extra[1] : std::log(r.x));
        y.push_back(r.y);
    }
    const std::vector<double> d = fivePointDerivative(x, y);
    std::vector<DataPoint> out;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        if (kept[k].x < fromElapsed * (1.0 - 1e-9)) continue;
        kept[k].z = d[k];
        out.push_back(kept[k]);
    }
    return out;
}

}  // namespace welltest::app
