/*
 * Tabulates period ends and rates behind a zero-rate period 0, then sums logarithms of elapsed
 * time over that table, weighted by rate changes.
 */
#include "diagnostics/SuperpositionTime.h"

#include <cmath>

namespace welltest {

FlowPeriodTable makeFlowPeriodTable(std::span<const double> durations,
                                    std::span<const double> rates) {
    FlowPeriodTable table;
    table.ends.reserve(durations.size() + 1);
    table.rates.reserve(rates.size() + 1);
    double end = 0.0;
    table.ends.push_back(end);
    for (double d : durations) {
        end += d;
        table.ends.push_back(end);
    }
    table.rates.push_back(0.0);
    table.rates.insert(table.rates.end(), rates.begin(), rates.end());
    return table;
}

double superpositionTime(const FlowPeriodTable& periods, int period, double t) {
    const std::vector<double>& S = periods.ends;
    const std::vector<double>& R = periods.rates;
    const double start = S[period - 1];
    double x = std::log(t - start);
    for (int i = 0; i <= period - 2; ++i) {
        // With ends 0, 10, 15, rates 0, 100, 50, period 2 and t = 12, the weight is 100 / −50 =
        // −2, so x = ln 2 − 2 ln 1.2 ≈ 0.33.
        const double weight = (R[i + 1] - R[i]) / (R[period] - R[period - 1]);
        x += weight * std::log((t - S[i]) / (start - S[i]));
    }
    return x;
}

}  // namespace welltest
