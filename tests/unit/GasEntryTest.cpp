// The gas entry as a host calls it: what it writes into the host's records,
// the first time slice, and the gas form of the well terms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <welltest/welltest.h>

#include "gas/PseudoPressure.h"
#include "meshing/NetgenMesh.h"
#include "model/WellCoefficients.h"
#include "support/GasCompositions.h"
#include "support/ModelRecords.h"
#include "support/SquareMeshes.h"

using namespace welltest;
using namespace welltest::testing;
using welltest::meshing::NetgenMesh;

namespace {

constexpr double kTemperature = 90;

int runGas(const GasComposition& gas, SolverCase& c, const NetgenMesh& mesh) {
    return singlePhaseGasSolverNgmesh(&gas, kTemperature, c.stepsPerDecade, 0, c.firstTime, &c.reservoir,
                                      mesh.get(), &c.wells, &c.zones, &c.barriers, &c.segments, &c.boundary,
                                      &c.timeSlices, &c.progressStep, &c.timeNodeCount);
}

// A 200 m square with a 0.1 m well at its centre, no-flow edges; the host's
// fluid properties are deliberately not the gas's.
SolverCase squareWithGasWell(double initialPressure) {
    SolverCase c;
    c.reservoir.initialPressure = initialPressure;
    c.reservoir.viscosity = 1.0;
    c.reservoir.volumeFactor = 1.0;
    c.reservoir.totalCompressibility = 0.001;
    c.reservoir.anisotropyRatio = 1.5;
    c.wells.push_back(verticalWell(0, 0, 0.1, {{10, 5000}}));
    c.boundary.shape = 1;
    c.boundary.edges = {edge(-100, -100, 100, -100), edge(100, -100, 100, 100), edge(100, 100, -100, 100),
                        edge(-100, 100, -100, -100)};
    return c;
}

}  // namespace

TEST(GasEntry, WritesTheGasPropertiesAtTheInitialPressureAndNothingElse) {
    const GasComposition gas = welltest::test::sourGas();
    SolverCase c = squareWithGasWell(30);
    const ReservoirParams before = c.reservoir;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(runGas(gas, c, squareMesh()), 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("singlePhaseSolverNgMesh\n", 0), 0u) << "the liquid entry's banner comes first";
    EXPECT_EQ(out.find("singlePhaseSolverNgMesh", 1), std::string::npos) << "and only once";

    ReservoirParams expected = before;
    gasPseudoPressure(gas, expected, 30, kTemperature);
    EXPECT_EQ(c.reservoir.viscosity, expected.viscosity);
    EXPECT_EQ(c.reservoir.volumeFactor, expected.volumeFactor);
    EXPECT_EQ(c.reservoir.totalCompressibility, expected.totalCompressibility);
    EXPECT_NEAR(c.reservoir.viscosity, 0.0247, 0.00005);
    EXPECT_NEAR(c.reservoir.volumeFactor, 0.00400, 0.000005);
    EXPECT_NEAR(c.reservoir.totalCompressibility, 0.0245, 0.00005);

    EXPECT_EQ(c.reservoir.initialPressure, before.initialPressure);
    EXPECT_EQ(c.reservoir.permeability, before.permeability);
    EXPECT_EQ(c.reservoir.thickness, before.thickness);
    EXPECT_EQ(c.reservoir.porosity, before.porosity);
    EXPECT_EQ(c.reservoir.anisotropyRatio, before.anisotropyRatio);
}

TEST(GasEntry, FirstTimeSliceIsTheInitialPressure) {
    // m0 is one integral, the table another on a slightly longer grid; the
    // round trip through the table costs only their difference and the
    // linear interpolation: about 1e-6 MPa from 5 to 60 MPa.
    const GasComposition gas = welltest::test::sourGas();
    for (double p0 : {5.0, 30.0, 60.0}) {
        SolverCase c = squareWithGasWell(p0);
        ::testing::internal::CaptureStdout();
        runGas(gas, c, squareMesh());
        ::testing::internal::GetCapturedStdout();
        ASSERT_GE(c.timeNodeCount, 1);
        ASSERT_EQ(static_cast<int>(c.timeSlices[0].pressures.size()), squareMesh().nodeCount());
        for (double p : c.timeSlices[0].pressures) ASSERT_NEAR(p, p0, 1e-5) << "p0 = " << p0;
        ASSERT_FALSE(c.wells[0].history.empty());
        EXPECT_NEAR(c.wells[0].history[0].y, p0, 1e-5) << "p0 = " << p0;
    }
}

TEST(GasEntry, InitialPressureBeyondTheBisectionBracketEndsTheCall) {
    // 85 MPa: the table cannot reach m0 + 100. The call ends, says so, and
    // reports the values it cannot convert instead of passing zeros silently.
    const GasComposition gas = welltest::test::sourGas();
    SolverCase c = squareWithGasWell(85);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(runGas(gas, c, squareMesh()), 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("bisection did not converge"), std::string::npos) << out;
    EXPECT_NE(out.find("beyond the pseudo-pressure table"), std::string::npos) << out;
    ASSERT_FALSE(c.timeSlices.empty());
    for (double p : c.timeSlices[0].pressures) ASSERT_EQ(p, 0.0);
}

TEST(GasRateTerms, StandardConditionRatesWithTheSkinAsInTheStorageTerm) {
    // k = 10 mD, h = 20 m; the fluid's μ and B do not enter a gas rate term.
    auto terms = [](WellRecord& well, double mu, double b) {
        std::vector<double> storage(1, NAN);
        std::vector<std::vector<double>> rates(1, std::vector<double>(well.periodCount, NAN));
        EXPECT_TRUE(computeWellCoefficients(0, well, 10.0, 20.0, mu, b, storage, rates,
                                            RateTermForm{RateTermForm::Fluid::gas, kTemperature}));
        return std::make_pair(storage[0], rates[0]);
    };
    const double kelvin = kTemperature + 273.15;

    WellRecord vertical = verticalWell(0, 0, 0.1, {{10, 5000}, {5, 0}, {5, -2000}});
    vertical.storageCoefficient = 0.3;
    const auto plain = terms(vertical, 0.025, 0.004);
    EXPECT_DOUBLE_EQ(plain.second[0], 5000 * 0.0013 * kelvin / (0.1 * 20.0 * 10.0));
    EXPECT_EQ(plain.second[1], 0.0);
    EXPECT_DOUBLE_EQ(plain.second[2], -2000 * 0.0013 * kelvin / (0.1 * 20.0 * 10.0));
    EXPECT_EQ(terms(vertical, 1.0, 1.0).second, plain.second) << "no μ, no B";

    for (double skin : {1.0, -2.5}) {
        vertical.skin = skin;
        const auto skinned = terms(vertical, 0.025, 0.004);
        EXPECT_DOUBLE_EQ(skinned.first, plain.first * std::exp(skin)) << skin;
        for (int p : {0, 2}) EXPECT_DOUBLE_EQ(skinned.second[p], plain.second[p] * std::exp(skin)) << skin;
    }

    WellRecord fractured = verticalWell(0, 0, 0.1, {{10, 5000}});
    fractured.type = 1;
    fractured.skin = 0.5;
    fractured.wings = {segment(0, 0, 40, 0, 40, 2000), segment(0, 0, -60, 0, 60, 9000)};
    const double D = 2000.0 / 40 / 10, L = 100.0;
    EXPECT_DOUBLE_EQ(terms(fractured, 0.025, 0.004).second[0],
                     5000 * 0.00816814076 * kelvin * std::exp(0.5) / (L * 20.0 * D * 10.0));
}
