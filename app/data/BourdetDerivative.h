// The Bourdet derivative of measured data, dΔp/dX in the superposition time
// X of a period, with the smoothing window L (in units of X, that is of
// ln Δt during a first drawdown):
//
//   Δp′_i = [ (Δp_i − Δp_j)/(X_i − X_j) · (X_k − X_i) + (Δp_k − Δp_i)/(X_k − X_i) · (X_i − X_j) ] / (X_k − X_j)
//
// with j the nearest point before i at least L away in X, k the nearest
// point after it at least L away. L = 0 takes the neighbours themselves
// (the plain three-point difference). Near the ends of the period, where
// one side has no point L away, the other side's difference is taken alone
// (a short difference there would only amplify the noise); where neither
// has, the farthest points there are stand in. The first and last points
// take the one-sided difference.
#pragma once

#include <vector>

namespace welltest::app {

// The smoothing window used when none is given.
inline constexpr double kDefaultBourdetWindow = 0.1;

// X must increase strictly. Returns one derivative per point (NaN for a
// single point).
std::vector<double> bourdetDerivative(const std::vector<double>& x, const std::vector<double>& y, double window);

}  // namespace welltest::app
