// A vertical fracture of half-length 1 (lengths on x_f) through the well,
// as the sand-face response A(u) = s·p̄_wD for a unit rate (k = √u):
//
// Uniform flux (Gringarten, Ramey & Raghavan 1974), read at x_D along it:
//
//   A = (1/(2k)) [∫₀^{k(1+x_D)} K0 + ∫₀^{k(1−x_D)} K0];
//
// x_D = 0.732 stands for the infinite-conductivity fracture in that paper.
//
// Solved (infinite or finite conductivity; Cinco-Ley, Samaniego &
// Dominguez 1978): n segments a wing of constant flux density f_j on
// 0 ≤ x ≤ 1, graded towards both ends, x_j = (1 − cos(πj/n))/2: the tip,
// where the flux is singular, and the well, where a fracture of low
// conductivity takes its flow early and its pressure falls steeply (a grading
// towards the tip only, sin(πj/2n), left +1.8 % of Δp at F_CD = 0.5 and
// t_D = 1e-3 with 32 segments; this one 0.03 %). The mirror wing carries the
// same, so that at each segment's middle ξ_i the reservoir pressure equals
// the fracture's:
//
//   Σ_j f_j ∫_{seg j ∪ mirror} K0(k|ξ_i − x′|) dx′ = p_w − (2π/F_CD) ∫₀^{ξ_i} Q(ξ) dξ,
//   Q(ξ) = ∫_ξ^1 f  (the flow along the wing),   2 Σ_j f_j Δx_j = 1,
//
// solved for f_j and p_w = A (F_CD = ∞: uniform pressure along it). The
// segment integrals of K0 are exact (integralOfK0), so A is smooth in u.
#pragma once

#include "analytical/BesselFunctions.h"

namespace welltest::analytic {

inline constexpr double kInfiniteConductivityPoint = 0.732;

template <class T>
T uniformFluxFractureResponse(T k, double xD);

// conductivity ≤ 0: infinite.
real solvedFractureResponse(real k, double conductivity, int segments);

}  // namespace welltest::analytic
