// A leaky (partially communicating) fault: a straight line at distance d
// from the well across which the flux q = −k ∂p/∂n passes through a
// conductance c, q = c (p₁ − p₂) (Yaxley 1987; the numerical engine's split
// line of conductance k_f / w). In Laplace space each Fourier mode e^{iξy}
// of the well's line source, e^{−ε|x|}/ε with ε = √(k² + ξ²), is reflected
// at the fault with the coefficient
//
//   A(ξ) = ε / (ε + 2 c_D),   c_D = c L / k   (flux continuity and the
//   interface law for p₁ = e^{−εx} + A e^{−ε(2d − x)}, p₂ = (1 − A) e^{−εx}),
//
// A = 1 a sealing fault (its image K0(2dk)), A = 0 no fault. The reflected
// part at the well's centre, with ξ = k sinh τ (dξ/ε = dτ), is
//
//   R(k) = ∫₀^∞ A e^{−2dk cosh τ} dτ,   A = k cosh τ / (k cosh τ + 2 c_D),
//
// by Gauss–Kronrod quadrature on τ ∈ [0, τ_max], e^{−2dk cosh τ_max} = e^{−60}.
#pragma once

#include "analytical/BesselFunctions.h"

namespace welltest::analytic {

struct LeakyFault {
    double distance = 0.0;     // d, reference lengths (0: none)
    double conductance = 0.0;  // c_D = c L / k
    bool any() const { return distance > 0.0; }
};

// R(k) e^{2k} (scaled as the well's K_ν(k) e^{k} are), real k > 0 (the
// fault's transform is real only: Stehfest).
real scaledLeakyFaultReflection(const LeakyFault& fault, real k);

}  // namespace welltest::analytic
