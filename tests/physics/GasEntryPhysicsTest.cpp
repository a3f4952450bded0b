// The gas entry against the liquid entry run with the gas's properties frozen
// at the initial pressure, and against its own linearity in pseudo-pressure.
//
// The engine diffuses m(p) = ∫ 2p/(μZ) dp, which for a small drawdown is
// Δm ≈ 2p/(μZ)·Δp. The gas rate term 0.0013·T·q (q at standard conditions,
// 0.101325 MPa and 20 °C) equals 1.866·μ·Bg·q · 2p/(μZ) with
// Bg = (0.101325/293.15)·Z·T/p: the liquid rate term of a fluid of viscosity μ
// and volume factor Bg, carried from pressure to pseudo-pressure. So a liquid
// run with μ, Bg and cg at the initial pressure and the same standard rate
// (q·Bg at reservoir conditions) gives the gas run's small pressure drop, up
// to two known offsets: 0.0013 is 1.866·2·0.101325/293.15 = 0.00128993
// rounded (+0.78 %), and the gas properties are taken at the gauge initial
// pressure while the integral runs on absolute pressure (+0.2 to 0.3 % here).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <welltest/welltest.h>

#include "gas/PseudoPressure.h"
#include "meshing/NetgenMesh.h"
#include "support/GasCompositions.h"
#include "support/ModelRecords.h"
#include "support/SquareMeshes.h"

using namespace welltest;
using namespace welltest::testing;
using welltest::meshing::NetgenMesh;

namespace {

constexpr double kTemperature = 90;

// 10 mD, 10 m, φ = 0.2; a 0.1 m well without skin or storage producing for
// 5 h in a 200 m no-flow square.
SolverCase wellCase(double initialPressure, double rate) {
    SolverCase c;
    c.reservoir.initialPressure = initialPressure;
    c.reservoir.permeability = 10;
    c.reservoir.thickness = 10;
    c.reservoir.porosity = 0.2;
    c.wells.push_back(verticalWell(0, 0, 0.1, {{5, rate}}));
    c.boundary.shape = 1;
    c.boundary.edges = {edge(-100, -100, 100, -100), edge(100, -100, 100, 100), edge(100, 100, -100, 100),
                        edge(-100, 100, -100, -100)};
    return c;
}

// Well pressures (time nodes 1 …) and the reservoir record after the run.
struct WellRun {
    std::vector<double> pressures;
    ReservoirParams reservoir;
};

WellRun runGas(double initialPressure, double rate) {
    SolverCase c = wellCase(initialPressure, rate);
    const GasComposition gas = welltest::test::sourGas();
    ::testing::internal::CaptureStdout();
    singlePhaseGasSolverNgmesh(&gas, kTemperature, c.stepsPerDecade, 0, c.firstTime, &c.reservoir,
                               squareMesh().get(), &c.wells, &c.zones, &c.barriers, &c.segments, &c.boundary,
                               &c.timeSlices, &c.progressStep, &c.timeNodeCount);
    ::testing::internal::GetCapturedStdout();
    WellRun run{{}, c.reservoir};
    for (std::size_t j = 1; j < c.wells[0].history.size(); ++j) run.pressures.push_back(c.wells[0].history[j].y);
    return run;
}

// The liquid twin: the gas's μ, Bg and cg at the initial pressure, the same
// standard rate, so that μ·B·q is the gas's at reservoir conditions.
WellRun runLiquid(const ReservoirParams& gasProperties, double rate) {
    SolverCase c = wellCase(gasProperties.initialPressure, rate);
    c.reservoir = gasProperties;
    ::testing::internal::CaptureStdout();
    singlePhaseSolverNgmesh(c.stepsPerDecade, 0, c.firstTime, &c.reservoir, squareMesh().get(), &c.wells,
                            &c.zones, &c.barriers, &c.segments, &c.boundary, &c.timeSlices, &c.progressStep,
                            &c.timeNodeCount);
    ::testing::internal::GetCapturedStdout();
    WellRun run{{}, c.reservoir};
    for (std::size_t j = 1; j < c.wells[0].history.size(); ++j) run.pressures.push_back(c.wells[0].history[j].y);
    return run;
}

// Gas drop over liquid drop at every time node.
std::vector<double> dropRatios(double p0, const WellRun& gas, const WellRun& liquid) {
    EXPECT_EQ(gas.pressures.size(), liquid.pressures.size());
    std::vector<double> ratios;
    for (std::size_t j = 0; j < gas.pressures.size(); ++j)
        ratios.push_back((p0 - gas.pressures[j]) / (p0 - liquid.pressures[j]));
    return ratios;
}

double pseudoPressure(double p) {
    ReservoirParams scratch;
    scratch.initialPressure = p;
    return gasPseudoPressure(welltest::test::sourGas(), scratch, p, kTemperature);
}

}  // namespace

TEST(GasEntryPhysics, SmallDrawdownMatchesTheLiquidWithFrozenGasProperties) {
    // Measured: the gas drops 1.0 % (10 MPa) and 1.07 % (30 MPa) more than
    // the liquid, flat over time, as the two offsets above predict.
    for (double p0 : {10.0, 30.0}) {
        const double rate = 100 * p0;  // standard m³/d
        const WellRun gas = runGas(p0, rate);
        const WellRun liquid = runLiquid(gas.reservoir, rate);
        ASSERT_GT(gas.pressures.size(), 30u);
        const double largestDrop = p0 - *std::min_element(gas.pressures.begin(), gas.pressures.end());
        EXPECT_GT(largestDrop, 0.001 * p0);
        EXPECT_LT(largestDrop, 0.01 * p0);
        for (double ratio : dropRatios(p0, gas, liquid)) {
            ASSERT_NEAR(ratio, 1.0, 0.02) << "p0 = " << p0;
            ASSERT_GT(ratio, 1.0) << "p0 = " << p0 << ": the rounded 0.0013 alone adds 0.78 %";
        }
    }
}

TEST(GasEntryPhysics, LargeDrawdownDepartsInTheRealGasDirection) {
    // With the properties frozen, the liquid's drop grows in proportion to
    // the rate. The gas's pseudo-pressure drop does, but its pressure drop
    // follows 1/m'(p) = μZ/2p along the way down: where p/(μZ) rises with
    // pressure (10 MPa for this gas) a large drawdown falls further than the
    // liquid; where it falls with pressure (55 MPa, above its maximum near
    // 38 MPa) less far.
    struct Case { double p0; bool fallsFurther; };
    for (const Case& c : {Case{10, true}, Case{55, false}}) {
        const WellRun smallGas = runGas(c.p0, 1000);
        const WellRun largeGas = runGas(c.p0, 100000);
        const WellRun smallLiquid = runLiquid(smallGas.reservoir, 1000);
        const WellRun largeLiquid = runLiquid(smallGas.reservoir, 100000);
        const std::vector<double> small = dropRatios(c.p0, smallGas, smallLiquid);
        const std::vector<double> large = dropRatios(c.p0, largeGas, largeLiquid);
        EXPECT_GT(c.p0 - largeGas.pressures.back(), 0.02 * c.p0) << "a large drawdown";
        for (std::size_t j = 0; j < small.size(); ++j) {
            if (c.fallsFurther) {
                ASSERT_GT(large[j], small[j] + 0.02) << "p0 = " << c.p0 << ", time node " << j + 1;
            } else {
                ASSERT_LT(large[j], small[j]) << "p0 = " << c.p0 << ", time node " << j + 1;
            }
        }
        // And exactly: the pseudo-pressure drop is a hundred times the small
        // run's at every time node (the engine is linear in m).
        const double m0 = pseudoPressure(c.p0);
        for (std::size_t j = 0; j < small.size(); j += 5) {
            const double smallDrop = m0 - pseudoPressure(smallGas.pressures[j]);
            const double largeDrop = m0 - pseudoPressure(largeGas.pressures[j]);
            EXPECT_NEAR(largeDrop, 100 * smallDrop, 1e-3 * largeDrop) << "p0 = " << c.p0 << ", time node " << j + 1;
        }
    }
}

TEST(GasEntryPhysics, InjectionMirrorsProductionInPseudoPressure) {
    // An injecting well raises m by as much as the producing one lowers it.
    // Here the rise, about 580, is far more than the 100 by which a table
    // built for m0 alone would reach above the initial state.
    const double p0 = 30;
    const WellRun producing = runGas(p0, 20000);
    const WellRun injecting = runGas(p0, -20000);
    const double m0 = pseudoPressure(p0);
    ASSERT_GT(pseudoPressure(injecting.pressures.back()) - m0, 400);
    for (std::size_t j = 0; j < producing.pressures.size(); j += 4) {
        ASSERT_GT(injecting.pressures[j], p0);
        const double rise = pseudoPressure(injecting.pressures[j]) - m0;
        const double fall = m0 - pseudoPressure(producing.pressures[j]);
        EXPECT_NEAR(rise, fall, 1e-3 * fall) << "time node " << j + 1;
    }
}
