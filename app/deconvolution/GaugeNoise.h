// The gauge noise of a pressure record, estimated from the data alone: the
// second difference of three neighbouring points d = p_{k−1} − 2 p_k + p_{k+1}
// of a smooth pressure plus independent noise of deviation σ has
// variance 6 σ² (the smooth part's curvature between points a few seconds
// or minutes apart is far below the noise, except just after a rate change,
// which the median ignores), so
//
//   σ ≈ 1.4826 · median |d| / √6,
//
// 1.4826 · median|·| being the deviation of a normal variable. Only triples
// inside one flow period count (a rate change is not noise), and of those
// only the ones spanning at most 2 % of the time elapsed in the period:
// a response of log-derivative m curves by about m (Δt/t)² over them, so
// that a 0.2 MPa derivative leaves below 1e-4 MPa in d, where the early
// 10-second readings of a test curve by more than the noise itself. When
// fewer than 20 triples qualify, all of the period's count.
#pragma once

#include <vector>

namespace welltest::app {

struct NoiseEstimate {
    double deviation = 0.0;  // σ, MPa; 0 when it cannot be told (fewer than 3 points a period, or quantised data)
    int triples = 0;         // second differences used
};

// time (h, increasing) and pressure (MPa); period[k] the flow period of
// point k (from 1), starts[p − 1] the time period p begins (h).
NoiseEstimate estimateGaugeNoise(const std::vector<double>& time, const std::vector<double>& pressure,
                                 const std::vector<int>& period, const std::vector<double>& starts);

}  // namespace welltest::app
