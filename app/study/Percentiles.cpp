/*
 * Reduces the results of many cases to their spread. logLogEnvelope() first finds the time span
 * the curves share, then reads the curves at common times in that span and passes the values to
 * percentile(). Non-finite values drop out there, so a curve without a reading at some time
 * shrinks that sample and does not spoil it.
 */
#include "study/Percentiles.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "study/CaseData.h"

namespace welltest::app {

double percentile(std::vector<double> values, double p) {
    std::erase_if(values, [](double v) { return !std::isfinite(v); });
    if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
    std::sort(values.begin(), values.end());
    // Five values and p = 10 give at = 0.4: the result lies 0.4 of the way from the smallest value
    // to the next.
    const double at = (values.size() - 1) * p / 100.0;
    const auto i = static_cast<std::size_t>(std::floor(at));
    // p = 100, or a single value, has no upper neighbour to interpolate towards.
    if (i + 1 >= values.size()) return values.back();
    return values[i] + (values[i + 1] - values[i]) * (at - i);
}

LogLogEnvelope logLogEnvelope(const std::vector<LogLogCurve>& curves) {
    LogLogEnvelope e;
    e.cases = static_cast<int>(curves.size());
    double from = 0.0, to = std::numeric_limits<double>::infinity();
    for (const LogLogCurve& c : curves) {
        double first = 0.0, last = 0.0;
        for (double t : c.elapsed)
            if (t > 0.0) {
                if (first == 0.0) first = t;
                last = t;
            }
        // A curve without a positive time does not narrow the span, though it still counts in
        // e.cases.
        if (first == 0.0) continue;
        from = std::max(from, first);
        to = std::min(to, last);
    }
    if (curves.size() < 2 || !(from > 0.0) || !(to > from)) return e;
    const int perDecade = 20;
    // From 0.1 to 10 h is two decades: 40 steps, so 41 times.
    const int steps = std::max(1, static_cast<int>(std::ceil(std::log10(to / from) * perDecade)));
    for (int k = 0; k <= steps; ++k) {
        // The last time is `to` itself, since rounding in pow could step past the end of the
        // shortest curve.
        const double t = k == steps ? to : from * std::pow(to / from, static_cast<double>(k) / steps);
        std::vector<double> change, derivative;
        for (const LogLogCurve& c : curves) {
            change.push_back(interpolateInLogTime(c.elapsed, c.change, t, true));
            derivative.push_back(interpolateInLogTime(c.elapsed, c.derivative, t, true));
        }
        e.elapsed.push_back(t);
        for (auto [band, values] : {std::pair{&e.change, &change}, std::pair{&e.derivative, &derivative}}) {
            band->p10.push_back(percentile(*values, 10));
            band->p50.push_back(percentile(*values, 50));
            band->p90.push_back(percentile(*values, 90));
        }
    }
    return e;
}

}  // namespace welltest::app
