// The pressure change and its derivative that the program reports for a
// simulated flow period, from the library's log-log records.
//
// The library's own derivative (logLogPre) is a three-point difference in
// the superposition time X: its first record's derivative is Δp itself, its
// last has none, and on a unit slope it is biased by sinh(h)/h − 1 (+0.22 %
// at 20 steps per decade, h = ln 10 / 20). Simulated pressures are smooth,
// so the program differentiates the quartic through five neighbouring
// records instead (one-sided at the ends): the bias on a unit slope is then
// about h⁴/30, 6·10⁻⁶ at 20 steps per decade, and every record, the first
// and the last included, has a derivative.
#pragma once

#include <vector>

#include <welltest/records.h>

#include "model/Model.h"

namespace welltest::app {

// dy/dx at x[k] from the polynomial through the points of [first, first + n).
double polynomialDerivative(const std::vector<double>& x, const std::vector<double>& y, std::size_t first, std::size_t n,
                            std::size_t k);

// d y / d x at every point from the quartic through five neighbours (fewer
// when fewer points are given).
std::vector<double> fivePointDerivative(const std::vector<double>& x, const std::vector<double>& y);

// The records as the program reports them, from logLogPre's records of
// period `period` (from 1) of `history`:
//   - records whose elapsed time lies within a relative 1e-9 of the next
//     one's are merged into the later one (the schedule can place a node a
//     rounding error before a period end);
//   - y is the signed change: p_ref − p after a rate increase, p − p_ref
//     after a decrease, so an observation well whose pressure goes on
//     falling after the active well shuts in shows a negative change
//     instead of a false cusp;
//   - z is the five-point derivative of that signed change in X;
//   - records earlier than `fromElapsed` are left out (they were computed
//     only so that the start-up of the time stepping has died out by then).
std::vector<DataPoint> reportedLogLog(const std::vector<DataPoint>& records, const std::vector<DataPoint>& history,
                                      const std::vector<FlowPeriod>& periods, int period, double fromElapsed);

}  // namespace welltest::app
