// Superposition functions of a flow period a, beginning at T_{a−1}:
//
//   F_a(t) = g(t − T_{a−1}) + Σ_{i=1}^{a−1} w_i [g(t − T_{i−1}) − g(T_{a−1} − T_{i−1})],
//   w_i = (q_i − q_{i−1}) / (q_a − q_{a−1}),  q_0 = 0,
//
// so that a response Δp = Δq_a · m · [g(Δt) + c] of every rate change
// gives a straight line Δp = Δq_a · m · (F_a + c) of slope Δq_a · m in F_a.
// g is ln for radial flow (F_a is then the library's superposition time),
// √ for linear flow, ⁴√ for bilinear flow, and t itself for pseudo-steady
// state.
#pragma once

#include <optional>
#include <vector>

#include "model/Model.h"

namespace welltest::app {

enum class TimeFunction { logarithm, squareRoot, quarterRoot, linear };

// F_a(t) for period `period` (from 1) and a time t inside it (h).
double superposition(const std::vector<FlowPeriod>& periods, int period, double t, TimeFunction g);

// lim F_a(t) for t → ∞ of the logarithm, finite only for a period of rate 0
// (a build-up or fall-off): the point of the semilog line where the pressure
// would be after an infinite shut-in (p*). None for other periods.
std::optional<double> logarithmAtInfiniteShutIn(const std::vector<FlowPeriod>& periods, int period);

// q_a − q_{a−1}, m³/d.
double rateChange(const std::vector<FlowPeriod>& periods, int period);

}  // namespace welltest::app
