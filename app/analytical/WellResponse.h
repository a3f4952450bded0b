// The catalogue: the dimensionless well pressure p̄_wD(s) of a well in a
// reservoir with its boundaries, in Laplace space (s conjugate to t_D).
//
//   p̄_wD(s) = (A(u) + S) / (s [1 + C_D s (A(u) + S)]),     u = s f(s),
//
// with A(u) = s·p̄_D of the reservoir alone at the sand face for a unit rate
// (Agarwal, Al-Hussainy & Ramey 1970, the storage and skin of the well; van
// Everdingen & Hurst 1949), f(s) the interporosity function (1 for a
// homogeneous reservoir; Warren & Root 1963 for pseudo-steady flow,
// de Swaan 1976 / Bourdet & Gringarten 1980 for slabs and spheres):
//
//   pseudo-steady  f = [ω(1 − ω)s + λ] / [(1 − ω)s + λ]
//   slabs          f = ω + √(λ(1 − ω)/(3s)) tanh √(3(1 − ω)s/λ)
//   spheres        f = ω + (λ/(5s)) [√(15(1 − ω)s/λ) coth √(15(1 − ω)s/λ) − 1]
//
// and with k = √u, for the sand face of a well of radius 1 and the point at
// distance r (an observation well; the rate is the active well's):
//
//   infinite              A_r = K0(kr) / (k K1(k))
//   closed circle r_e     A_r = [K0(kr) I1(kr_e) + I0(kr) K1(kr_e)] / (k [K1(k) I1(kr_e) − I1(k) K1(kr_e)])
//   constant-p circle     A_r = [K0(kr) I0(kr_e) − I0(kr) K0(kr_e)] / (k [K1(k) I0(kr_e) + I1(k) K0(kr_e)])
//   straight walls        A_r = L(k) / (k K1(k)),  L the image sum (ImageLattice.h)
//   wedge of angle π/n    the same with the wedge's 2n images
//   wedge of any angle θ  A = [K0(k) + R(k)] / (k K1(k)), R the regular part
//                         of the wedge's eigenfunction series at the well
//                         (WedgeSeries.h); Stehfest only
//
// Two-zone radial composite (Satman, Eggenschwiler & Ramey 1980): the well
// at the centre of an inner zone of radius R, dimensionless on the inner
// zone's properties, M = (k/μ)_inner / (k/μ)_outer, F = η_inner / η_outer,
// k₂ = k √F in the outer zone, p̄₁ = a I0(kr) + b K0(kr) inside,
// p̄₂ ∝ K0(k₂r) + γ I0(k₂r) outside (γ = 0 infinite; K1(k₂r_e)/I1(k₂r_e)
// closed, −K0(k₂r_e)/I0(k₂r_e) constant-pressure circle r_e). Steps:
//   1. the outer zone's ratio ρ = −p̄₂'(R) / (k₂ p̄₂(R))
//      = [K1(k₂R) − γ I1(k₂R)] / [K0(k₂R) + γ I0(k₂R)];
//   2. continuity of pressure and of the flux, p̄₁' = p̄₂' / M, at R give
//      β = a/b = [k K1(kR) − (k₂/M) ρ K0(kR)] / [k I1(kR) + (k₂/M) ρ I0(kR)];
//   3. the unit rate at the sand face, A = [K0(k) + β I0(k)] / (k [K1(k) − β I1(k)]),
//      and A_r = [K0(kr) + β I0(kr)] / (k [K1(k) − β I1(k)]) for r ≤ R, the
//      same times p̄₂(r)/p̄₂(R) at R for r > R.
// With M = F = 1, ρ = K1(kR)/K0(kR) and β = 0 (an infinite reservoir) or
// the circle's own β: the homogeneous forms above.
//
// A fracture of half-length 1 (lengths on x_f) replaces A by the fracture's
// own response (FractureResponse.h), plus the walls' images as line sources
// at the well; its skin is 0 (a fracture carries no standard skin).
// The observation point takes the storage of the active well: p̄_D(r) =
// A_r / (s [1 + C_D s (A_1 + S)]).
//
// Changing wellbore storage (Fair 1981; Hegeman, Hallford & Joseph 1993):
// the storage acts on p_wD − p_φD, with the redistribution pressure
// p_φD = C_φD (1 − e^(−t_D/α_D)) or C_φD erf(t_D/α_D), which multiplies the
// sand-face rate, and so both answers above, by (1 + C_D s² p̄_φD):
//   exponential      p̄_φD = C_φD / (s (1 + α_D s))
//   error function   p̄_φD = C_φD e^(x²) erfc(x) / s,  x = α_D s / 2.
//
// Fissures in either zone of the composite: each zone's own f(s) on its own
// time. The outer zone's equation in the inner zone's dimensionless time is
// ∇²p̄₂ = s₂ f₂(s₂) p̄₂ with s₂ = F s (its own Laplace variable: t_D = F τ₂),
// ω₂ its fissures' share of its storage and λ₂ = α k_m L² / k₂ on its own
// permeability, so k₂ = √(s₂ f₂(s₂)); the inner zone's k = √(s f₁(s)).
// Without an outer zone's record the outer zone takes k₂ = k √F (the
// inner zone's f(s) at s: the same ω and the same λ per unit of storage).
#pragma once

#include <optional>

#include "analytical/BesselFunctions.h"
#include "analytical/ImageLattice.h"
#include "analytical/LeakyFault.h"
#include "analytical/LaplaceInversion.h"

namespace welltest::analytic {

// Segments a wing of a solved fracture, and the Stehfest terms its
// transform takes (more amplify the segments' small error; fewer lose
// accuracy). 32 segments graded towards both ends leave at most 0.045 % of
// Δp and of the derivative from the converged fracture (128 and 256
// segments extrapolated in 1/n²) for F_CD from 0.5 to 10⁴ and t_D(x_f) from
// 1e-3 to 1e4; 24 would leave 0.08 %, too little room for the inversion's.
inline constexpr int kDefaultFractureSegments = 32;
inline constexpr int kFractureStehfestTerms = 12;

enum class WellType { vertical, uniformFluxFracture, infiniteConductivityFracture, finiteConductivityFracture };
enum class MatrixFlow { none, pseudoSteady, slabs, spheres };
enum class OuterBoundary { infinite, closedCircle, constantPressureCircle, walls, wedge };

enum class StorageChange { none, exponential, errorFunction };

struct ChangingStorage {
    StorageChange form = StorageChange::none;
    double pressure = 0.0;  // C_φD, on the rate's pressure scale
    double time = 1.0;      // α_D
};

struct DoublePorosity {
    MatrixFlow flow = MatrixFlow::none;
    double omega = 1.0;   // storativity ratio ω
    double lambda = 0.0;  // interporosity flow coefficient λ (on the reference length)
};

// Two zones about the well (radius 0: one zone).
struct RadialComposite {
    double radius = 0.0;            // R of the inner zone, reference lengths
    double mobilityRatio = 1.0;     // M = (k/μ)_inner / (k/μ)_outer
    double diffusivityRatio = 1.0;  // F = η_inner / η_outer
    // The outer zone's fissures on its own time and permeability (none:
    // the inner zone's f(s), see above); MatrixFlow::none a single porosity.
    std::optional<DoublePorosity> outerPorosity = std::nullopt;
    bool any() const { return radius > 0.0; }
};

// Everything dimensionless on the reference length (r_w, or r_w e^{−S} for
// a negative skin; x_f for a fracture).
struct WellCase {
    WellType well = WellType::vertical;
    double storage = 0.0;               // C_D
    double skin = 0.0;                  // S ≥ 0 (a negative skin is in the reference length)
    double fractureConductivity = 0.0;  // F_CD = k_f w / (k x_f), finite-conductivity fracture
    // Segments a wing of the solved fractures; 0 answers the
    // infinite-conductivity fracture by the uniform-flux one at x_D = 0.732.
    int fractureSegments = kDefaultFractureSegments;
    DoublePorosity porosity;
    ChangingStorage changingStorage;
    OuterBoundary boundary = OuterBoundary::infinite;
    // An inner zone about the well (infinite reservoir or circles only;
    // `porosity` is the inner zone's, the outer zone's its own record or,
    // without one, the inner zone's f(s)).
    RadialComposite composite;
    double outerRadius = 0.0;           // r_eD, circles
    ImageWalls walls;                   // OuterBoundary::walls
    Wedge wedge;                        // OuterBoundary::wedge
    // A leaky fault in an otherwise infinite reservoir (vertical well, at
    // the well only; LeakyFault.h): A = [K0(k) + I0(k) R(k)] / (k K1(k)).
    LeakyFault leakyFault;
    // Where the pressure is wanted, relative to the well (0, 0: the well
    // itself; the sand face of a vertical well).
    double pointX = 0.0;
    double pointY = 0.0;
    bool atWell() const { return pointX == 0.0 && pointY == 0.0; }
};

// f(s).
template <class T>
T interporosityFunction(const DoublePorosity& porosity, T s);

// p̄_wD(s) (or p̄_D at the point).
template <class T>
T wellPressureLaplace(const WellCase& c, T s);

// The inversion the case is answered with: Talbot where Stehfest fails (a
// constant-pressure boundary taking the derivative to zero), Stehfest
// elsewhere, ten times cheaper (Talbot's complex Bessel functions are
// quadratures). Measured against each other (tests), Talbot's results do
// not move in their eighth digit from M = 16 to 32, while Stehfest's 18
// terms leave up to 5e-4 of the derivative at the end of wellbore storage
// and 1e-3 in a double-porosity transition: within what the engine
// promises (0.1 % of Δp, 0.5 % of the derivative).
Inversion preferredInversion(const WellCase& c);
bool talbotAvailable(const WellCase& c);

// p_wD(t_D) and t_D dp_wD/dt_D (the derivative by inverting s·p̄_wD, since
// p_wD(0) = 0, not by differencing).
double wellPressure(const WellCase& c, double tD, Inversion method);
double wellPressureDerivative(const WellCase& c, double tD, Inversion method);
// ∫₀^t_D p_wD dτ (by inverting p̄_wD/s): the response to a unit ramp of rate.
double wellPressureIntegral(const WellCase& c, double tD, Inversion method);

}  // namespace welltest::analytic
