// Modified Bessel functions for Laplace-space well-test solutions, real and
// complex, exponentially scaled so that any argument is safe:
//
//   k_ν(z) = K_ν(z) eᶻ,   i_ν(z) = I_ν(z) e⁻ᶻ,   ν = 0, 1,
//   ∫₀ᶻ K0(v) dv.
//
// Real arguments (Stehfest's real s): Boost.Math below x = 60, the Hankel
// asymptotic series above it (exact to rounding there in a few dozen terms,
// where Boost's unscaled values would under- or overflow at large x).
//
// Complex arguments (the Talbot contour's s; Re z > 0 always, |arg z| ≤ 0.4π
// there): Boost.Math has no complex Bessel functions, so each is the
// trapezoidal sum of its defining integral (DLMF 10.32.9 and 10.32.2),
//
//   k_ν(z) = ∫₀^∞ exp(−z (cosh t − 1)) cosh νt dt,
//   i_ν(z) = (1/π) ∫₀^π exp(z (cos θ − 1)) cos νθ dθ,
//   ∫₀ᶻ K0 = π/2 − ∫₀^∞ exp(−z cosh t) / cosh t dt,
//
// whose integrands are analytic in a strip about the real t axis, so the
// trapezoidal rule converges geometrically: the step is chosen from the
// strip's width (π/2 − |arg z|) and from |z| (the peak at t = 0 narrows
// like 1/√|z|) for an error below 1e-18; i_ν's integrand is periodic, so
// the rule is exact to rounding once its points resolve that peak. From
// |z| = 30 k_ν is the Hankel series, as on the real axis.
#pragma once

#include <complex>

namespace welltest::analytic {

using real = long double;
using complex = std::complex<long double>;

real scaledK0(real x);
real scaledK1(real x);
real scaledI0(real x);
real scaledI1(real x);
real integralOfK0(real x);

complex scaledK0(complex z);
complex scaledK1(complex z);
complex scaledI0(complex z);
complex scaledI1(complex z);
complex integralOfK0(complex z);

}  // namespace welltest::analytic
