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
// 0 ≤ x ≤ 1 (graded towards the tip, x_j = sin(πj/2n), where the flux is
// singular), the mirror wing carrying the same, so that at each segment's
// middle ξ_i the reservoir pressure equals the fracture's:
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
