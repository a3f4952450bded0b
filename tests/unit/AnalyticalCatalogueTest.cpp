// The catalogue of analytical solutions (app/analytical), each model against
// a form that does not share its code: a published constant or asymptote,
// an exact identity, or the other inversion method (Stehfest on the real
// axis against the fixed Talbot contour in the complex plane, which share
// only the transform, so their agreement measures the inversion's error).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "analytical/BesselFunctions.h"
#include "analytical/RateSuperposition.h"
#include "analytical/WellResponse.h"
#include "support/AnalyticalSolutions.h"

using namespace welltest::analytic;

namespace {

constexpr double kEulerGamma = std::numbers::egamma;
constexpr double kPi = std::numbers::pi;

double relative(double value, double exact) { return std::fabs(value - exact) / std::fabs(exact); }

WellCase walls(AxisWalls x, AxisWalls y) {
    WellCase c;
    c.boundary = OuterBoundary::walls;
    c.walls.x = x;
    c.walls.y = y;
    return c;
}

constexpr WallCondition kNoFlow = WallCondition::noFlow;
constexpr WallCondition kConstant = WallCondition::constantPressure;

}  // namespace

// The complex Bessel functions are quadratures of their integrals: the
// Wronskian I0 K1 + I1 K0 = 1/z ties the four together off the real axis,
// and on it they meet Boost.Math's.
TEST(CatalogueBessel, ComplexFunctionsAgainstWronskianAndRealAxis) {
    for (long double a : {1e-3L, 0.3L, 2.0L, 15.0L, 90.0L}) {
        for (long double phase : {0.0L, 0.5L, 1.0L, 1.25L}) {
            const complex z = std::polar(a, phase);
            const complex w = z * (scaledI0(z) * scaledK1(z) + scaledI1(z) * scaledK0(z));
            EXPECT_LT(std::abs(w - 1.0L), 1e-10L) << "|z| " << double(a) << " arg " << double(phase);
        }
        const complex x(a, 0.0L);
        EXPECT_LT(std::abs(scaledK0(x) - scaledK0(a)) / scaledK0(a), 1e-15L);
        EXPECT_LT(std::abs(scaledK1(x) - scaledK1(a)) / scaledK1(a), 1e-15L);
        EXPECT_LT(std::abs(scaledI1(x) - scaledI1(a)) / scaledI1(a), 1e-15L);
        EXPECT_LT(std::abs(integralOfK0(x) - integralOfK0(a)), 1e-15L);
    }
}

// Every model that has a complex transform, inverted both ways from t_D =
// 0.1 to 1e6 (the boundary models to 1e8, well into their boundary
// regimes): Δp within 1e-4 and the derivative within 2e-3 (relative, where
// either is above 1 % of its largest: not the first arrival at an
// observation point, nor the derivative falling to zero at a
// constant-pressure boundary). Stehfest's error is the larger: Talbot's
// values hold their eighth digit from 16 to 32 terms.
TEST(CatalogueInversion, StehfestAndTalbotAgreeOnEveryModel) {
    struct Case {
        std::string name;
        WellCase c;
        double lastTime;
    };
    std::vector<Case> cases;
    WellCase storageSkin;
    storageSkin.storage = 1000.0;
    storageSkin.skin = 5.0;
    cases.push_back({"storage and skin", storageSkin, 1e6});
    WellCase closed;
    closed.boundary = OuterBoundary::closedCircle;
    closed.outerRadius = 1000.0;
    closed.storage = 100.0;
    cases.push_back({"closed circle", closed, 1e7});
    WellCase constant = closed;
    constant.boundary = OuterBoundary::constantPressureCircle;
    cases.push_back({"constant-pressure circle", constant, 1e7});
    cases.push_back({"sealing fault", walls({}, {0.0, 500.0}), 1e8});
    cases.push_back({"constant-pressure fault", walls({}, {0.0, 500.0, kNoFlow, kConstant}), 1e8});
    cases.push_back({"channel", walls({}, {300.0, 500.0}), 1e8});
    cases.push_back({"mixed channel", walls({}, {300.0, 500.0, kConstant, kNoFlow}), 1e8});
    cases.push_back({"90° wedge (two faults)", walls({400.0, 0.0}, {0.0, 700.0}), 1e8});
    cases.push_back({"closed rectangle", walls({300.0, 1700.0}, {800.0, 1200.0}), 1e8});
    WellCase wedge;
    wedge.boundary = OuterBoundary::wedge;
    wedge.wedge = {3, 800.0, 0.3, kConstant};
    cases.push_back({"constant-pressure 60° wedge", wedge, 1e8});
    cases.push_back({"mixed rectangle", walls({300.0, 1700.0, kNoFlow, kConstant}, {800.0, 1200.0}), 1e8});
    WellCase observation = walls({300.0, 1700.0}, {800.0, 1200.0});
    observation.pointX = 150.0;
    observation.pointY = -40.0;
    cases.push_back({"observation point in a rectangle", observation, 1e8});
    for (MatrixFlow flow : {MatrixFlow::pseudoSteady, MatrixFlow::slabs, MatrixFlow::spheres}) {
        WellCase dp = storageSkin;
        dp.porosity = {flow, 0.05, 1e-6};
        cases.push_back({"double porosity " + std::to_string(static_cast<int>(flow)), dp, 1e8});
    }
    WellCase uniformFlux;
    uniformFlux.well = WellType::uniformFluxFracture;
    cases.push_back({"uniform-flux fracture", uniformFlux, 1e6});
    WellCase composite = storageSkin;
    composite.composite = {300.0, 5.0, 2.0};
    cases.push_back({"radial composite", composite, 1e8});
    composite.composite = {300.0, 0.2, 0.5};
    composite.boundary = OuterBoundary::constantPressureCircle;
    composite.outerRadius = 2000.0;
    cases.push_back({"radial composite in a constant-pressure circle", composite, 1e8});
    composite.boundary = OuterBoundary::closedCircle;
    composite.pointX = 500.0;
    cases.push_back({"observation point in the outer zone of a closed composite", composite, 1e8});

    for (const Case& k : cases) {
        // Talbot's values once (the complex Bessel quadratures are the cost).
        std::vector<double> times, pressures, derivatives;
        for (double tD = 0.1; tD <= k.lastTime * 1.0001; tD *= std::sqrt(10.0)) {
            times.push_back(tD);
            pressures.push_back(wellPressure(k.c, tD, Inversion::talbot));
            derivatives.push_back(wellPressureDerivative(k.c, tD, Inversion::talbot));
        }
        double largestDerivative = 0.0, largestPressure = 0.0;
        for (std::size_t i = 0; i < times.size(); ++i) {
            largestDerivative = std::max(largestDerivative, std::fabs(derivatives[i]));
            largestPressure = std::max(largestPressure, std::fabs(pressures[i]));
        }
        for (std::size_t i = 0; i < times.size(); ++i) {
            const double tD = times[i], pt = pressures[i], dt = derivatives[i];
            const double ps = wellPressure(k.c, tD, Inversion::stehfest);
            const double ds = wellPressureDerivative(k.c, tD, Inversion::stehfest);
            if (std::fabs(pt) > 1e-2 * largestPressure) {
                EXPECT_LT(relative(ps, pt), 1e-4) << k.name << " p at t_D " << tD;
            }
            if (std::fabs(dt) > 1e-2 * largestDerivative) {
                EXPECT_LT(relative(ds, dt), 2e-3) << k.name << " derivative at t_D " << tD;
            }
        }
    }
}

// Late-time forms of the boundaries, published or exact:
//   closed rectangle: p_D = 2π t_D r_w²/A + ½ ln(4A / (e^γ C_A r_w²)), Dietz's
//     shape factors C_A = 30.8828 (well at the centre of a square),
//     12.9851 (a square, the well halfway along and a quarter across),
//     21.8369 (centre of a 2 × 1 rectangle);
//   sealing fault at d: the derivative doubles to 1;
//   constant-pressure fault: the steady state ln(2d);
//   channel of width W: linear flow, derivative √(π t_D) / W;
//   constant-pressure circle: ln r_eD; closed circle: pseudo-steady state;
//   faults meeting at π/n: the derivative rises to n.
TEST(CatalogueBoundaries, LateTimeFormsOfTheBoundaries) {
    struct Dietz {
        AxisWalls x, y;
        double shapeFactor;
    };
    for (const Dietz& d : {Dietz{{500.0, 500.0}, {500.0, 500.0}, 30.8828},
                           Dietz{{500.0, 500.0}, {250.0, 750.0}, 12.9851},
                           Dietz{{1000.0, 1000.0}, {500.0, 500.0}, 21.8369}}) {
        const WellCase c = walls(d.x, d.y);
        const double area = (d.x.below + d.x.above) * (d.y.below + d.y.above);
        const double tD = 2.0 * area;  // t_DA = 2: pseudo-steady in all three
        const double expected = 2.0 * kPi * tD / area + 0.5 * std::log(4.0 * area / (std::exp(kEulerGamma) * d.shapeFactor));
        EXPECT_NEAR(wellPressure(c, tD, Inversion::stehfest), expected, 2e-4) << "C_A " << d.shapeFactor;
        EXPECT_LT(relative(wellPressureDerivative(c, tD, Inversion::talbot), 2.0 * kPi * tD / area), 1e-6);
    }

    EXPECT_NEAR(wellPressureDerivative(walls({}, {0.0, 100.0}), 1e9, Inversion::stehfest), 1.0, 1e-3);
    EXPECT_NEAR(wellPressure(walls({}, {0.0, 100.0, kNoFlow, kConstant}), 1e9, Inversion::talbot), std::log(200.0), 1e-4);
    const double width = 400.0, tD = 1e8;
    EXPECT_LT(relative(wellPressureDerivative(walls({}, {200.0, 200.0}), tD, Inversion::stehfest), std::sqrt(kPi * tD) / width),
              2e-3);

    // Faults meeting at π/n: the derivative rises to n; at 90° the wedge's
    // images are the two perpendicular walls'.
    WellCase wedge;
    wedge.boundary = OuterBoundary::wedge;
    wedge.wedge = {3, 300.0, 0.4, kNoFlow};
    EXPECT_NEAR(wellPressureDerivative(wedge, 1e10, Inversion::stehfest), 3.0, 3e-3);
    const double a = 120.0, b = 450.0;  // from the first fault (y = 0) and the second (x = 0)
    wedge.wedge = {2, std::hypot(a, b), std::atan2(a, b), kNoFlow};
    const WellCase corner = walls({b, 0.0}, {a, 0.0});
    for (double t : {1e3, 1e5, 1e7})
        EXPECT_LT(relative(wellPressure(wedge, t, Inversion::stehfest), wellPressure(corner, t, Inversion::stehfest)), 1e-8);

    WellCase circle;
    circle.boundary = OuterBoundary::constantPressureCircle;
    circle.outerRadius = 500.0;
    circle.skin = 2.0;
    EXPECT_NEAR(wellPressure(circle, 1e8, Inversion::talbot), std::log(500.0) + 2.0, 1e-8);
    circle.boundary = OuterBoundary::closedCircle;
    EXPECT_LT(relative(wellPressure(circle, 1e7, Inversion::stehfest), pseudoSteadyStatePressure(1e7, 500.0) + 2.0), 1e-8);
}

// The images act on the well through their mean over its sand face, which
// no turn of the frame moves: a sealing fault 20 r_w away across x, across
// y and as the leaky fault of no conductance (its own sand-face mean
// K0(2dk) I0(k) by quadrature, LeakyFault.h); a rectangle's edge 20 r_w away
// across x or across y (its far edge at constant pressure: Talbot, the
// complex lattice sums); a 90° corner as walls or as the wedge's images,
// mirrored about its bisector. Taken at the one point (1, 0) of the sand
// face, the fault across x moved Δp by 0.25 % of the fault across y.
TEST(CatalogueBoundaries, ImagesAtTheSandFaceDoNotTurnWithTheFrame) {
    auto storageAndSkin = [](WellCase c) {
        c.storage = 100.0;
        c.skin = 2.0;
        return c;
    };
    const double d = 20.0;
    WellCase leaky = storageAndSkin(WellCase{});
    leaky.leakyFault = {d, 0.0};
    struct Pair {
        const char* name;
        WellCase a, b;
    };
    auto wedgeAt = [&](double fromFirst, double fromSecond) {
        WellCase c = storageAndSkin(WellCase{});
        c.boundary = OuterBoundary::wedge;
        c.wedge = {2, std::hypot(fromFirst, fromSecond), std::atan2(fromFirst, fromSecond), kNoFlow};
        return c;
    };
    const std::vector<Pair> pairs = {
        {"fault across x, across y", storageAndSkin(walls({0.0, d}, {})), storageAndSkin(walls({}, {0.0, d}))},
        {"fault across y, leaky fault sealing", storageAndSkin(walls({}, {0.0, d})), leaky},
        {"rectangle's edge across x, across y", storageAndSkin(walls({d, 400.0, kNoFlow, kConstant}, {150.0, 250.0})),
         storageAndSkin(walls({150.0, 250.0}, {d, 400.0, kNoFlow, kConstant}))},
        {"corner as walls, turned", storageAndSkin(walls({d, 0.0}, {3.0 * d, 0.0})),
         storageAndSkin(walls({3.0 * d, 0.0}, {d, 0.0}))},
        {"corner as wedge images, mirrored", wedgeAt(d, 3.0 * d), wedgeAt(3.0 * d, d)},
    };
    for (const Pair& p : pairs) {
        const Inversion a = preferredInversion(p.a), b = preferredInversion(p.b);
        for (double tD : {1e3, 1e4, 1e6}) {
            EXPECT_LT(relative(wellPressure(p.a, tD, a), wellPressure(p.b, tD, b)), 1e-5) << p.name << " at t_D " << tD;
            EXPECT_LT(relative(wellPressureDerivative(p.a, tD, a), wellPressureDerivative(p.b, tD, b)), 1e-5)
                << p.name << " at t_D " << tD;
        }
    }
}

// The two-zone radial composite: with M = F = 1 the homogeneous reservoir,
// infinite or in either circle, to rounding (its transform and its
// inversion, at the well and at points inside and outside the inner zone);
// otherwise radial flow of the inner zone (the homogeneous well's) and then of the
// outer one, p_wD = (M/2) [ln(t_D/F) + 0.80907] + (1 − M) ln R (the outer
// zone's line source seen through the inner zone's steady ln R).
TEST(CatalogueComposite, HomogeneousLimitAndBothZonesRadialFlow) {
    for (OuterBoundary b : {OuterBoundary::infinite, OuterBoundary::closedCircle, OuterBoundary::constantPressureCircle}) {
        for (double point : {0.0, 120.0, 600.0}) {
            WellCase one;
            one.storage = 100.0;
            one.skin = 3.0;
            one.boundary = b;
            one.outerRadius = 1500.0;
            one.pointX = point;
            WellCase two = one;
            two.composite = {250.0, 1.0, 1.0};
            for (long double s : {1e-9L, 1e-5L, 1e-2L, 1.0L, 30.0L}) {
                const long double p1 = wellPressureLaplace(one, s), p2 = wellPressureLaplace(two, s);
                EXPECT_LT(std::fabs(p2 - p1) / std::fabs(p1), 1e-15L) << int(b) << " r " << point << " s " << double(s);
            }
            const Inversion method = preferredInversion(one);
            for (double tD : {1e2, 1e5, 1e8})
                EXPECT_LT(relative(wellPressure(two, tD, method), wellPressure(one, tD, method)), 1e-9) << tD;
        }
    }
    WellCase c;
    const double radius = 200.0, m = 4.0, f = 2.0;
    c.composite = {radius, m, f};
    EXPECT_NEAR(wellPressureDerivative(c, 1e3, Inversion::stehfest), wellPressureDerivative(WellCase{}, 1e3, Inversion::stehfest),
                1e-6);  // the homogeneous finite well's 0.498 until the outer zone is felt
    EXPECT_NEAR(wellPressureDerivative(c, 1e10, Inversion::stehfest), m / 2.0, 1e-3);
    const double late = m / 2.0 * (std::log(1e10 / f) + std::log(4.0) - kEulerGamma) + (1.0 - m) * std::log(radius);
    EXPECT_LT(relative(wellPressure(c, 1e10, Inversion::stehfest), late), 1e-4);
}

// Warren–Root: early the fissures alone (storage ω), late the whole system,
// and in between the derivative of the infinite-acting approximation,
// ½ [1 + e^{−λt/(ω(1−ω))} − e^{−λt/(1−ω)}] (Bourdet & Gringarten 1980).
// Slabs and spheres share the late limit.
TEST(CatalogueDoublePorosity, LimitsAndTheWarrenRootTransition) {
    const double omega = 0.01, lambda = 1e-8;
    const double radial = std::log(4.0) - kEulerGamma;
    for (MatrixFlow flow : {MatrixFlow::pseudoSteady, MatrixFlow::slabs, MatrixFlow::spheres}) {
        WellCase c;
        c.porosity = {flow, omega, lambda};
        const double late = 1e12;
        EXPECT_NEAR(wellPressure(c, late, Inversion::talbot), 0.5 * (std::log(late) + radial), 2e-3)
            << static_cast<int>(flow);
        if (flow == MatrixFlow::pseudoSteady) {
            const double early = 300.0;
            EXPECT_NEAR(wellPressure(c, early, Inversion::talbot), 0.5 * (std::log(early / omega) + radial), 2e-3);
        }
    }
    WellCase c;
    c.porosity = {MatrixFlow::pseudoSteady, omega, lambda};
    for (double tD : {1e6, 1e7, 1e8, 3e8}) {
        const double x = lambda * tD;
        const double expected = 0.5 * (1.0 + std::exp(-x / (omega * (1.0 - omega))) - std::exp(-x / (1.0 - omega)));
        EXPECT_NEAR(wellPressureDerivative(c, tD, Inversion::talbot), expected, 1e-3) << tD;
    }
}

// Fractures: the uniform-flux transform against its time-domain closed form
// (erf and Ei); the solved infinite-conductivity fracture against its late
// constant ln 16 − γ; the finite-conductivity one against bilinear flow,
// p = π / (Γ(5/4) √2 √F_CD) t_D^{1/4} (Cinco-Ley & Samaniego 1981), and
// tending to the infinite-conductivity fracture as F_CD grows.
TEST(CatalogueFractures, ClosedFormsAsymptotesAndConductivity) {
    WellCase uniform;
    uniform.well = WellType::uniformFluxFracture;
    for (double tD : {1e-2, 1.0, 100.0, 1e4}) {
        EXPECT_LT(relative(wellPressure(uniform, tD, Inversion::stehfest), uniformFluxFracturePressure(tD)), 1e-5) << tD;
        EXPECT_LT(relative(wellPressureDerivative(uniform, tD, Inversion::talbot), uniformFluxFractureDerivative(tD)), 1e-6)
            << tD;
    }
    WellCase infinite;
    infinite.well = WellType::infiniteConductivityFracture;
    const double tD = 1e5;
    EXPECT_NEAR(wellPressure(infinite, tD, Inversion::stehfest), 0.5 * (std::log(tD) + std::log(16.0) - kEulerGamma), 5e-4);
    // The default 32 segments against the tests' 80: within 0.05 % of Δp.
    for (double t : {1e-2, 1.0, 100.0})
        EXPECT_LT(relative(wellPressure(infinite, t, Inversion::stehfest), uniformPressureFracturePressure(t)), 5e-4) << t;

    WellCase finite;
    finite.well = WellType::finiteConductivityFracture;
    finite.fractureConductivity = 0.5;
    const double bilinear = kPi / (std::tgamma(1.25) * std::sqrt(2.0) * std::sqrt(finite.fractureConductivity));
    finite.fractureSegments = 80;
    EXPECT_LT(relative(wellPressure(finite, 1e-4, Inversion::stehfest), bilinear * std::pow(1e-4, 0.25)), 0.02);
    finite.fractureConductivity = 1e5;
    finite.fractureSegments = kDefaultFractureSegments;
    EXPECT_LT(relative(wellPressure(finite, 10.0, Inversion::stehfest), wellPressure(infinite, 10.0, Inversion::stehfest)),
              1e-4);
}

// A rate schedule: a drawdown and build-up superposed in time equals the
// drawdown less the same drawdown shifted; the storage-dominated start is
// q B t / (24 C) in the program's units.
TEST(CatalogueSuperposition, BuildUpAndPureStorage) {
    DimensionalCase c;
    c.reservoir.permeability = 20.0;
    c.reservoir.thickness = 10.0;
    c.reservoir.viscosity = 1.0;
    c.reservoir.volumeFactor = 1.2;
    c.reservoir.porosity = 0.15;
    c.reservoir.totalCompressibility = 1e-3;
    c.length = 0.1;
    const double storage = 0.05;
    c.dimensionless.storage = dimensionlessStorage(c.reservoir, storage, c.length);
    c.dimensionless.skin = 3.0;
    const std::vector<RatePeriod> periods = {{24.0, 100.0}, {48.0, 0.0}};
    const auto unit = [&c](double dt) { return unitDrawdown(c, dt); };
    EXPECT_DOUBLE_EQ(superpose(periods, 30.0, unit), 100.0 * (unitDrawdown(c, 30.0) - unitDrawdown(c, 6.0)));
    const double t = 1e-4;
    EXPECT_LT(relative(superpose(periods, t, unit), 100.0 * 1.2 * (t / 24.0) / (24.0 * storage) * 24.0), 2e-3);
}
