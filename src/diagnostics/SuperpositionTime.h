// The multi-rate superposition time of one flow period.
#pragma once

#include <span>
#include <vector>

namespace welltest {

// A well's flow periods with period 0 (the time before the first period, at
// rate 0) in front: ends[i] is the end of period i (ends[0] = 0) and rates[i]
// its rate, for i = 0 … n.
struct FlowPeriodTable {
    std::vector<double> ends;
    std::vector<double> rates;
};

// The ends are running sums from 0 in period order, exactly as the time
// schedule forms its breakpoints, so that a time node placed at a period
// end compares equal to it.
FlowPeriodTable makeFlowPeriodTable(std::span<const double> durations,
                                    std::span<const double> rates);

// X(t) for period a (1 … n) and a time t inside it:
//   ln(t − Ts) + Σ_{i=0}^{a−2} [(R[i+1] − R[i]) / (R[a] − R[a−1])] · ln[(t − S_i) / (Ts − S_i)]
// with Ts = ends[a − 1]. For a = 1 this is ln t. Not finite when
// R[a] = R[a − 1] for a ≥ 2; the caller refuses that case.
double superpositionTime(const FlowPeriodTable& periods, int period, double t);

}  // namespace welltest
