/*
 * Checks the gas pseudo-pressure integral, the table of its running sum and the two ways back to
 * pressure, by table and by bisection. Results are held to rounded reference figures and to one
 * another: the table's last entry must equal the integral, and integrating to the bisection's
 * answer must return to its target. The fixture computes the integral and the table to 30 MPa once
 * for the tests that share them. The remaining tests cover the limits: an empty range, a target
 * that is no number or lies beyond the bracket, and states where the iteration fails.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "gas/PseudoPressure.h"
#include "support/GasCompositions.h"
#include "support/SignificantDigits.h"

using namespace welltest;
using welltest::test::roundsTo;
using welltest::test::sourGas;

namespace {

// Every field set to a recognisable value, so that stray writes show.
ReservoirParams reservoirAt(double initialPressure) {
    ReservoirParams r;
    r.initialPressure = initialPressure;
    r.permeability = 12.5;
    r.thickness = 7.25;
    // The three negative values stand in the gas properties that the operations overwrite. No real
    // gas has them, so one left in place is plain to see.
    r.viscosity = -1;
    r.volumeFactor = -2;
    r.porosity = 0.185;
    r.totalCompressibility = -3;
    r.anisotropyRatio = 2.5;
    return r;
}

// Exact comparison is right here, because these fields must be left alone, not recomputed to
// nearly the same value.
void expectOnlyGasPropertiesWritten(const ReservoirParams& r, double initialPressure) {
    EXPECT_EQ(r.initialPressure, initialPressure);
    EXPECT_EQ(r.permeability, 12.5);
    EXPECT_EQ(r.thickness, 7.25);
    EXPECT_EQ(r.porosity, 0.185);
    EXPECT_EQ(r.anisotropyRatio, 2.5);
}

constexpr double kTemperature = 90;

class SourGasAt30MPa : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The tests share m30 and table, so they must
    // only read them; a test that needs to write uses a table of its own.
    static void SetUpTestSuite() {
        ReservoirParams r = reservoirAt(30);
        m30 = gasPseudoPressure(sourGas(), r, 30, kTemperature);
        table = PseudoPressureTable{};
        gasPseudoPressureTable(sourGas(), r, 30, kTemperature, table);
    }
    static double m30;
    static PseudoPressureTable table;
};
double SourGasAt30MPa::m30 = 0;
PseudoPressureTable SourGasAt30MPa::table;

}  // namespace

TEST_F(SourGasAt30MPa, PseudoPressureAndGasPropertiesAtTheInitialPressure) {
    EXPECT_TRUE(roundsTo(m30, 4.98e4, 3));

    // All three operations write the same properties at the initial pressure
    // and nothing else.
    ReservoirParams afterIntegral = reservoirAt(30);
    ReservoirParams afterTable = reservoirAt(30);
    ReservoirParams afterBisection = reservoirAt(30);
    PseudoPressureTable scratch;
    gasPseudoPressure(sourGas(), afterIntegral, 30, kTemperature);
    // The table ends at 12 and the bisection below seeks 2e4, yet the properties must come out as
    // those at 30, the initial pressure held in the parameters. Properties left over from the last
    // pressure evaluated would fail the comparisons.
    gasPseudoPressureTable(sourGas(), afterTable, 12, kTemperature, scratch);
    gasPressureFromPseudo(sourGas(), afterBisection, 2e4, kTemperature);
    for (const ReservoirParams* r : {&afterIntegral, &afterTable, &afterBisection}) {
        EXPECT_TRUE(roundsTo(r->viscosity, 0.0247, 3));
        EXPECT_TRUE(roundsTo(r->volumeFactor, 0.00400, 3));
        EXPECT_TRUE(roundsTo(r->totalCompressibility, 0.0245, 3));
        EXPECT_EQ(r->viscosity, afterIntegral.viscosity);
        EXPECT_EQ(r->volumeFactor, afterIntegral.volumeFactor);
        EXPECT_EQ(r->totalCompressibility, afterIntegral.totalCompressibility);
        expectOnlyGasPropertiesWritten(*r, 30);
    }
}

TEST_F(SourGasAt30MPa, TableEntriesAndLookups) {
    EXPECT_EQ(table.pressure[0], 0.0);
    EXPECT_EQ(table.pseudoPressure[0], 0.0);
    // A thousand equal steps to 30 MPa are 0.03 each, so entry 500 stands at 15.
    EXPECT_DOUBLE_EQ(table.pressure[1], 0.03);
    EXPECT_DOUBLE_EQ(table.pressure[1000], 30);
    EXPECT_TRUE(roundsTo(table.pseudoPressure[1], 0.504, 3));
    // The table's running sum is the integral's, bit for bit.
    EXPECT_EQ(table.pseudoPressure[1000], m30);
    for (int k = 1; k <= 1000; ++k) ASSERT_GT(table.pseudoPressure[k], table.pseudoPressure[k - 1]) << k;

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double top = table.pseudoPressure[1000];
    struct Case { const char* what; double value, pressure, tolerance; };
    // A tolerance of zero asks for the exact value. Between entries the answer is linear: halfway
    // from 15.00 to 15.03 is 15.015. Off the table, on either side, the answer is 0 and not the
    // nearest end.
    const Case cases[] = {
        {"an entry", table.pseudoPressure[500], 15, 1e-12},
        {"mid-interval", 0.5 * (table.pseudoPressure[500] + table.pseudoPressure[501]), 15.015, 1e-12},
        {"25000", 2.5e4, 19.7, 0.05},
        {"the top entry", top, 30, 1e-12},
        {"zero", 0, 0, 0},
        {"negative", -5, 0, 0},
        {"just above the top", std::nextafter(top, 2 * top), 0, 0},
        {"not a number", nan, 0, 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(pressureFromPseudoTable(c.value, table), c.pressure, c.tolerance) << c.what;
    EXPECT_TRUE(roundsTo(pressureFromPseudoTable(2.5e4, table), 19.7, 3));
}

TEST_F(SourGasAt30MPa, BisectionMeetsTheTargetInSeventeenHalvings) {
    ReservoirParams r = reservoirAt(30);
    int halvings = 0;
    const double upper = gasPressureFromPseudo(sourGas(), r, m30 + 100, kTemperature, &halvings);
    EXPECT_EQ(halvings, 17);
    // A rise of 100 over about 0.04 MPa is a slope near 2500 per MPa, so the tolerance of 1.0 in
    // the last check amounts to roughly 0.0004 MPa.
    EXPECT_TRUE(roundsTo(upper - 30, 0.04, 1)) << upper;
    // The answer is a midpoint of 0 … 80 after 17 halvings: a multiple of 80/2¹⁷.
    const double unit = 80.0 / (1 << 17);
    // The unit is 5/2¹³, which a double holds exactly, as it does the midpoints, so the quotient
    // is a whole number without rounding error.
    EXPECT_EQ(upper / unit, std::round(upper / unit));
    ReservoirParams check = reservoirAt(30);
    EXPECT_NEAR(gasPseudoPressure(sourGas(), check, upper, kTemperature), m30 + 100, 1.0);
}

TEST(PseudoPressure, EmptyRange) {
    ReservoirParams r = reservoirAt(30);
    EXPECT_EQ(gasPseudoPressure(sourGas(), r, 0, kTemperature), 0.0);
    PseudoPressureTable table;
    // Stale values that no integral gives, so that an entry the call skips would show.
    table.pseudoPressure.fill(-1);
    EXPECT_EQ(gasPseudoPressureTable(sourGas(), r, 0, kTemperature, table), 0.0);
    for (int k = 0; k <= 1000; ++k) {
        ASSERT_EQ(table.pressure[k], 0.0);
        ASSERT_EQ(table.pseudoPressure[k], 0.0);
    }
    // With the entries all zero, 1.0 lies above the top and falls off the table.
    EXPECT_EQ(pressureFromPseudoTable(1.0, table), 0.0);
}

TEST(PseudoPressure, BisectionOfANotANumberTargetStopsAtOnce) {
    ReservoirParams r = reservoirAt(30);
    int halvings = 0;
    // 40 is the midpoint of 0 … 80, the answer after a single halving. NaN compares false with any
    // bound or tolerance, so further halving could bring it no nearer.
    EXPECT_EQ(gasPressureFromPseudo(sourGas(), r, std::numeric_limits<double>::quiet_NaN(), kTemperature, &halvings),
              40.0);
    EXPECT_EQ(halvings, 1);
}

TEST(PseudoPressure, BisectionBeyondTheBracketEndsAtItsCapWithOneLine) {
    // An initial pressure of 85 MPa: m0 + 100 lies above m(80 MPa).
    ReservoirParams r = reservoirAt(85);
    const double m0 = gasPseudoPressure(sourGas(), r, 85, kTemperature);
    int halvings = 0;
    testing::internal::CaptureStdout();
    const double upper = gasPressureFromPseudo(sourGas(), r, m0 + 100, kTemperature, &halvings);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(halvings, kMaxBisectionHalvings);
    // The search moves up at each halving, so the midpoint after n halvings is 80 − 80/2ⁿ. Coming
    // within 1e-12 of 80 takes at least 47 of them.
    EXPECT_NEAR(upper, 80.0, 1e-12);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find("bisection did not converge"), std::string::npos) << out;
    char target[32];
    // Nine significant digits, as in the message, or the search for the target in the output would
    // fail.
    std::snprintf(target, sizeof target, "%.9g", m0 + 100);
    EXPECT_NE(out.find(target), std::string::npos) << out;
}

TEST(PseudoPressure, IntegralReportsNewtonFailuresOnce) {
    // Methane at about −178 °C (Tpr 0.5) is far outside the Z-factor
    // correlation; some states of the integral reach the Newton cap.
    GasComposition methane = welltest::test::pureMethane();
    ReservoirParams r = reservoirAt(1.5);
    testing::internal::CaptureStdout();
    // Half of 190.55 K is 95.275 K, which is −177.875 °C.
    gasPseudoPressure(methane, r, 1.5, 0.5 * 190.55 - 273.15);
    const std::string out = testing::internal::GetCapturedStdout();
    const auto integralLines = [&] {
        int n = 0;
        // Counts the phrase rather than the newlines, so other messages of the same call do not
        // disturb the count.
        for (std::size_t at = out.find("pseudo-pressure integral"); at != std::string::npos;
             at = out.find("pseudo-pressure integral", at + 1))
            ++n;
        return n;
    }();
    EXPECT_EQ(integralLines, 1) << out;
}
