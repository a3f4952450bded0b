/*
 * Fits straight lines by least squares to a stretch of two parallel vectors, and chooses such
 * stretches from measured points. The range finders return an inclusive pair of indices, or
 * nothing when too few points qualify, and the fits take such a pair as first and last. The fits
 * index without checking, so the range must lie inside both vectors with first not above last. No
 * state is kept between calls.
 */
#include "data/StraightLine.h"

#include <algorithm>
#include <cmath>
#include <deque>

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
    // The means are taken first so that the sums below are of deviations, which keeps precision
    // when x is large compared with its spread.
    mx /= n;
    my /= n;
    double sxx = 0, sxy = 0, syy = 0;
    for (std::size_t i = first; i <= last; ++i) {
        sxx += (x[i] - mx) * (x[i] - mx);
        sxy += (x[i] - mx) * (y[i] - my);
        syy += (y[i] - my) * (y[i] - my);
    }
    // When all x are equal no slope can be determined; the line is then flat at the mean of y.
    f.slope = sxx > 0 ? sxy / sxx : 0.0;
    f.intercept = my - f.slope * mx;
    double sse = 0;
    for (std::size_t i = first; i <= last; ++i) {
        const double e = y[i] - (f.slope * x[i] + f.intercept);
        sse += e * e;
    }
    f.r2 = syy > 0 ? 1.0 - sse / syy : 1.0;
    f.rms = std::sqrt(sse / n);
    // Two parameters are fitted, which leaves n − 2 degrees of freedom; two points are met exactly
    // and report an error of 0.
    f.slopeError = n > 2 && sxx > 0 ? std::sqrt(sse / (n - 2) / sxx) : 0.0;
    return f;
}

LineFit fitUnitSlope(const std::vector<double>& lx, const std::vector<double>& ly, std::size_t first, std::size_t last) {
    LineFit f;
    f.first = first;
    f.last = last;
    const double n = static_cast<double>(last - first + 1);
    double mean = 0, my = 0;
    for (std::size_t i = first; i <= last; ++i) {
        // With the slope held at 1 the intercept is the one free parameter, and its least-squares
        // value is the mean of ly − lx.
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
    // Can be negative, because the slope is not fitted: for the points (0, 0) and (1, −1) sse is 2
    // and syy 0.5, which gives −3.
    f.r2 = syy > 0 ? 1.0 - sse / syy : 1.0;
    f.rms = std::sqrt(sse / n);
    return f;
}

std::optional<std::pair<std::size_t, std::size_t>> pointsIn(const std::vector<double>& x, double from, double to,
                                                            std::size_t minimum) {
    // Starting first at x.size() lets the first match replace it through std::min.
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

std::optional<std::pair<std::size_t, std::size_t>> flatDerivativeRange(const std::vector<double>& elapsed,
                                                                       const std::vector<double>& d, double band) {
    const std::size_t n = elapsed.size();
    // All values lie within ±band of some middle when the largest is at most this many times the
    // smallest: a band of 0.1 gives 1.1 / 0.9 ≈ 1.22. The band must be below 1.
    const double ratio = (1.0 + band) / (1.0 - band);
    std::optional<std::pair<std::size_t, std::size_t>> best;
    double bestSpan = 0.5;  // decades
    // Two pointers: a window that holds is still one without its first
    // point, so its end only moves forward. The deques hold the indices of
    // the window's running minimum and maximum.
    std::deque<std::size_t> lows, highs;
    std::size_t j = 0;  // one past the window's end
    for (std::size_t i = 0; i < n; ++i) {
        // The start has passed the window's end, which happens after a skipped point; the window
        // begins again empty.
        if (j < i) {
            j = i;
            lows.clear();
            highs.clear();
        }
        while (!lows.empty() && lows.front() < i) lows.pop_front();
        while (!highs.empty() && highs.front() < i) highs.pop_front();
        // Written as negations so that a NaN is skipped too. The logarithm of the span needs a
        // positive time.
        if (!(d[i] > 0) || !(elapsed[i] > 0)) continue;
        while (j < n && d[j] > 0) {
            const double lo = lows.empty() ? d[j] : std::min(d[lows.front()], d[j]);
            const double hi = highs.empty() ? d[j] : std::max(d[highs.front()], d[j]);
            // With 10 and 11 in the window, 12.5 exceeds 1.22 · 10 and stops it; once 10 has left,
            // 12.5 is below 1.22 · 11 and enters.
            if (hi > ratio * lo) break;
            while (!lows.empty() && d[lows.back()] >= d[j]) lows.pop_back();
            // The entries popped from the back can't be the minimum again, as j stays in the
            // window longer than they do.
            lows.push_back(j);
            while (!highs.empty() && d[highs.back()] <= d[j]) highs.pop_back();
            highs.push_back(j);
            ++j;
        }
        if (j == i) continue;
        const std::size_t last = j - 1;
        const double span = std::log10(elapsed[last] / elapsed[i]);
        // The later of two equally wide ranges: storage effects fade with time.
        if (last - i + 1 >= 5 && span >= bestSpan) {
            bestSpan = span;
            best = std::make_pair(i, last);
        }
    }
    return best;
}

std::optional<std::pair<std::size_t, std::size_t>> unitSlopeRange(const std::vector<double>& change,
                                                                  const std::vector<double>& d, double band) {
    // The first points may be noise before the response, and the very first
    // derivative is a one-sided difference: the line may begin a few points in.
    std::size_t i = 0;
    // Testing change[k] > 0 first also keeps the division from a zero. A change of 20 with a
    // derivative of 22 gives 1.1, within a band of 0.15.
    const auto on = [&](std::size_t k) { return change[k] > 0 && std::fabs(d[k] / change[k] - 1.0) <= band; };
    while (i < change.size() && i < 3 && !on(i)) ++i;
    // At most three points are skipped; if the fourth is off the line as well, the run is empty
    // and the result is none.
    const std::size_t first = i;
    while (i < change.size() && on(i)) ++i;
    if (i - first < 3) return std::nullopt;
    return std::make_pair(first, i - 1);
}

}  // namespace welltest::app
