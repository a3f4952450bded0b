/*
 * Sorts a gauge record's points into the flow periods of a rate history and keeps those of the
 * chosen periods, beside the whole history. A first pass checks the times and pressures and counts
 * the points of each period; the choice is then filled in or checked against those counts, and a
 * second pass copies the points out. Unusable input ends in a ModelError, so a returned result has
 * two points or more in each chosen period.
 */
#include "deconvolution/DeconvolutionData.h"

#include <algorithm>
#include <cmath>

#include "data/MeasuredTest.h"
#include "model/ModelFile.h"
#include "output/NumberText.h"

namespace welltest::app {

DeconvolutionData deconvolutionData(const std::vector<double>& time, const std::vector<double>& pressure,
                                    const std::vector<FlowPeriod>& periods, std::vector<int> chosen,
                                    const std::string& periodsField, const std::string& ratesField) {
    const int count = static_cast<int>(periods.size());
    if (count < 2)
        throw ModelError(ratesField, "a deconvolution needs a rate history of two flow periods or more (got " +
                                         std::to_string(count) +
                                         "); a single period is its own drawdown: analyse it with `welltest data`");
    if (time.size() != pressure.size())
        throw ModelError("", "the gauge has " + std::to_string(time.size()) + " times and " +
                                 std::to_string(pressure.size()) + " pressures");
    const std::vector<double> ends = periodEnds(periods);
    std::vector<int> points(count + 1, 0);  // per period, from 1
    std::vector<int> periodOf(time.size(), 0);
    int after = 0;
    for (std::size_t k = 0; k < time.size(); ++k) {
        if (!std::isfinite(time[k]) || !std::isfinite(pressure[k]))
            throw ModelError("", "point " + std::to_string(k + 1) + " of the gauge is not a finite number");
        if (k > 0 && !(time[k] > time[k - 1]))
            throw ModelError("", "the gauge's times must increase (point " + std::to_string(k + 1) + " at " +
                                     significant(time[k]) + " h)");
        // The point keeps period 0, which the range check below bars from the chosen list, so the
        // copying pass drops it.
        if (time[k] <= 0.0) continue;
        // The first end not before the time closes its period, so a point exactly at a rate change
        // belongs to the period ending there. With periods of 10 h and 5 h the ends are 0, 10, 15:
        // 10 h gives period 1, 10.5 h period 2, and 16 h is past the rates.
        const auto p = std::lower_bound(ends.begin(), ends.end(), time[k]);
        if (p == ends.end()) {
            ++after;
            continue;
        }
        periodOf[k] = static_cast<int>(p - ends.begin());  // ends[0] = 0: ends[p − 1] < t ≤ ends[p]
        ++points[periodOf[k]];
    }
    if (after > 0)
        throw ModelError(ratesField, "the rates end at " + significant(ends.back()) + " h but the gauge runs to " +
                                         significant(time.back()) + " h (" + std::to_string(after) +
                                         " points after the end): give the rates to the end of the gauge record, or cut "
                                         "the points after " + significant(ends.back()) + " h (--cut)");
    DeconvolutionData d;
    d.periods = periods;
    // With no choice given, short periods are skipped with a note; a short period the caller names
    // is refused below instead.
    if (chosen.empty()) {
        for (int p = 1; p <= count; ++p)
            if (points[p] >= 2) chosen.push_back(p);
            else d.notes.push_back("period " + std::to_string(p) + " not fitted: " + std::to_string(points[p]) +
                                   " point" + (points[p] == 1 ? "" : "s"));
        if (chosen.empty()) throw ModelError("", "no flow period has two pressures or more inside it");
    }
    // The order serves both unique, which drops only neighbouring repeats, and the binary search
    // below: 3, 1, 3 becomes 1, 3, 3 and then 1, 3.
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    for (int p : chosen) {
        if (p < 1 || p > count)
            throw ModelError(periodsField, "period " + std::to_string(p) + " does not exist (the rates have " +
                                               std::to_string(count) + " flow periods)");
        if (points[p] < 2)
            throw ModelError(periodsField, "period " + std::to_string(p) + " has " + std::to_string(points[p]) +
                                               " pressure" + (points[p] == 1 ? "" : "s") +
                                               " inside it; a fitted period needs two or more");
    }
    d.chosen = chosen;
    for (std::size_t k = 0; k < time.size(); ++k) {
        if (!std::binary_search(chosen.begin(), chosen.end(), periodOf[k])) continue;
        d.time.push_back(time[k]);
        d.pressure.push_back(pressure[k]);
        d.period.push_back(periodOf[k]);
    }
    return d;
}

}  // namespace welltest::app
