/*
 * Fits lines by least squares over an index range with both ends included, and finds such ranges.
 * The pair either range finder returns can go straight in as the first and last of either fit.
 * Nothing is kept between calls, and the fits take the range as given, so last must not be below
 * first.
 */
#include "data/StraightLine.h"

#include <algorithm>
#include <cmath>

namespace welltest::app {

LineFit fitLine(const std::vector<double>& x, const std::vector<double>& y, std::size_t first, std::size_t last) {
    LineFit f;
    f.first = first;
    f.last = last;
    const double n = static_cast<double>(last - first + 1);
    double mx = 0, my = 0;
    for (std::size_t i = first; i <= last; ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= n;
    my /= n;
    double sxx = 0, sxy = 0, syy = 0;
    for (std::size_t i = first; i <= last; ++i) {
        sxx += (x[i] - mx) * (x[i] - mx);
        sxy += (x[i] - mx) * (y[i] - my);
        syy += (y[i] - my) * (y[i] - my);
    }
    // When all x are equal, sxx is 0 and the line lies flat at the mean of y. For x 1, 2, 3 and y
    // 2, 4, 7, sxx is 2 and sxy 5: slope 2.5, intercept 13/3 − 5 = −0.67.
    f.slope = sxx > 0 ? sxy / sxx : 0.0;
    f.intercept = my - f.slope * mx;
    double sse = 0;
    for (std::size_t i = first; i <= last; ++i) {
        const double e = y[i] - (f.slope * x[i] + f.intercept);
        sse += e * e;
    }
    f.r2 = syy > 0 ? 1.0 - sse / syy : 1.0;
    f.rms = std::sqrt(sse / n);
    f.slopeError = n > 2 && sxx > 0 ? std::sqrt(sse / (n - 2) / sxx) : 0.0;
    return f;
}

LineFit fitUnitSlope(const std::vector<double>& lx, const std::vector<double>& ly, std::size_t first, std::size_t last) {
    LineFit f;
    f.first = first;
    f.last = last;
    const double n = static_cast<double>(last - first + 1);
    double mean = 0, my = 0;
    // With the slope held at 1, the best intercept is the mean of ly − lx.
    for (std::size_t i = first; i <= last; ++i) {
        mean += ly[i] - lx[i];
        my += ly[i];
    }
    mean /= n;
    my /= n;
    double sse = 0, syy = 0;
    for (std::size_t i = first; i <= last; ++i) {
        const double e = ly[i] - (lx[i] + mean);
        sse += e * e;
        syy += (ly[i] - my) * (ly[i] - my);
    }
    f.slope = 1.0;
    f.intercept = mean;
    f.r2 = syy > 0 ? 1.0 - sse / syy : 1.0;
    f.rms = std::sqrt(sse / n);
    return f;
}

std::optional<std::pair<std::size_t, std::size_t>> pointsIn(const std::vector<double>& x, double from, double to,
                                                            std::size_t minimum) {
    std::size_t first = x.size(), last = 0, n = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i] >= from && x[i] <= to) {
            first = std::min(first, i);
            last = i;
            ++n;
        }
    // A line needs two points, so a smaller minimum is raised to 2.
    if (n < std::max<std::size_t>(minimum, 2)) return std::nullopt;
    return std::make_pair(first, last);
}

std::optional<std::pair<std::size_t, std::size_t>> unitSlopeRange(const std::vector<double>& change,
                                                                  const std::vector<double>& d, double band) {
    // The first points may be noise before the response, and the very first
    // derivative is a one-sided difference: the line may begin a few points in.
    std::size_t i = 0;
    // The test for change > 0 comes first to keep the division defined. With a band of 0.15, a
    // change of 10 accepts a derivative of 9 and refuses 8.
    const auto on = [&](std::size_t k) { return change[k] > 0 && std::fabs(d[k] / change[k] - 1.0) <= band; };
    while (i < change.size() && i < 3 && !on(i)) ++i;
    const std::size_t first = i;
    while (i < change.size() && on(i)) ++i;
    if (i - first < 3) return std::nullopt;
    return std::make_pair(first, i - 1);
}

}  // namespace welltest::app
