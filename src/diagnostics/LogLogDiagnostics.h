// The data of the log-log diagnostic plot for one flow period of a well
// history: elapsed time, pressure change and its derivative with respect to
// the superposition time.
#pragma once

#include <span>
#include <vector>

#include <welltest/records.h>

namespace welltest {

enum class LogLogStatus {
    produced,          // at least two records appended, all of them complete
    periodOutOfRange,  // nothing appended
    equalRates,        // period a ≥ 2 has the rate of period a − 1; nothing appended
    tooFewPoints,      // fewer than two history points in the period
};

// Appends to `points` one record per history point j ≥ 1 with
// Ts < t_j ≤ Te, where Ts and Te are the start and end of period
// `periodNumber` (from 1). Record: x = t_j − Ts, y = |p_j − p_ref| with p_ref
// the pressure of the point just before the first one in the period,
// extra = [p_j, X(t_j)], z = dΔp/dX.
//
// The derivative: z = Δp for the first record; central differences for the
// inner records, except the backward difference for the last but one; the
// backward difference for the last record too. A denominator exactly 0
// gives z = 0. No smoothing.
//
// Records already in `points` are left untouched: the new records are
// numbered from the first one appended. With a single point in the period
// its record stays, with extra = [p_j] and z = 0.
LogLogStatus computeLogLogPoints(const std::vector<DataPoint>& history, int periodNumber,
                                 std::span<const double> durations,
                                 std::span<const double> rates,
                                 std::vector<DataPoint>& points);

}  // namespace welltest
