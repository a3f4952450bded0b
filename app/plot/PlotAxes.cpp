/*
 * Picks round tick positions for a range and formats their numbers with one decimal count taken
 * from the step, so that labels can be measured before anything is drawn.
 */
#include "plot/PlotAxes.h"

#include <algorithm>
#include <cstdio>

#include "plot/TextMetrics.h"

namespace welltest::app {

std::string LinearTicks::label(double value) const {
    if (std::fabs(value) < 1e-9 * step) value = 0.0;  // no "-0.0"
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

double LinearTicks::widestLabelEms() const {
    double w = 0.0;
    for (double v : values) w = std::max(w, textWidthEms(label(v)));
    return w;
}

LinearTicks linearTicks(const Range& range, int target) {
    LinearTicks t;
    const double span = range.high - range.low;
    // An empty range has a span of −∞ and returns here with no ticks.
    if (!(span > 0.0) || !std::isfinite(span)) return t;
    const double raw = span / std::max(1, target);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double m = 10.0;
    // For 0 to 47 and target 5, raw is 9.4 and power 1; 1, 2 and 5 fall short, so the step is 10.
    for (double candidate : {1.0, 2.0, 5.0})
        if (candidate * power >= raw * 0.999) {
            m = candidate;
            break;
        }
    t.step = m * power;
    t.decimals = std::max(0, -static_cast<int>(std::floor(std::log10(t.step) + 1e-9)));
    const double first = std::ceil(range.low / t.step - 1e-9);
    for (double k = first; k * t.step <= range.high + 1e-9 * t.step; k += 1.0) t.values.push_back(k * t.step);
    return t;
}

}  // namespace welltest::app
