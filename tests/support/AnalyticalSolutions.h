// Published analytical well-test solutions, for checking simulated well
// pressures against.
//
// Everything below is either dimensionless (p_D, t_D, C_D, r_eD) or in the
// library's practical units: pressure MPa, permeability mD, length m,
// viscosity mPa·s, rate m³/d, time h, compressibility 1/MPa, wellbore storage
// m³/MPa. The bridge between the two (see "Units" below):
//
//   η   = k / (281.46 μ φ c_t)                  diffusivity, m²/h
//   t_D = η t / L²                              L = r_w (radial) or x_f (fracture)
//   Δp  = 1.866 q μ B / (k h) · p_D             MPa
//   C_D = 44.784 C / (281.46 φ c_t h r_w²)      = C / (2π' φ c_t h r_w²), 2π' = 281.46 / 44.784
//
// C_D is the one that makes the dimensionless inner condition
// C_D dp_wD/dt_D − ∂p_D/∂r_D = 1 exactly equivalent to the simulator's well
// boundary, whose storage term per unit well-circle length is
// 44.784 μ C / (r h k) against a rate term 1.866 q μ B / (r h k) (both
// written with the diffusivity above). With it the pure-storage response
// p_wD = t_D / C_D becomes Δp = q B t / (24 C): the wellbore volume alone
// delivers the rate. The 2π' differs from 2π by 2.6e-4 because the
// diffusivity constant 281.46 is not exactly 2π · 24 · 1.866.
//
// Those are the stored decimals of the plain entries; every dimensional
// function takes the set to use (welltest/unit_constants.h), the stored one
// unless told. With the exact set, 1.8664785, 44.795485 and 281.45833, 2π'
// is 2π.
//
// Skin S is the usual sand-face skin: p_wD = p_D(r_D = 1) + S · q_sf,D, so
// at late times the well pressure is the no-skin one plus S.
//
// Laplace-space functions take the Laplace variable s conjugate to t_D and
// return p̄_D(s); they are evaluated in long double so that Gaver–Stehfest
// inversion with up to ~18 terms keeps its accuracy.
#pragma once

#include <functional>
#include <vector>

#include <welltest/records.h>
#include <welltest/unit_constants.h>

#include "analytical/FractureResponse.h"
#include "analytical/LaplaceInversion.h"
#include "analytical/RateSuperposition.h"
#include "analytical/WellResponse.h"

// The solutions below are the catalogue's (app/analytical), read through
// the forms the tests have always used.
namespace welltest::analytic {

// ---------------------------------------------------------------------------
// Gaver–Stehfest numerical Laplace inversion

// A transform F(s), s > 0 (stehfestWeights, kDefaultStehfestTerms: LaplaceInversion.h).
using LaplaceTransform = std::function<long double(long double)>;

// f(t) ≈ (ln 2 / t) Σ V_i F(i ln 2 / t), t > 0.
double invertLaplace(const LaplaceTransform& transform, double t, int n = kDefaultStehfestTerms);

// ---------------------------------------------------------------------------
// Line source (Theis): infinite reservoir, zero well radius, no storage

// p_D = −½ Ei(−r_D² / (4 t_D)) = ½ E1(r_D² / (4 t_D)).
double lineSourcePressure(double tD, double rD = 1.0);
// t_D dp_D/dt_D = ½ exp(−r_D² / (4 t_D)).
double lineSourceDerivative(double tD, double rD = 1.0);
// p̄_D(s) = K0(r_D √s) / s.
long double lineSourceLaplace(long double s, double rD = 1.0);

// Semilog radial-flow line ½ (ln t_D + ln 4 − γ), ln 4 − γ = 0.8090787
// (often quoted as 0.80907), valid for t_D ≳ 100 / r_D².
double radialFlowApproximation(double tD);

// ---------------------------------------------------------------------------
// Vertical well of finite radius (cylindrical source) with wellbore storage
// and skin, in an infinite reservoir or at the centre of a circle

enum class RadialBoundary {
    Infinite,                // no outer boundary
    NoFlowCircle,            // closed circle of dimensionless radius r_eD
    ConstantPressureCircle,  // circle of radius r_eD held at the initial pressure
};

// Double porosity: the reservoir's transform with s replaced by s f(s),
// λ referred to r_w (Warren & Root 1963; de Swaan 1976, Kazemi 1969 and
// Bourdet & Gringarten 1980 for the transient forms):
//   pseudo-steady  f = [ω(1 − ω)s + λ] / [(1 − ω)s + λ]
//   slabs          f = ω + √(λ(1 − ω)/(3s)) tanh √(3(1 − ω)s/λ)
//   spheres        f = ω + (λ/(5s)) [√(15(1 − ω)s/λ) coth √(15(1 − ω)s/λ) − 1]
enum class MatrixFlowForm { PseudoSteady, Slabs, Spheres };

struct Fissures {
    double omega = 1.0;  // 1: single porosity, f = 1
    double lambda = 0.0;
    MatrixFlowForm form = MatrixFlowForm::PseudoSteady;
};

// f(s) of the forms above (1 for ω = 1).
long double fissureFunction(long double s, const Fissures& fissures);

struct RadialWellCase {
    double storage = 0.0;      // C_D
    double skin = 0.0;         // S
    RadialBoundary boundary = RadialBoundary::Infinite;
    double outerRadius = 0.0;  // r_eD = r_e / r_w; unused for Infinite
    Fissures fissures;         // single porosity unless set
    // Changing storage (Fair 1981; Hegeman, Hallford & Joseph 1993): the
    // wellbore's storage acts on p_wD − p_φD, p_φD = C_φD (1 − e^(−t_D/α_D))
    // (form 1) or C_φD erf(t_D/α_D) (form 2), and
    // p̄_wD = (A + S)(1 + C_D s² p̄_φD) / (s (1 + C_D s (A + S))).
    int redistributionForm = 0;        // 0: constant storage
    double redistributionPressure = 0.0;  // C_φD
    double redistributionTime = 1.0;      // α_D
};

// Well pressure p̄_wD(s). With A(s) the sand-face response of the reservoir
// at r_D = 1 per unit s·p̄ (K0/(√s K1) for the infinite case, the I/K
// combinations for the circles), p̄_wD = (A + S) / (s (1 + C_D s (A + S))).
// Bessel functions are exponentially scaled, so any s and r_eD are safe.
long double radialWellLaplace(long double s, const RadialWellCase& well);

// p_wD(t_D) by Stehfest inversion.
double radialWellPressure(double tD, const RadialWellCase& well, int n = kDefaultStehfestTerms);

// t_D dp_wD/dt_D, by inverting s·p̄_wD (p_wD(0) = 0), not by differencing.
double radialWellDerivative(double tD, const RadialWellCase& well, int n = kDefaultStehfestTerms);

// Closed circle, late time (no skin, no storage): the exact pseudo-steady
// state 2 (t_D + ¼) / (r_eD² − 1) − (3 r_eD⁴ − 4 r_eD⁴ ln r_eD − 2 r_eD² − 1)
// / (4 (r_eD² − 1)²), which tends to 2 t_D / r_eD² + ln r_eD − ¾ for large r_eD.
// Add S for a skin.
double pseudoSteadyStatePressure(double tD, double reD);

// Constant-pressure circle, late time: ln r_eD (add S for a skin).
double steadyStatePressure(double reD);

// ---------------------------------------------------------------------------
// Vertical fracture of half-length x_f in an infinite reservoir
// (t_D = t_Dxf = η t / x_f²)

// Uniform-flux fracture, pressure at x_D = x / x_f along the fracture:
// ½ √(π t_D) [erf((1 − x_D)/(2√t_D)) + erf((1 + x_D)/(2√t_D))]
//   − (1 − x_D)/4 Ei(−(1 − x_D)²/(4 t_D)) − (1 + x_D)/4 Ei(−(1 + x_D)²/(4 t_D)).
// Early √(π t_D); late, at x_D = 0, ½ (ln t_D + 2.80907).
double uniformFluxFracturePressure(double tD, double xD = 0.0);
// t_D dp_D/dt_D = ¼ √(π t_D) [erf((1 − x_D)/(2√t_D)) + erf((1 + x_D)/(2√t_D))]
// (the Ei terms' derivatives cancel the erf arguments' ones exactly).
double uniformFluxFractureDerivative(double tD, double xD = 0.0);

// The uniform-flux solution at x_D = 0.732 is the infinite-conductivity
// fracture's well pressure: early √(π t_D) (half slope, for t_D ≲ 0.01),
// late ½ (ln t_D + 2.2106) (usually quoted as 2.2) — not 2.80907, which
// belongs to the uniform-flux fracture at x_D = 0.
double infiniteConductivityFracturePressure(double tD);
// Late-time constant c of p_D → ½ (ln t_D + c) of the uniform-flux fracture
// at x_D: 2 + ln 4 − γ − (1 − x_D) ln(1 − x_D) − (1 + x_D) ln(1 + x_D).
double fractureLateTimeConstant(double xD);
double infiniteConductivityFractureDerivative(double tD);

// The infinite-conductivity fracture solved: a line of sources on
// −1 ≤ x_D ≤ 1 whose flux density f̄(x_D, s) keeps the pressure the same all
// along it,
//
//     ∫ f̄(x′) K0(√s |x − x′|) dx′ = p̄_wD(s) for |x| ≤ 1,   ∫ f̄(x′) dx′ = 1/s,
//
// in kFractureSegments segments a side of constant flux, graded towards the
// tips (x = sin(π j / 2n)), where the flux is singular. The segment
// integrals of K0 are exact (∫₀^z K0 by its series, or π/2 less its tail),
// so the transform is smooth in s and inverts with kFractureStehfestTerms
// terms (more amplify the segments' small error; fewer lose accuracy).
// Early the well pressure tends to √(π t_D), 1.9 % below it at t_D = 0.002
// (the tips take more than their share as soon as flow is not linear), late
// to ½ (ln t_D + ln 16 − γ), ln 16 − γ = 2.19537 (an effective wellbore
// radius x_f / 2). The segments are converged to 3e-5 of p_D and 6e-5 of
// the derivative against twice as many.
inline constexpr int kFractureSegments = 80;
inline constexpr double kUniformPressureFractureLateConstant = 2.1953731;  // ln 16 − γ
long double uniformPressureFractureLaplace(long double s);
double uniformPressureFracturePressure(double tD);
double uniformPressureFractureDerivative(double tD);

// ---------------------------------------------------------------------------
// Derivative of any response

// d f / d ln t at t by a centred difference in ln t with half-step h:
// (f(t e^h) − f(t e^−h)) / (2h). Exact for f linear in ln t; relative error
// about h²/6 times the curvature otherwise.
double logDerivative(const std::function<double(double)>& f, double t, double h = 0.01);

// Units: diffusivity, dimensionlessTime, timeFromDimensionless, pressureScale
// and dimensionlessStorage are the catalogue's (RateSuperposition.h).

// ---------------------------------------------------------------------------
// Dimensional responses (Δp = p_i − p_w ≥ 0 for production q > 0, MPa)

struct VerticalWell {
    double radius = 0.1;       // r_w, m
    double storage = 0.0;      // C, m³/MPa
    double skin = 0.0;
    RadialBoundary boundary = RadialBoundary::Infinite;
    double outerRadius = 0.0;  // r_e, m, for the circles
};

// Drawdown of a vertical well producing at a constant rate since t = 0.
double verticalWellDrawdown(const ReservoirParams& reservoir, const VerticalWell& well, double rate,
                            double t, const UnitConstantValues& units = kStoredUnitConstants);
// dΔp / d ln t of the same.
double verticalWellDrawdownDerivative(const ReservoirParams& reservoir, const VerticalWell& well,
                                      double rate, double t, const UnitConstantValues& units = kStoredUnitConstants);

// The same in a fissured reservoir (λ referred to well.radius; φ c_t is
// the total of fissures and matrix).
double fissuredWellDrawdown(const ReservoirParams& reservoir, const VerticalWell& well, const Fissures& fissures,
                            double rate, double t, const UnitConstantValues& units = kStoredUnitConstants);
double fissuredWellDrawdownDerivative(const ReservoirParams& reservoir, const VerticalWell& well,
                                      const Fissures& fissures, double rate, double t,
                                      const UnitConstantValues& units = kStoredUnitConstants);

// Drawdown of a vertical well whose storage changes: form 1 exponential, 2
// error function, C_φ in MPa, α in h (the redistribution raising Δp).
double changingStorageDrawdown(const ReservoirParams& reservoir, const VerticalWell& well, int form,
                               double redistribution, double time, double rate, double t,
                               const UnitConstantValues& units = kStoredUnitConstants);
double changingStorageDrawdownDerivative(const ReservoirParams& reservoir, const VerticalWell& well, int form,
                                         double redistribution, double time, double rate, double t,
                                         const UnitConstantValues& units = kStoredUnitConstants);

// Drawdown of a well with an infinite-conductivity vertical fracture of
// half-length x_f (no storage, no skin), and its dΔp / d ln t.
double fracturedWellDrawdown(const ReservoirParams& reservoir, double halfLength, double rate, double t, const UnitConstantValues& units = kStoredUnitConstants);
double fracturedWellDrawdownDerivative(const ReservoirParams& reservoir, double halfLength, double rate,
                                       double t, const UnitConstantValues& units = kStoredUnitConstants);

// The same with the fracture solved (uniformPressureFracture...) instead of
// the uniform-flux fracture read at x_D = 0.732.
double uniformPressureFracturedWellDrawdown(const ReservoirParams& reservoir, double halfLength, double rate,
                                            double t, const UnitConstantValues& units = kStoredUnitConstants);
double uniformPressureFracturedWellDrawdownDerivative(const ReservoirParams& reservoir, double halfLength,
                                                      double rate, double t, const UnitConstantValues& units = kStoredUnitConstants);

// Superposition in time for a rate schedule: periods follow one another from
// t = 0 with the given durations (h) and rates (m³/d). unitResponse(Δt) is
// the drawdown per unit rate (MPa per m³/d) Δt hours after a rate step.
// Returns Σ_i (q_i − q_{i−1}) unitResponse(t − T_{i−1}) over the periods that
// have started before t (T_{−1} = 0, q_{−1} = 0). After the last period the
// rate is taken as 0.
double superpose(const std::vector<double>& durations, const std::vector<double>& rates, double t,
                 const std::function<double(double)>& unitResponse);

}  // namespace welltest::analytic
