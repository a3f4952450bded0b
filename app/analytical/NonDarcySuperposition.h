// Rate-dependent (non-Darcy) skin with wellbore storage: the flow periods
// superposed on the sand-face rate, solved in time.
//
// With Δ = a D q_sf|q_sf| the turbulent drop between the sand face and the
// wellbore (a the pressure of a unit skin per unit rate), the well's
// drawdown and its storage balance are
//
//     Δp_w(t) = ∫₀ᵗ q_sf'(τ) g(t − τ) dτ + a D q_sf(t) |q_sf(t)|,
//     q_sf    = q(t) − C' dΔp_w/dt,          C' = (24a C / a) / B = 24 C/B,
//
// g the drawdown per unit rate of the well without storage (its skin S,
// the reservoir and its boundaries; RateSuperposition.h). The problem is
// no longer linear in the rate, so the periods are not superposed in
// Laplace space; instead:
//  1. q_sf is piecewise linear on a time grid (the times asked for, and
//     40 a decade from every period's start), so the convolution is the
//     sum of ramps,  Σ_j (s_{j+1} − s_j) G(t_n − t_j),  G(t) = ∫₀ᵗ g,  s the
//     slopes, G by inverting p̄_wD/s (WellResponse.h) on a table 50 a
//     decade, interpolated by a cubic B-spline in ln t of ln G;
//  2. the storage balance by the trapezoidal rule over each interval,
//     whose surface rate is that of its period;
//  3. at each node the two give one equation in q_sf(t_n),
//     α q|q| + β q + γ = 0 (α = aD, β > 0), solved in closed form.
// An observation point takes the same sand-face rates with its own G.
// Without storage q_sf = q, and the drawdown is the linear superposition
// plus a D q(t)|q(t)| exactly (no grid).
#pragma once

#include <vector>

#include "analytical/RateSuperposition.h"

namespace welltest::analytic {

struct NonDarcyWell {
    double scale = 0.0;        // a D, MPa per (m³/d)²
    double storageRate = 0.0;  // C' = 24 C/B, m³/d per MPa/h
};

// Drawdowns (MPa) at `times` of each case (the active well's own first,
// with storage 0 in every case: the storage is in `well`), answering the
// active well's periods. cases[0] carries the drop Δ; the others do not.
std::vector<std::vector<double>> nonDarcyDrawdowns(const std::vector<DimensionalCase>& cases,
                                                   const std::vector<RatePeriod>& periods, const NonDarcyWell& well,
                                                   const std::vector<double>& times);

}  // namespace welltest::analytic
