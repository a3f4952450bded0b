// Two sealing faults meeting at any angle θ (0 < θ ≤ 2π; 2π is a fault that
// ends in the reservoir), the well at (ρ, φ_w) from the apex, φ measured
// from the first fault. With β = π/θ and ν = nβ, the wedge's line source
// (unit rate, K0-normalised like the image sums: K0(k d) in free space)
// is the eigenfunction series (Carslaw & Jaeger 1959, §10.10, in Laplace
// space; Macdonald 1902)
//
//   G(r, φ) = 4β Σ'_{n≥0} I_ν(k r<) K_ν(k r>) cos(νφ) cos(νφ_w),
//
// Σ' halving n = 0, r< and r> the smaller and larger of r and ρ. Near the
// well r< ≈ r> and its terms fall like 1/ν only; the series is
// accelerated by subtracting each term's large-order asymptote
// U_ν = (r</r>)^ν / (2ν) and adding the subtracted sum in closed form,
//
//   4β Σ_{n≥1} U_ν cos(νφ) cos(νφ_w) = −ln|1 − z₁| − ln|1 − z₂|,
//   z_{1,2} = (r</r>)^β e^{iβ(φ ∓ φ_w)},
//
// which carries the source's logarithm exactly. At the well itself the
// regular part R = lim (G − K0(k d)) is then, with x = kρ,
//
//   R = 4β [½ I0(x) K0(x) + Σ_{n≥1} (I_ν(x) K_ν(x) − 1/(2ν)) cos²(νφ_w)]
//       + ln(x / (2β)) + γ − ln(2 sin βφ_w).
//
// A no-flow arc of radius R about the apex (a circular sector) adds
//
//   4β Σ'_{n≥0} c_ν I_ν(k r) I_ν(k ρ) cos(νφ) cos(νφ_w),  c_ν = −K'_ν(kR) / I'_ν(kR),
//
// regular inside, falling like (rρ/R²)^ν (well and point within 0.8 R).
//
// Steps for a real k (the series needs Bessel functions of real order,
// which Boost.Math has for real arguments only: the general wedge is
// inverted by Stehfest):
//   1. Re(k)(r + ρ) ≥ 50 (early time): every path through the apex is
//      longer than r + ρ, so the diffracted part is below e^{−50} and G is
//      the geometric images, ±φ_w + 2jθ (unwrapped), that the point sees
//      (|φ − ψ_j| < π);
//   2. otherwise the accelerated series: Boost.Math's I_ν K_ν while
//      ν < 30, then Debye's uniform expansion of the product to ν^{-8}
//      (DLMF 10.41.3–4 and 10.41.9; within 2e-15 of a term whatever x) up
//      to ν = 1000 (further for a well near a fault), and past it the tail:
//      at the well its non-oscillating half by its integral in closed form
//      (Euler–Maclaurin on the midpoints), the oscillating terms by Euler's
//      transformation. The numbers of terms depend on the geometry only,
//      never on k, so the truncation is smooth in s (Stehfest's weights
//      would amplify a jump); so is the passage from 2 to 1, a quintic
//      smoothstep over Re(k)(r + ρ) = 50 … 60.
#pragma once

#include "analytical/BesselFunctions.h"
#include "analytical/ImageLattice.h"

namespace welltest::analytic {

// R at the well (the wedge's images and diffraction, the well's own source
// taken out). Throws std::invalid_argument for walls at constant pressure
// or an opening outside (0, 2π], std::logic_error for a complex k.
real wedgeSeriesRegularPart(const Wedge& wedge, real k);
complex wedgeSeriesRegularPart(const Wedge& wedge, complex k);

// G at the point (ex, ey) relative to the well (axes of the apex frame,
// the first fault along +x), the well's own source included.
real wedgeSeriesSum(const Wedge& wedge, real k, double ex, double ey);
complex wedgeSeriesSum(const Wedge& wedge, complex k, double ex, double ey);

}  // namespace welltest::analytic
