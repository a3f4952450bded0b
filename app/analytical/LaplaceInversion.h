// Numerical inversion of Laplace transforms, F(s) → f(t).
//
// Gaver–Stehfest (Stehfest 1970), on the real axis:
//
//   f(t) ≈ (ln 2 / t) Σ_{i=1}^{N} V_i F(i ln 2 / t),
//   V_i = (−1)^{i+N/2} Σ_{k=⌊(i+1)/2⌋}^{min(i,N/2)} k^{N/2} (2k)! /
//         [(N/2 − k)! k! (k − 1)! (i − k)! (2k − i)!].
//
// Exact for smooth, non-oscillating f; it fails on functions with a sharp
// step or a fast approach to a constant (constant-pressure boundaries,
// where the derivative falls to zero), since its weights alternate in sign
// and grow like 10^{N/2}: in long double N = 12 … 18 is the useful range.
//
// Fixed Talbot contour (Talbot 1979; Abate & Valkó 2004), in the complex
// plane:
//
//   s(θ) = r θ (cot θ + i),  −π < θ < π,  r = 2M / (5t),
//   f(t) ≈ (r/M) [ ½ F(r) e^{rt} + Σ_{k=1}^{M−1} Re( e^{t s(θ_k)} F(s(θ_k)) (1 + i σ(θ_k)) ) ],
//   θ_k = kπ/M,  σ(θ) = θ + (θ cot θ − 1) cot θ.
//
// It needs F at complex s but has no sign-alternating weights, so it holds
// for steps and plateaux; with M terms it keeps about 0.6 M digits while
// rounding is amplified by e^{0.4 M}: M = 16 keeps 1e-9 (its results do not
// move in the eighth digit from 16 to 32 terms) at two thirds of the cost
// of 24. Nodes with
// θ > 0.8π carry e^{Re(st)} < e^{−1.38 M} and are skipped, so that F is
// only ever asked for at |arg s| ≤ 0.8π (|arg √s| ≤ 0.4π).
#pragma once

#include <functional>
#include <vector>

#include "analytical/BesselFunctions.h"

namespace welltest::analytic {

enum class Inversion { stehfest, talbot };

const char* inversionName(Inversion method);

// A transform on the real axis (Stehfest) and the same on the complex plane
// (Talbot).
using RealTransform = std::function<real(real)>;
using ComplexTransform = std::function<complex(complex)>;

// Number of Stehfest terms used when none is given. In long double, 18
// terms give relative errors of about 1e-9 on the finite-radius well (t_D
// from 0.01 to 1e4, against the real-integral form), 1e-9 on the
// pseudo-steady and steady states of the circles, 2e-7 on the line source
// for t_D ≥ 1 and 3e-5 at t_D = 0.1, where its transform is least smooth.
// Fewer terms lose accuracy, more lose it to rounding.
inline constexpr int kDefaultStehfestTerms = 18;
inline constexpr int kDefaultTalbotTerms = 16;

// The Stehfest weights V_1 … V_N (index 0 holds V_1). N must be even and
// at least 2; throws std::invalid_argument otherwise.
std::vector<real> stehfestWeights(int n);

// f(t), t > 0.
double invertStehfest(const RealTransform& transform, double t, int n = kDefaultStehfestTerms);
double invertTalbot(const ComplexTransform& transform, double t, int m = kDefaultTalbotTerms);

}  // namespace welltest::analytic
