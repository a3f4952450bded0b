// The analytical references that the physics tests trust: each is checked
// against an exact value or an independent form of the same solution.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "support/AnalyticalSolutions.h"

using namespace welltest::analytic;

namespace {

double relativeError(double value, double exact) { return std::fabs(value - exact) / std::fabs(exact); }

// The finite-radius well in an infinite reservoir in its real-integral form
// (van Everdingen and Hurst):
//   p_D = 4/π² ∫₀^∞ (1 − e^(−u² t_D)) / (u³ (J1(u)² + Y1(u)²)) du,
// integrated by Simpson's rule in ln u; J1² + Y1² does not oscillate, and
// the tail beyond u = 1e6 is π/(2u²).
double cylindricalSourceByIntegral(double tD) {
    auto f = [tD](double v) {
        const double u = std::exp(v);
        const double j = std::cyl_bessel_j(1.0, u), y = std::cyl_neumann(1.0, u);
        return -std::expm1(-u * u * tD) / (u * u * (j * j + y * y));
    };
    const double a = -30.0, b = std::log(1e6);
    const int n = 20000;
    const double h = (b - a) / n;
    double sum = f(a) + f(b);
    for (int i = 1; i < n; ++i) sum += (i % 2 ? 4.0 : 2.0) * f(a + i * h);
    const double c = 4.0 / (std::numbers::pi * std::numbers::pi);
    return c * (sum * h / 3.0 + std::numbers::pi / 2.0 / 1e6);
}

welltest::ReservoirParams sampleReservoir() {
    welltest::ReservoirParams r;
    r.initialPressure = 30.0;
    r.permeability = 50.0;
    r.thickness = 10.0;
    r.viscosity = 1.2;
    r.volumeFactor = 1.1;
    r.porosity = 0.15;
    r.totalCompressibility = 2e-3;
    return r;
}

}  // namespace

TEST(Stehfest, WeightsAndElementaryTransforms) {
    EXPECT_THROW(stehfestWeights(7), std::invalid_argument);
    EXPECT_THROW(stehfestWeights(0), std::invalid_argument);
    const auto v = stehfestWeights(12);
    // Inverting 1/s must give 1 exactly: Σ V_i / i = 1; a constant F gives 0.
    long double sumOverI = 0, sum = 0;
    for (int i = 1; i <= 12; ++i) sumOverI += v[i - 1] / i, sum += v[i - 1];
    EXPECT_NEAR(static_cast<double>(sumOverI), 1.0, 1e-12);
    EXPECT_NEAR(static_cast<double>(sum), 0.0, 1e-6);

    for (double t : {0.01, 1.0, 50.0})
        EXPECT_NEAR(invertLaplace([](long double s) { return 1.0L / (s * s); }, t), t, 1e-8 * t);
    // Stehfest only suits smooth, non-oscillating responses: e^−t is fine
    // while it is of order 1, and lost once it has decayed far.
    for (double t : {0.01, 1.0})
        EXPECT_LT(relativeError(invertLaplace([](long double s) { return 1.0L / (s + 1.0L); }, t), std::exp(-t)),
                  1e-5);
}

TEST(LineSource, StehfestInversionMatchesExponentialIntegral) {
    double worstFromOne = 0, worstFromTenth = 0;
    for (double lt = -1.0; lt <= 9.0; lt += 0.1) {
        const double tD = std::pow(10.0, lt);
        const double e = relativeError(invertLaplace([](long double s) { return lineSourceLaplace(s); }, tD),
                                       lineSourcePressure(tD));
        worstFromTenth = std::max(worstFromTenth, e);
        if (tD >= 1.0) worstFromOne = std::max(worstFromOne, e);
    }
    EXPECT_LT(worstFromOne, 1e-6);
    EXPECT_LT(worstFromTenth, 1e-4);
    // The analytic derivative against a difference of the function.
    for (double tD : {0.3, 5.0, 1e4})
        EXPECT_NEAR(lineSourceDerivative(tD), logDerivative([](double t) { return lineSourcePressure(t); }, tD),
                    1e-5);
    // Away from the well: E1 of r_D²/(4 t_D).
    EXPECT_NEAR(lineSourcePressure(100.0, 20.0), 0.5 * -std::expint(-1.0), 1e-15);
}

TEST(CylindricalSource, MatchesTheRealIntegralForm) {
    for (double tD : {0.01, 0.1, 1.0, 10.0, 100.0, 1e4})
        EXPECT_LT(relativeError(radialWellPressure(tD, {}), cylindricalSourceByIntegral(tD)), 1e-8)
            << "t_D = " << tD;
}

TEST(CylindricalSource, ApproachesTheLineSourceAndTheSemilogLine) {
    // The finite radius shows as about (ln t_D + 1.3)/(4 t_D) over the line
    // source; the bound is twice that.
    for (double tD : {1e4, 1e5, 1e7}) {
        const double p = radialWellPressure(tD, {});
        const double bound = (std::log(tD) + 2.0) / (2.0 * tD);
        EXPECT_NEAR(p, lineSourcePressure(tD), bound) << "t_D = " << tD;
        EXPECT_GT(p, lineSourcePressure(tD));
        EXPECT_NEAR(p, radialFlowApproximation(tD), bound) << "t_D = " << tD;
        EXPECT_NEAR(radialWellDerivative(tD, {}), 0.5, bound) << "t_D = " << tD;
    }
    // Early on the well sees a plane: p_D ≈ 2 √(t_D/π).
    EXPECT_LT(relativeError(radialWellPressure(1e-8, {}), 2.0 * std::sqrt(1e-8 / std::numbers::pi)), 1e-4);
}

TEST(CylindricalSource, StorageGivesUnitSlopeAndSkinAddsS) {
    RadialWellCase stored;
    stored.storage = 1e3;
    for (double tD : {1e-4, 1e-3, 1e-2}) {
        EXPECT_LT(relativeError(radialWellPressure(tD, stored), tD / stored.storage), 1e-4) << "t_D = " << tD;
        EXPECT_LT(relativeError(radialWellDerivative(tD, stored), tD / stored.storage), 2e-4) << "t_D = " << tD;
    }
    // Storage fades: the derivative returns to the plateau ½ long after t_D ≈ 60 C_D.
    EXPECT_NEAR(radialWellDerivative(1e8, stored), 0.5, 1e-3);

    RadialWellCase plain, skinned;
    skinned.skin = 5.0;
    RadialWellCase both = skinned;
    both.storage = 100.0;
    for (double tD : {1e5, 1e7}) {
        EXPECT_NEAR(radialWellPressure(tD, skinned) - radialWellPressure(tD, plain), 5.0, 1e-6);
        EXPECT_NEAR(radialWellPressure(tD * 100, both) - radialWellPressure(tD * 100, plain), 5.0, 1e-3);
    }
    // A skin has no effect while the wellbore volume alone delivers the rate.
    EXPECT_LT(relativeError(radialWellPressure(1e-3, both), 1e-5), 1e-3);
}

TEST(CircularReservoir, LateTimeStatesAndInfiniteActingStart) {
    for (double reD : {100.0, 1e3, 1e4}) {
        RadialWellCase closed, constant;
        closed.boundary = RadialBoundary::NoFlowCircle;
        constant.boundary = RadialBoundary::ConstantPressureCircle;
        closed.outerRadius = constant.outerRadius = reD;
        // The transients die as exp(−λ² t_D / r_eD²), λ ≈ 3.83 (closed) and
        // 2.40 (constant pressure): by t_D = 10 r_eD² both are gone.
        for (double tD : {10 * reD * reD, 100 * reD * reD}) {
            EXPECT_LT(relativeError(radialWellPressure(tD, closed), pseudoSteadyStatePressure(tD, reD)), 1e-7)
                << "r_eD = " << reD << ", t_D = " << tD;
            EXPECT_LT(relativeError(pseudoSteadyStatePressure(tD, reD), 2 * tD / (reD * reD) + std::log(reD) - 0.75),
                      1e-3);
            EXPECT_LT(relativeError(radialWellPressure(tD, constant), steadyStatePressure(reD)), 1e-7);
            // Derivatives invert s·p̄, which tends to a constant for the steady
            // state: Stehfest is a little less accurate there.
            EXPECT_LT(relativeError(radialWellDerivative(tD, closed), 2 * tD / (reD * reD - 1)), 1e-4);
            EXPECT_NEAR(radialWellDerivative(tD, constant), 0.0, 1e-4);
        }
        // Before the boundary is felt (t_D < r_eD²/25 or so) both are infinite-acting.
        for (double tD : {1e-6, 1.0, reD * reD / 40}) {
            EXPECT_LT(relativeError(radialWellPressure(tD, closed), radialWellPressure(tD, {})), 1e-6);
            EXPECT_LT(relativeError(radialWellPressure(tD, constant), radialWellPressure(tD, {})), 1e-6);
        }
    }
    // Exponentially scaled Bessel functions: a huge circle and a tiny t_D meet
    // no overflow.
    RadialWellCase huge;
    huge.boundary = RadialBoundary::NoFlowCircle;
    huge.outerRadius = 1e6;
    EXPECT_LT(relativeError(radialWellPressure(1e-9, huge), radialWellPressure(1e-9, {})), 1e-9);
}

TEST(VerticalFracture, HalfSlopeThenRadialFlow) {
    for (double tD : {1e-6, 1e-4}) {
        EXPECT_LT(relativeError(infiniteConductivityFracturePressure(tD), std::sqrt(std::numbers::pi * tD)), 1e-6);
        EXPECT_LT(relativeError(infiniteConductivityFractureDerivative(tD), 0.5 * std::sqrt(std::numbers::pi * tD)),
                  1e-6);
    }
    EXPECT_NEAR(fractureLateTimeConstant(0.0), 2.80907, 1e-5);
    EXPECT_NEAR(fractureLateTimeConstant(kInfiniteConductivityPoint), 2.2106, 1e-4);
    for (double tD : {1e4, 1e6}) {
        EXPECT_NEAR(infiniteConductivityFracturePressure(tD),
                    0.5 * (std::log(tD) + fractureLateTimeConstant(kInfiniteConductivityPoint)), 1.0 / tD);
        EXPECT_NEAR(uniformFluxFracturePressure(tD, 0.0), 0.5 * (std::log(tD) + fractureLateTimeConstant(0.0)),
                    1.0 / tD);
        EXPECT_NEAR(infiniteConductivityFractureDerivative(tD), 0.5, 1.0 / tD);
    }
    // The closed-form derivative against a difference of the pressure, across
    // the bend from linear to radial flow.
    for (double tD : {1e-3, 0.1, 1.0, 10.0})
        EXPECT_NEAR(infiniteConductivityFractureDerivative(tD),
                    logDerivative([](double t) { return infiniteConductivityFracturePressure(t); }, tD), 1e-5);
    // The fracture tip (x_D = 1) is finite.
    EXPECT_TRUE(std::isfinite(uniformFluxFracturePressure(1.0, 1.0)));
}

TEST(VerticalFracture, SolvedInfiniteConductivityBetweenItsLimits) {
    // ∫₀^z K0: the series and π/2 less the tail meet at z = 6, and the
    // whole is π/2.
    EXPECT_NEAR(static_cast<double>(integralOfK0(6.0L - 1e-12L)), static_cast<double>(integralOfK0(6.0L + 1e-12L)), 1e-14);
    EXPECT_NEAR(static_cast<double>(integralOfK0(200.0L)), std::numbers::pi / 2.0, 1e-15);
    EXPECT_NEAR(static_cast<double>(integralOfK0(1.0L)), 1.2425098, 1e-6);  // tabulated ∫₀¹ K0
    // Linear flow early: √(π t_D), with the tips' extra share growing as √t_D.
    for (double tD : {1e-5, 1e-4, 1e-3}) {
        const double linear = std::sqrt(std::numbers::pi * tD);
        EXPECT_LT(uniformPressureFracturePressure(tD), linear);
        EXPECT_NEAR(uniformPressureFracturePressure(tD) / linear, 1.0, 0.6 * std::sqrt(tD)) << tD;
        EXPECT_NEAR(uniformPressureFractureDerivative(tD) / (0.5 * linear), 1.0, 1.2 * std::sqrt(tD)) << tD;
    }
    // Pseudo-radial flow late, on the effective wellbore radius x_f / 2.
    for (double tD : {1e3, 1e4}) {
        EXPECT_NEAR(uniformPressureFracturePressure(tD), 0.5 * (std::log(tD) + kUniformPressureFractureLateConstant),
                    1e-4 + 0.3 / tD);
        EXPECT_NEAR(uniformPressureFractureDerivative(tD), 0.5, 1e-4 + 0.3 / tD);
    }
    EXPECT_NEAR(kUniformPressureFractureLateConstant, std::log(16.0) - std::numbers::egamma, 1e-7);
    // Its derivative is the one of its pressure; the uniform-flux fracture
    // read at x_D = 0.732 is up to 4 % above it early (it has no tips that
    // draw more than their share), 1 % below it at t_D = 0.3.
    for (double tD : {0.01, 0.3, 3.0}) {
        EXPECT_NEAR(uniformPressureFractureDerivative(tD),
                    logDerivative([](double t) { return uniformPressureFracturePressure(t); }, tD), 2e-5);
        EXPECT_LT(relativeError(uniformPressureFracturePressure(tD), infiniteConductivityFracturePressure(tD)), 0.05);
    }
}

TEST(Units, ConversionsAndTheStorageUnitSlope) {
    const auto r = sampleReservoir();
    const double eta = 50.0 / (281.46 * 1.2 * 0.15 * 2e-3);
    EXPECT_DOUBLE_EQ(diffusivity(r), eta);
    EXPECT_DOUBLE_EQ(dimensionlessTime(r, 2.0, 0.1), eta * 2.0 / 0.01);
    EXPECT_DOUBLE_EQ(timeFromDimensionless(r, dimensionlessTime(r, 2.0, 0.1), 0.1), 2.0);
    EXPECT_DOUBLE_EQ(pressureScale(r, 100.0), 1.866 * 100.0 * 1.2 * 1.1 / (50.0 * 10.0));
    EXPECT_DOUBLE_EQ(dimensionlessStorage(r, 0.5, 0.1), 44.784 * 0.5 / (281.46 * 0.15 * 2e-3 * 10.0 * 0.01));

    // With that C_D the early drawdown is the wellbore volume emptying alone:
    // Δp = q B t / (24 C). (The reservoir's share grows as about 0.8 √t_D / C_D.)
    VerticalWell well;
    well.radius = 0.1;
    well.storage = 5.0;
    const double q = 100.0;
    for (double t : {1e-6, 1e-5}) {
        EXPECT_LT(relativeError(verticalWellDrawdown(r, well, q, t), q * 1.1 * t / (24.0 * 5.0)), 1e-3) << t;
        EXPECT_LT(relativeError(verticalWellDrawdownDerivative(r, well, q, t), q * 1.1 * t / (24.0 * 5.0)), 2e-3);
    }
    // Late: the semilog line 1.866 q μ B/(k h) · ½ (ln t_D + 0.80908) plus skin.
    well.storage = 0.0;
    well.skin = 2.0;
    const double tLate = 500.0;
    EXPECT_NEAR(verticalWellDrawdown(r, well, q, tLate),
                pressureScale(r, q) * (radialFlowApproximation(dimensionlessTime(r, tLate, 0.1)) + 2.0), 1e-6);
    EXPECT_NEAR(verticalWellDrawdownDerivative(r, well, q, tLate), 0.5 * pressureScale(r, q), 1e-6);
    EXPECT_EQ(verticalWellDrawdown(r, well, q, 0.0), 0.0);

    // The fracture uses x_f as its length.
    EXPECT_DOUBLE_EQ(fracturedWellDrawdown(r, 50.0, q, 3.0),
                     pressureScale(r, q) * infiniteConductivityFracturePressure(dimensionlessTime(r, 3.0, 50.0)));
    EXPECT_DOUBLE_EQ(fracturedWellDrawdownDerivative(r, 50.0, q, 3.0),
                     pressureScale(r, q) * infiniteConductivityFractureDerivative(dimensionlessTime(r, 3.0, 50.0)));
}

TEST(Superposition, RateStepsAndShutIn) {
    // A response linear in time makes every step visible: g(Δt) = Δt.
    auto linear = [](double dt) { return dt; };
    EXPECT_DOUBLE_EQ(superpose({10.0}, {2.0}, 4.0, linear), 8.0);
    EXPECT_DOUBLE_EQ(superpose({10.0, 5.0}, {2.0, 0.0}, 13.0, linear), 2.0 * 13.0 - 2.0 * 3.0);
    EXPECT_DOUBLE_EQ(superpose({10.0, 5.0}, {2.0, 3.0}, 13.0, linear), 2.0 * 13.0 + 1.0 * 3.0);
    // Past the last period the well is shut.
    EXPECT_DOUBLE_EQ(superpose({10.0}, {2.0}, 12.0, linear), 2.0 * 12.0 - 2.0 * 2.0);
    EXPECT_EQ(superpose({10.0}, {2.0}, 0.0, linear), 0.0);
    EXPECT_THROW(superpose({1.0}, {}, 1.0, linear), std::invalid_argument);

    // A build-up after a long drawdown recovers towards the initial pressure.
    const auto r = sampleReservoir();
    VerticalWell well;
    auto unit = [&](double dt) { return verticalWellDrawdown(r, well, 1.0, dt); };
    const double shutIn = superpose({100.0, 1000.0}, {50.0, 0.0}, 1100.0, unit);
    EXPECT_GT(shutIn, 0.0);
    EXPECT_LT(shutIn, 0.05 * superpose({100.0, 1000.0}, {50.0, 0.0}, 100.0, unit));
}
