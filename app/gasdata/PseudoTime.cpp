/*
 * Rewrites the times of one period of a gauge record as pseudo-time. The ratio of the gas's
 * viscosity–compressibility product at the reference to that at pressure is tabulated over the
 * period's pressures, then integrated over the readings as a weight on elapsed time. The readings,
 * the period's duration and the times after it are changed together, so the record and the period
 * list still agree. Pressures are left as they were.
 */
#include "gasdata/PseudoTime.h"

#include <algorithm>
#include <cmath>

#include "model/GasProperties.h"

namespace welltest::app {

namespace {
constexpr int kRatioPoints = 64;
}

// Pressures outside the range take the end values. A table of one value, or of no width, returns
// its first entry, and an empty one returns 1, which leaves time unweighted.
double PseudoTimeRatio::at(double p) const {
    if (ratio.size() < 2 || !(high > low)) return ratio.empty() ? 1.0 : ratio.front();
    const double step = (high - low) / static_cast<double>(ratio.size() - 1);
    const double x = std::clamp((p - low) / step, 0.0, static_cast<double>(ratio.size() - 1));
    // Held to the last interval, so that at the top pressure i + 1 still exists and the weight is
    // 1.
    const std::size_t i = std::min(static_cast<std::size_t>(x), ratio.size() - 2);
    const double w = x - static_cast<double>(i);
    return ratio[i] + w * (ratio[i + 1] - ratio[i]);
}

PseudoTimeRatio pseudoTimeRatio(const PseudoPressureScale& scale, double ct, double low, double high) {
    PseudoTimeRatio r;
    // Pressures near 0 leave the correlations; a build-up's readings are
    // well above.
    r.low = std::max(low, 0.05);
    r.high = std::max(high, r.low);
    // Held constant, this makes the ratio exactly 1 at the reference pressure, where the gas term
    // adds back to ct.
    const double rockAndWater = ct - scale.reference.compressibility;
    const double initial = scale.reference.viscosity * ct;
    // When both limits fall to the same pressure a single value is enough, and dividing by n − 1
    // is avoided.
    const int n = r.high > r.low ? kRatioPoints : 1;
    for (int i = 0; i < n; ++i) {
        const double p = n == 1 ? r.low : r.low + (r.high - r.low) * i / (n - 1.0);
        const GasProperties g = gasProperties(scale.composition, scale.temperatureC, p, false);
        r.ratio.push_back(initial / (g.viscosity * (g.compressibility + rockAndWater)));
    }
    return r;
}

PseudoTimeGauge inPseudoTime(const GaugeData& gauge, const std::vector<FlowPeriod>& periods, int period,
                             const PseudoPressureScale& scale, double ct) {
    PseudoTimeGauge out;
    out.gauge = gauge;
    out.periods = periods;
    double start = 0.0;
    for (int p = 1; p < period; ++p) start += periods[p - 1].duration;
    const double end = start + periods[period - 1].duration;
    // The pressure at the start: the last reading at or before it.
    double startPressure = scale.referencePressure, low = 1e300, high = -1e300;
    for (std::size_t i = 0; i < gauge.size(); ++i) {
        // Each match overwrites the one before, so the readings must be in time order; with none
        // this early, the reference pressure stands.
        if (gauge.time[i] <= start + 1e-9) startPressure = gauge.pressure[i];
        if (gauge.time[i] >= start - 1e-9 && gauge.time[i] <= end + 1e-9 && std::isfinite(gauge.pressure[i])) {
            low = std::min(low, gauge.pressure[i]);
            high = std::max(high, gauge.pressure[i]);
        }
    }
    // Without a finite reading in the period the range collapses to the starting pressure.
    if (!(high >= low)) low = high = startPressure;
    const PseudoTimeRatio ratio = pseudoTimeRatio(scale, ct, std::min(low, startPressure), std::max(high, startPressure));
    for (double r : ratio.ratio) out.lowestRatio = std::min(out.lowestRatio, r);
    double t = start, weight = ratio.at(startPressure), pseudo = 0.0;
    for (std::size_t i = 0; i < gauge.size(); ++i) {
        const double ti = gauge.time[i];
        // A reading at the start itself keeps its time, since no pseudo-time has elapsed there.
        if (ti <= start + 1e-9 || ti > end + 1e-9) continue;
        // A non-finite reading reuses the previous weight, so its time still advances without
        // spoiling the sum.
        const double wi = std::isfinite(gauge.pressure[i]) ? ratio.at(gauge.pressure[i]) : weight;
        // With weight 1 at the start and 0.8 one hour later, this adds 0.5 · 1.8 · 1 = 0.9 h, so
        // the reading moves to start + 0.9.
        pseudo += 0.5 * (weight + wi) * (ti - t);
        t = ti;
        weight = wi;
        out.gauge.time[i] = start + pseudo;
    }
    // The rest of the period after its last reading at the last weight.
    pseudo += weight * (end - t);
    // A 10 h period that becomes 9 h gives −1, moving the later readings an hour earlier and
    // keeping their distance from the period's end.
    const double shift = pseudo - periods[period - 1].duration;
    for (std::size_t i = 0; i < gauge.size(); ++i)
        if (gauge.time[i] > end + 1e-9) out.gauge.time[i] += shift;
    out.periods[period - 1].duration = pseudo;
    out.shutInHours = periods[period - 1].duration;
    out.pseudoHours = pseudo;
    return out;
}

}  // namespace welltest::app
