/*
 * Reduces a one-at-a-time study to one bar per parameter, by scanning the cases that varied it for
 * its extreme values and their figures.
 */
#include "study/Tornado.h"

#include <algorithm>
#include <cmath>

namespace welltest::app {

std::optional<TornadoData> tornadoOf(const Study& study, const std::map<int, double>& figure) {
    if (study.design.kind != DesignKind::oneAtATime || !figure.contains(1)) return std::nullopt;
    TornadoData t;
    t.base = figure.at(1);
    for (std::size_t j = 0; j < study.parameters.size(); ++j) {
        TornadoBar bar;
        bar.parameter = study.parameters[j].name;
        bar.lowValue = bar.highValue = study.parameters[j].base;
        bar.atLow = bar.atHigh = t.base;
        for (const StudyCase& c : study.cases) {
            if (c.varied != static_cast<int>(j) || !figure.contains(c.number)) continue;
            const double v = c.values[j], f = figure.at(c.number);
            // Both ends start at the base case. With base 10 and cases at 5 and 8, low becomes 5
            // while high stays at 10 with the base figure.
            if (v < bar.lowValue) bar.lowValue = v, bar.atLow = f;
            if (v > bar.highValue) bar.highValue = v, bar.atHigh = f;
        }
        t.bars.push_back(bar);
    }
    // Stable, so equal swings keep the study's parameter order.
    std::stable_sort(t.bars.begin(), t.bars.end(), [](const TornadoBar& a, const TornadoBar& b) {
        return std::fabs(a.atHigh - a.atLow) > std::fabs(b.atHigh - b.atLow);
    });
    return t;
}

}  // namespace welltest::app
