/*
 * Computes reference well pressures and log-time derivatives, either from closed forms or by
 * inverting a Laplace transform numerically. Radial wells are translated into the catalogue's
 * WellCase, and wellPressureLaplace supplies their transform; the solved fracture takes its own
 * from solvedFractureResponse. The drawdown functions further down share one path: zero for t ≤ 0,
 * then t_D formed with the well radius or fracture half-length, the dimensionless response, and
 * multiplication by pressureScale. Nothing is kept between calls, so their order does not matter.
 */
#include "support/AnalyticalSolutions.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace welltest::analytic {

namespace {

// The catalogue's case (WellResponse.h) for the tests' radial well.
MatrixFlow catalogueFlow(MatrixFlowForm form) {
    // There is no default label, so a compiler can warn when a new enumerator is left out; a value
    // outside the enumerators ends at none.
    switch (form) {
        case MatrixFlowForm::PseudoSteady: return MatrixFlow::pseudoSteady;
        case MatrixFlowForm::Slabs: return MatrixFlow::slabs;
        case MatrixFlowForm::Spheres: return MatrixFlow::spheres;
    }
    return MatrixFlow::none;
}

DoublePorosity cataloguePorosity(const Fissures& f) {
    DoublePorosity p;
    // From ω = 1 upwards the default DoublePorosity is returned and both λ and the form are
    // ignored, so λ matters only together with ω < 1.
    if (f.omega < 1.0) {
        p.flow = catalogueFlow(f.form);
        p.omega = f.omega;
        p.lambda = f.lambda;
    }
    return p;
}

WellCase catalogueCase(const RadialWellCase& well) {
    WellCase c;
    c.storage = well.storage;
    c.skin = well.skin;
    c.boundary = well.boundary == RadialBoundary::Infinite         ? OuterBoundary::infinite
                 : well.boundary == RadialBoundary::NoFlowCircle ? OuterBoundary::closedCircle
                                                                  : OuterBoundary::constantPressureCircle;
    c.outerRadius = well.outerRadius;
    c.porosity = cataloguePorosity(well.fissures);
    // Forms other than 1 and 2 select none. Pressure and time are copied regardless of the form.
    c.changingStorage.form = well.redistributionForm == 1   ? StorageChange::exponential
                             : well.redistributionForm == 2 ? StorageChange::errorFunction
                                                            : StorageChange::none;
    c.changingStorage.pressure = well.redistributionPressure;
    c.changingStorage.time = well.redistributionTime;
    return c;
}

}  // namespace

long double fissureFunction(long double s, const Fissures& f) {
    return interporosityFunction(cataloguePorosity(f), static_cast<real>(s));
}

namespace {

// Common factor of the uniform-flux pressure (times ½) and its derivative (times ¼). t_D must be
// positive because root is a divisor. At t_D = 0.01, x_D = 0, root is 0.2 and both terms are
// erf(5) ≈ 1, so the sum is 2 and the pressure is close to √(π t_D) = 0.177.
double erfSum(double tD, double xD) {
    const double root = 2.0 * std::sqrt(tD);
    return std::erf((1.0 - xD) / root) + std::erf((1.0 + xD) / root);
}

// −Ei(−u) = E1(u), with E1(∞) = 0.
double e1(double u) { return u > 700.0 ? 0.0 : -std::expint(-u); }

// One arm of the uniform-flux fracture, a/4 · E1(a²/(4 t_D)); the arm of
// length 0 (a point at the fracture tip) contributes nothing.
double fractureArm(double a, double tD) { return a == 0.0 ? 0.0 : 0.25 * a * e1(a * a / (4.0 * tD)); }

}  // namespace

double invertLaplace(const LaplaceTransform& transform, double t, int n) { return invertStehfest(transform, t, n); }

// Very early times give exactly 0 through the cut-off in e1: with r_D = 1 the argument passes 700
// once t_D falls below 1/2800.
double lineSourcePressure(double tD, double rD) { return 0.5 * e1(rD * rD / (4.0 * tD)); }

double lineSourceDerivative(double tD, double rD) { return 0.5 * std::exp(-rD * rD / (4.0 * tD)); }

long double lineSourceLaplace(long double s, double rD) {
    const real x = rD * std::sqrt(s);
    // The factor exp(−x) undoes the exponential scaling of scaledK0, leaving K0(x)/s.
    return scaledK0(x) * std::exp(-x) / s;
}

// At t_D = 100 this is ½ (4.6052 + 0.8091) = 2.7071. Below t_D ≈ 0.445 the line is negative.
double radialFlowApproximation(double tD) { return 0.5 * (std::log(tD) + std::log(4.0) - std::numbers::egamma); }

long double radialWellLaplace(long double s, const RadialWellCase& well) {
    return wellPressureLaplace(catalogueCase(well), s);
}

double radialWellPressure(double tD, const RadialWellCase& well, int n) {
    return invertLaplace([&well](long double s) { return radialWellLaplace(s, well); }, tD, n);
}

double radialWellDerivative(double tD, const RadialWellCase& well, int n) {
    // Multiplying by s differentiates in t_D, and the outer t_D turns that into the derivative by
    // ln t_D. For pure storage, p̄ = 1/(C_D s²) becomes 1/(C_D s), which inverts to 1/C_D; the
    // result t_D/C_D equals the pressure itself, the unit slope of early time.
    return tD * invertLaplace([&well](long double s) { return s * radialWellLaplace(s, well); }, tD, n);
}

double pseudoSteadyStatePressure(double tD, double reD) {
    // Needs r_eD > 1, since d is a divisor. For r_eD = 10 and t_D = 100, d = 99 and the terms are
    // 2.0253 + 1.5892 = 3.6145, against 3.5526 from the large-radius limit.
    const double r2 = reD * reD, r4 = r2 * r2, d = r2 - 1.0;
    return 2.0 * (tD + 0.25) / d - (3.0 * r4 - 4.0 * r4 * std::log(reD) - 2.0 * r2 - 1.0) / (4.0 * d * d);
}

double steadyStatePressure(double reD) { return std::log(reD); }

double uniformFluxFracturePressure(double tD, double xD) {
    // Distances from x_D to the two fracture tips, in half-lengths. At a tip one of them is 0,
    // where E1 is infinite, hence the zero test in fractureArm.
    const double a = 1.0 - xD, b = 1.0 + xD;
    return 0.5 * std::sqrt(std::numbers::pi * tD) * erfSum(tD, xD) + fractureArm(a, tD) + fractureArm(b, tD);
}

double uniformFluxFractureDerivative(double tD, double xD) {
    // Early on the erf sum is 2, so this is half the pressure √(π t_D); late the sum falls as
    // 2/√(π t_D) and the derivative settles at ½, the radial-flow level.
    return 0.25 * std::sqrt(std::numbers::pi * tD) * erfSum(tD, xD);
}

double infiniteConductivityFracturePressure(double tD) {
    return uniformFluxFracturePressure(tD, kInfiniteConductivityPoint);
}

double fractureLateTimeConstant(double xD) {
    // Takes the limit x ln x → 0 at a tip, where 0 · log(0) would be NaN. At x_D = 1 the constant
    // is 2.8091 − 2 ln 2 = 1.4228. Beyond the tips the logarithm has a negative argument, so |x_D|
    // ≤ 1 is required.
    auto xlnx = [](double x) { return x == 0.0 ? 0.0 : x * std::log(x); };
    return 2.0 + std::log(4.0) - std::numbers::egamma - xlnx(1.0 - xD) - xlnx(1.0 + xD);
}

double infiniteConductivityFractureDerivative(double tD) {
    return uniformFluxFractureDerivative(tD, kInfiniteConductivityPoint);
}

long double uniformPressureFractureLaplace(long double s) {
    // The kernel K0(√s |x − x′|) depends on s through √s, so that is what is passed; dividing by s
    // applies the constant unit rate.
    return solvedFractureResponse(std::sqrt(s), 0.0, kFractureSegments) / s;
}

double uniformPressureFracturePressure(double tD) {
    return invertLaplace(uniformPressureFractureLaplace, tD, kFractureStehfestTerms);
}

double uniformPressureFractureDerivative(double tD) {
    // The factor s cancels the 1/s of the transform, so the solved response itself is inverted.
    // The term count matches the pressure's, as both carry the same segment error.
    return tD * invertLaplace([](long double s) { return s * uniformPressureFractureLaplace(s); }, tD,
                              kFractureStehfestTerms);
}

double logDerivative(const std::function<double(double)>& f, double t, double h) {
    // For f = t² at t = 1 and h = 0.01 this gives 2.000133 instead of 2. A smaller h cuts that
    // error but magnifies noise in f, which is divided by 2h.
    return (f(t * std::exp(h)) - f(t * std::exp(-h))) / (2.0 * h);
}

namespace {
// Scales lengths by the well radius, so 300 m around a 0.1 m well becomes r_eD = 3000; skin is
// already dimensionless. Fissures and changing storage keep their defaults, and callers that need
// them set them on the returned case.
RadialWellCase dimensionlessCase(const ReservoirParams& r, const VerticalWell& well, const UnitConstantValues& units) {
    RadialWellCase c;
    c.storage = dimensionlessStorage(r, well.storage, well.radius, units);
    c.skin = well.skin;
    c.boundary = well.boundary;
    c.outerRadius = well.outerRadius / well.radius;
    return c;
}
}  // namespace

double verticalWellDrawdown(const ReservoirParams& r, const VerticalWell& well, double rate, double t, const UnitConstantValues& units) {
    // The inversion divides by t, so times up to the start of production are answered here with
    // zero drawdown.
    if (t <= 0.0) return 0.0;
    return pressureScale(r, rate, units) *
           radialWellPressure(dimensionlessTime(r, t, well.radius, units), dimensionlessCase(r, well, units));
}

double verticalWellDrawdownDerivative(const ReservoirParams& r, const VerticalWell& well, double rate,
                                      double t, const UnitConstantValues& units) {
    if (t <= 0.0) return 0.0;
    // t_D is a constant multiple of t, so derivatives by ln t and ln t_D are equal and the
    // pressure scale alone restores the units.
    return pressureScale(r, rate, units) *
           radialWellDerivative(dimensionlessTime(r, t, well.radius, units), dimensionlessCase(r, well, units));
}

double fissuredWellDrawdown(const ReservoirParams& r, const VerticalWell& well, const Fissures& fissures, double rate,
                            double t, const UnitConstantValues& units) {
    if (t <= 0.0) return 0.0;
    RadialWellCase c = dimensionlessCase(r, well, units);
    // λ goes in unconverted, so it must already refer to the same radius that forms t_D.
    c.fissures = fissures;
    return pressureScale(r, rate, units) * radialWellPressure(dimensionlessTime(r, t, well.radius, units), c);
}

double fissuredWellDrawdownDerivative(const ReservoirParams& r, const VerticalWell& well, const Fissures& fissures,
                                      double rate, double t, const UnitConstantValues& units) {
    if (t <= 0.0) return 0.0;
    RadialWellCase c = dimensionlessCase(r, well, units);
    c.fissures = fissures;
    return pressureScale(r, rate, units) * radialWellDerivative(dimensionlessTime(r, t, well.radius, units), c);
}

namespace {
RadialWellCase redistributionCase(const ReservoirParams& r, const VerticalWell& well, int form, double c,
                                  double time, double rate,
                                  const UnitConstantValues& units) {
    RadialWellCase d = dimensionlessCase(r, well, units);
    d.redistributionForm = form;
    // The scale is proportional to the rate, so a zero rate would divide by zero here. A fixed c
    // in MPa also means that the drawdown is not proportional to the rate, and a response computed
    // at one rate cannot simply be rescaled to another.
    d.redistributionPressure = c / pressureScale(r, rate, units);
    // Using the same radius as for t_D keeps t_D/α_D equal to t/time.
    d.redistributionTime = dimensionlessTime(r, time, well.radius, units);
    return d;
}
}  // namespace

double changingStorageDrawdown(const ReservoirParams& r, const VerticalWell& well, int form, double c, double time,
                               double rate, double t, const UnitConstantValues& units) {
    if (t <= 0.0) return 0.0;
    return pressureScale(r, rate, units) *
           radialWellPressure(dimensionlessTime(r, t, well.radius, units), redistributionCase(r, well, form, c, time, rate, units));
}

double changingStorageDrawdownDerivative(const ReservoirParams& r, const VerticalWell& well, int form, double c,
                                         double time, double rate, double t,
                                         const UnitConstantValues& units) {
    if (t <= 0.0) return 0.0;
    return pressureScale(r, rate, units) *
           radialWellDerivative(dimensionlessTime(r, t, well.radius, units), redistributionCase(r, well, form, c, time, rate, units));
}

double fracturedWellDrawdown(const ReservoirParams& r, double halfLength, double rate, double t, const UnitConstantValues& units) {
    if (t <= 0.0) return 0.0;
    // The reference length is the half-length, not a well radius: doubling it quarters t_D, which
    // halves the early drawdown √(π t_D).
    return pressureScale(r, rate, units) * infiniteConductivityFracturePressure(dimensionlessTime(r, t, halfLength, units));
}

double fracturedWellDrawdownDerivative(const ReservoirParams& r, double halfLength, double rate, double t, const UnitConstantValues& units) {
    if (t <= 0.0) return 0.0;
    return pressureScale(r, rate, units) *
           infiniteConductivityFractureDerivative(dimensionlessTime(r, t, halfLength, units));
}

double uniformPressureFracturedWellDrawdown(const ReservoirParams& r, double halfLength, double rate, double t, const UnitConstantValues& units) {
    if (t <= 0.0) return 0.0;
    // Late in time this lies below fracturedWellDrawdown by about ½ (2.2106 − 2.1954) = 0.0076
    // pressure scales.
    return pressureScale(r, rate, units) * uniformPressureFracturePressure(dimensionlessTime(r, t, halfLength, units));
}

double uniformPressureFracturedWellDrawdownDerivative(const ReservoirParams& r, double halfLength, double rate,
                                                      double t, const UnitConstantValues& units) {
    if (t <= 0.0) return 0.0;
    return pressureScale(r, rate, units) * uniformPressureFractureDerivative(dimensionlessTime(r, t, halfLength, units));
}

double superpose(const std::vector<double>& durations, const std::vector<double>& rates, double t,
                 const std::function<double(double)>& unitResponse) {
    // Checked first because the loop indexes durations by the rates' count.
    if (durations.size() != rates.size()) throw std::invalid_argument("one rate per period is needed");
    std::vector<RatePeriod> periods;
    for (std::size_t i = 0; i < rates.size(); ++i) periods.push_back({durations[i], rates[i]});
    // The RatePeriod vector selects the catalogue's overload, so this is no recursion. Durations
    // {10, 10} with rates {20, 0} at t = 15 give 20 u(15) − 20 u(5), u being unitResponse.
    return superpose(periods, t, unitResponse);
}

}  // namespace welltest::analytic
