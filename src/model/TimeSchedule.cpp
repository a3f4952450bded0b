/*
 * Steps forward in time from zero, each step being the difference of two neighbouring powers of
 * ten, and cuts a step short at the first period end inside it. Slots after the last node stay
 * zero, so the returned index has to be used to tell where the schedule ends.
 */
#include "model/TimeSchedule.h"

#include <algorithm>
#include <cmath>

#include "model/Capacities.h"
#include "model/ConsoleMessages.h"

namespace welltest {

int buildTimeSchedule(std::vector<double>& timeTable, int wellCount,
                      const std::vector<WellRecord>& wells, double stepsPerDecade,
                      double firstTime, double longestDuration) {
    timeTable.assign(kTimeNodeCapacity, 0.0);
    timeTable[0] = 0.0;

    // The ends of all flow periods of all wells, each value once.
    std::vector<double> breakpoints;
    for (int w = 0; w < wellCount; ++w) {
        const WellRecord& well = wells[w];
        double end = 0.0;
        for (int p = 0; p < well.periodCount; ++p) {
            end += well.periodDurations[p];
            breakpoints.push_back(end);
        }
    }
    std::sort(breakpoints.begin(), breakpoints.end());
    breakpoints.erase(std::unique(breakpoints.begin(), breakpoints.end()), breakpoints.end());

    // The exponent is truncated toward zero, so node 1 may lie before or after
    // firstTime.
    const int e = static_cast<int>(std::log10(firstTime));
    double f = 1.0;
    for (int i = 0; i < std::abs(e); ++i) f *= 10.0;
    if (e < 0) f = 1.0 / f;
    timeTable[1] = f;

    int s = 1;
    int k = 1;  // where the logarithmic growth counts from
    if (longestDuration > timeTable[1]) {
        do {
            ++s;
            if (s > kTimeNodeCapacity - 1) {
                writeLine(kTooManyTimeNodesMessage);
                return 0;
            }
            const double m = s - k;
            // With e = −2 and 10 steps per decade, node 2 is 0.01 + 10^−1.9 − 10^−2, about 0.0126.
            // The differences telescope, so node 11 reaches 0.1.
            timeTable[s] = timeTable[s - 1] + std::pow(10.0, e + m / stepsPerDecade) -
                           std::pow(10.0, e + (m - 1) / stepsPerDecade);
            for (double b : breakpoints) {
                // The breakpoints are sorted, so the first match is the earliest.
                if (timeTable[s - 1] < b && b < timeTable[s]) {
                    timeTable[s] = b;
                    k = s;
                    break;
                }
            }
        } while (longestDuration > timeTable[s]);
    }
    timeTable[s] = longestDuration;
    return s;
}

}  // namespace welltest
