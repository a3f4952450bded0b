// A gas well on the program's defaults against the cylindrical source in
// pseudo-pressure: at a drawdown of 1 % the gas properties hardly change
// along the way, so m_i − m(p_w) = G T q / (k h) · p_D(t_D) with
// G = a · 2 · 0.101325 / 293.15 (welltest/unit_constants.h) and t_D from the
// gas's μ and c_t at the initial pressure, as the run reports them. The
// stored 0.0013 in place of G put the whole response 0.75 % high.
#include <gtest/gtest.h>

#include <cmath>

#include <welltest/unit_constants.h>

#include "gas/PseudoPressure.h"
#include "mesh/MeshedModel.h"
#include "model/ModelFile.h"
#include "run/Simulation.h"
#include "support/AnalyticalSolutions.h"
#include "support/GasCompositions.h"

using namespace welltest;
using namespace welltest::app;

namespace {

constexpr double kTemperature = 90.0;  // °C
constexpr double kRate = 30000.0;       // standard m³/d

const char* kModel = R"({
  "reservoir": { "initialPressure": 30, "permeability": 20, "thickness": 10, "porosity": 0.15 },
  "fluid": { "type": "gas", "temperature": 90,
             "composition": { "methane": 85, "ethane": 5, "propane": 2, "hydrogen sulfide": 3,
                              "carbon dioxide": 4, "nitrogen": 1 } },
  "wells": [ { "name": "G", "location": [0, 0], "radius": 0.1,
               "flowPeriods": [ { "duration": 100, "rate": 30000 } ] } ],
  "boundary": { "shape": "circle", "radius": 3000 },
  "schedule": { "firstTime": 0.01 }
})";

double pseudoPressure(double p) {
    ReservoirParams scratch;
    scratch.initialPressure = p;
    return gasPseudoPressure(welltest::test::sourGas(), scratch, p, kTemperature);
}

}  // namespace

TEST(GasAccuracy, OnePercentDrawdownFollowsTheCylindricalSourceInPseudoPressure) {
    const Model model = parseModel(kModel);
    const MeshedModel meshed = meshModel(model);
    const SimulationResult result = simulate(model, meshed, SimulationSettings{});
    checkSimulation(result, meshed);
    const ReservoirParams& r = result.reservoir;  // μ and c_t of the gas at p_i
    const double p0 = r.initialPressure, m0 = pseudoPressure(p0);
    const UnitConstantValues& units = kExactUnitConstants;
    const double scale = units.gasRadialFlow * (kTemperature + 273.15) * kRate / (r.permeability * r.thickness);
    const double eta = analytic::diffusivity(r, units);

    double worst = 0.0, largestDrop = 0.0;
    int compared = 0;
    for (const DataPoint& point : result.records.wells[0].history) {
        if (point.x < 0.01 * (1 - 1e-9)) continue;
        const double expected = scale * analytic::radialWellPressure(eta * point.x / (0.1 * 0.1), {});
        const double simulated = m0 - pseudoPressure(point.y);
        worst = std::max(worst, std::fabs(simulated / expected - 1.0));
        largestDrop = std::max(largestDrop, p0 - point.y);
        ++compared;
    }
    std::printf("[ gas well, 1 %% drawdown ] worst Δm %.3f %% over %d time nodes, drop %.3f MPa\n", 100.0 * worst,
                compared, largestDrop);
    EXPECT_GT(compared, 50);
    EXPECT_GT(largestDrop, 0.005 * p0);
    EXPECT_LT(largestDrop, 0.015 * p0);
    EXPECT_LT(worst, 0.001);
}
