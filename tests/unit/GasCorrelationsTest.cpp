/*
 * Checks the gas property chain bottom up: component table, pseudo-critical values of a mixture, Z
 * factor with gas compressibility, then viscosity. Data flows the same way: a composition in mole
 * percent and a temperature in °C give pseudo-critical values, and dividing the state by these
 * yields the reduced temperature and pressure the later correlations take. Published figures are
 * compared at three significant digits, while identities and limits use tight or exact
 * comparisons. The tests share no mutable state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "gas/GasComponentTable.h"
#include "gas/GasViscosity.h"
#include "gas/PseudoCritical.h"
#include "gas/ZFactor.h"
#include "support/GasCompositions.h"
#include "support/SignificantDigits.h"

using namespace welltest;
using welltest::test::roundsTo;
using welltest::test::sourGas;
// A constexpr function pointer, so methane() calls pureMethane and builds a new composition each
// time.
constexpr auto methane = welltest::test::pureMethane;

namespace {

// 70 % methane, 15 % propane, 10 % n-octane, 5 % CO2: gravity above 0.75.
GasComposition heavyGas() {
    // Relies on the rows not set here being zero: the four percentages already add up to 100.
    GasComposition c;
    c.molePercent[0] = 70;
    c.molePercent[2] = 15;
    c.molePercent[kNOctaneRow] = 10;
    c.molePercent[kCarbonDioxideRow] = 5;
    return c;
}

}  // namespace

TEST(GasComponentTable, EndsWithAirAfterTheThirtyTwoComponents) {
    // Asserted rather than expected, because a shorter table would make the fixed index 31 below
    // read past its end.
    ASSERT_EQ(kGasComponents.size(), 33u);
    EXPECT_STREQ(kGasComponents[kAirRow].name, "air");
    EXPECT_DOUBLE_EQ(kGasComponents[kAirRow].molarMass, 28.964);
    EXPECT_STREQ(kGasComponents[kNOctaneRow].name, "n-octane");
    EXPECT_STREQ(kGasComponents[kHydrogenSulfideRow].name, "hydrogen sulfide");
    EXPECT_STREQ(kGasComponents[kCarbonDioxideRow].name, "carbon dioxide");
    EXPECT_STREQ(kGasComponents[kNitrogenRow].name, "nitrogen");
    EXPECT_DOUBLE_EQ(kGasComponents[kCarbonDioxideRow].criticalPressure, 7.38233);
    EXPECT_DOUBLE_EQ(kGasComponents[31].criticalTemperature, 132.9233);
}

TEST(GasPseudoCritical, PublishedCompositions) {
    struct Case {
        const char* what;
        GasComposition composition;
        double temperatureC;
        double molarMass, gasGravity, tpc, ppc, tpr;  // quoted to three digits (molar mass: as quoted)
    };
    // Each row takes another path through the mixing rules: plain mixing, the acid-gas correction,
    // and the rule for gravities above 0.75. The reduced temperature uses kelvin: for methane (80
    // + 273.15) / 190.55 = 1.853, which rounds to the quoted 1.85.
    const Case cases[] = {
        {"methane, 80 °C", methane(), 80, 16.043, 0.554, 190.55, 4.604, 1.85},
        {"sour gas (acid-gas correction), 90 °C", sourGas(), 90, 19.1, 0.659, 203, 4.69, 1.79},
        {"heavy gas (gravity 1.09), 100 °C", heavyGas(), 100, 31.5, 1.09, 259, 4.14, 1.44},
    };
    for (const Case& c : cases) {
        const PseudoCriticals r = gasPseudoCritical(c.composition, c.temperatureC);
        EXPECT_TRUE(roundsTo(r.gasGravity, c.gasGravity, 3)) << c.what;
        EXPECT_TRUE(roundsTo(r.pseudoCriticalTemperature, c.tpc, 3)) << c.what;
        EXPECT_TRUE(roundsTo(r.pseudoCriticalPressure, c.ppc, 3)) << c.what;
        EXPECT_TRUE(roundsTo(r.pseudoReducedTemperature, c.tpr, 3)) << c.what;
        EXPECT_TRUE(roundsTo(r.molarMass, c.molarMass, 3)) << c.what;
    }
    // Pure methane passes the mixing rules untouched.
    const PseudoCriticals m = gasPseudoCritical(methane(), 80);
    EXPECT_DOUBLE_EQ(m.molarMass, 16.043);
    EXPECT_DOUBLE_EQ(m.pseudoCriticalTemperature, 190.55);
    EXPECT_DOUBLE_EQ(m.pseudoCriticalPressure, 4.604);
    EXPECT_DOUBLE_EQ(m.pseudoReducedTemperature, (80 + 273.15) / 190.55);
}

TEST(GasPseudoCritical, GravityOfExactlyThreeQuartersStaysWithKaysRule) {
    // Methane and ethane mixed to a gravity of exactly 0.75 in floating point.
    auto mix = [](double methanePercent) {
        GasComposition c;
        c.molePercent[0] = methanePercent;
        c.molePercent[1] = 100 - methanePercent;
        return c;
    };
    // With this methane share the molar mass comes to about 21.723, which is 0.75 times the 28.964
    // of air. The digits matter: the assertion below demands exactly 0.75, since a gravity one bit
    // higher would already be on the other side of the switch.
    const double atBoundary = 59.50666571611891;
    const GasComposition boundary = mix(atBoundary);
    const PseudoCriticals r = gasPseudoCritical(boundary, 50);
    ASSERT_EQ(r.gasGravity, 0.75);
    const double y0 = atBoundary / 100, y1 = (100 - atBoundary) / 100;
    // Kay's rule is the mole-fraction average of the pure critical values, here about 113.39 +
    // 123.68 = 237.07 K.
    EXPECT_NEAR(r.pseudoCriticalTemperature, y0 * 190.55 + y1 * 305.43, 1e-9);
    EXPECT_NEAR(r.pseudoCriticalPressure, y0 * 4.604 + y1 * 4.88, 1e-12);

    // A trace heavier switches to the heavy-gas rule, which is a different
    // correlation and jumps.
    const PseudoCriticals heavier = gasPseudoCritical(mix(atBoundary - 1e-9), 50);
    ASSERT_GT(heavier.gasGravity, 0.75);
    // Moving 1e-9 percent from methane to ethane shifts the Kay average by only about 1e-9 K, so a
    // difference above 0.1 K can only come from the change of rule.
    EXPECT_GT(std::fabs(heavier.pseudoCriticalTemperature - r.pseudoCriticalTemperature), 0.1);
}

// An all-zero mixture is not rejected: its critical temperature sums to 0, and dividing 353.15 K
// by that gives a non-finite result that callers have to detect themselves.
TEST(GasPseudoCritical, ZeroCompositionGivesANonFiniteReducedTemperature) {
    const PseudoCriticals r = gasPseudoCritical(GasComposition{}, 80);
    EXPECT_EQ(r.molarMass, 0.0);
    EXPECT_EQ(r.pseudoCriticalTemperature, 0.0);
    EXPECT_FALSE(std::isfinite(r.pseudoReducedTemperature));
}

TEST(GasZFactor, PublishedStates) {
    // The absolute pressure is passed besides the reduced one because compressibility carries the
    // unit 1/pressure. In the first row 0.116 exceeds 1/p = 0.1, as Z still falls with pressure
    // there; in the row at 40 it is 0.0193, below 1/p = 0.025, as Z is rising.
    struct Case { double tpr, ppr, pressure, z, compressibility; };
    const Case cases[] = {
        {1.5, 2.0, 10, 0.821, 0.116},  {1.2, 5.0, 25, 0.697, 0.0126},  {1.8, 0.5, 2, 0.974, 0.513},
        {2.5, 8.0, 40, 1.10, 0.0193},  {1.05, 1.0, 4.6, 0.587, 0.460}, {1.3, 15.0, 70, 1.58, 0.00299},
    };
    for (const Case& c : cases) {
        const ZFactorResult r = gasZFactor(c.tpr, c.ppr, c.pressure);
        EXPECT_TRUE(roundsTo(r.zFactor, c.z, 3)) << "Tpr " << c.tpr << ", Ppr " << c.ppr;
        EXPECT_TRUE(roundsTo(r.gasCompressibility, c.compressibility, 3)) << "Tpr " << c.tpr << ", Ppr " << c.ppr;
    }
}

TEST(GasZFactor, CompressibilityIsTheRelativeDensityChange) {
    // cg = (1/ρ)·dρ/dp with ρ ∝ p/Z, so cg = 1/p − (1/Z)·dZ/dp. The Newton
    // derivative is taken one step before the converged density, which costs
    // far less than the finite difference's own error.
    const double tpr = 1.6, ppc = 4.6;
    for (double p : {3.0, 12.0, 30.0, 60.0}) {
        // The step scales with p, so the relative perturbation is the same at 3 as at 60. Reduced
        // and absolute pressure must be shifted together, since the function takes them as
        // independent arguments.
        const double h = 1e-4 * p;
        const double zPlus = gasZFactor(tpr, (p + h) / ppc, p + h).zFactor;
        const double zMinus = gasZFactor(tpr, (p - h) / ppc, p - h).zFactor;
        const ZFactorResult r = gasZFactor(tpr, p / ppc, p);
        const double expected = 1.0 / p - (zPlus - zMinus) / (2 * h) / r.zFactor;
        EXPECT_NEAR(r.gasCompressibility, expected, 1e-5 * expected) << "p = " << p;
    }
}

// At zero pressure Z must be exactly 1, while the 1/p term leaves the compressibility non-finite.
TEST(GasZFactor, ZeroReducedPressureIsTheIdealGas) {
    const ZFactorResult r = gasZFactor(1.5, 0.0, 0.0);
    EXPECT_EQ(r.zFactor, 1.0);
    EXPECT_FALSE(std::isfinite(r.gasCompressibility));
}

TEST(GasZFactor, StepCapEndsANonConvergentIterationWithOneLine) {
    // Far below the correlation's range the Newton iteration wanders.
    bool converged = true;
    // The flag starts as true, so the check below fails unless the call really writes false. This
    // overload reports through the flag; the one without it prints a line instead.
    const ZFactorResult silent = gasZFactor(0.5, 0.3, 1.4, converged);
    EXPECT_FALSE(converged);

    testing::internal::CaptureStdout();
    const ZFactorResult reported = gasZFactor(0.5, 0.3, 1.4);
    const std::string out = testing::internal::GetCapturedStdout();
    // Exact equality holds only if both overloads run the same iteration and stop at the same
    // step.
    EXPECT_EQ(reported.zFactor, silent.zFactor);  // the last iterate
    EXPECT_TRUE(std::isfinite(reported.zFactor));
    EXPECT_NE(out.find("Newton"), std::string::npos) << out;
    EXPECT_NE(out.find("Tpr = 0.5"), std::string::npos) << out;
    EXPECT_NE(out.find("Ppr = 0.3"), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;

    // A convergent state says nothing.
    testing::internal::CaptureStdout();
    // The flag is still false from the first call, so the later check also proves that success
    // sets it back to true.
    gasZFactor(1.5, 2.0, 10, converged);
    gasZFactor(1.5, 2.0, 10);
    EXPECT_TRUE(converged);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(GasViscosity, PublishedStates) {
    const PseudoCriticals m = gasPseudoCritical(methane(), 80);
    const PseudoCriticals s = gasPseudoCritical(sourGas(), 90);
    struct Case { const char* what; double mu, expected; };
    const Case cases[] = {
        {"methane, 80 °C, 10 MPa",
         gasViscosity(10 / m.pseudoCriticalPressure, m.pseudoReducedTemperature, 10, 80, m.gasGravity,
                      m.molarMass, 0, 0, 0),
         0.0147},
        {"sour gas, 90 °C, 20 MPa",
         gasViscosity(20 / s.pseudoCriticalPressure, s.pseudoReducedTemperature, 20, 90, s.gasGravity,
                      s.molarMass, 3, 4, 1),
         0.0201},
        {"arbitrary inputs", gasViscosity(8, 1.3, 30, 60, 0.9, 26, 5, 10, 3), 0.0449},
    };
    // The expected values hold only while the last three arguments for the sour gas, 3, 4 and 1,
    // agree with the composition sourGas() returns, because they are typed in here and not read
    // from it.
    for (const Case& c : cases) EXPECT_TRUE(roundsTo(c.mu, c.expected, 3)) << c.what;
}

TEST(GasViscosity, PressureCorrectionVanishesAtLowPressure) {
    // Same gas, Ppc fixed at 4.6 MPa: as the pressure falls, the viscosity
    // settles on its low-pressure value and rises with pressure above it.
    auto mu = [](double p) { return gasViscosity(p / 4.6, 1.7, p, 80, 0.6, 17.4, 0, 0, 0); };
    EXPECT_NEAR(mu(1e-6), mu(1e-8), 1e-9 * mu(1e-8));
    EXPECT_GT(mu(0.1), mu(1e-8));
    EXPECT_GT(mu(10), mu(0.1));
    EXPECT_GT(mu(40), mu(10));
}
