// A gas well on the program's defaults against the cylindrical source in
// pseudo-pressure: at a drawdown of 1 % the gas properties hardly change
// along the way, so m_i − m(p_w) = G T q / (k h) · p_D(t_D) with
// G = a · 2 · 0.101325 / 293.15 (welltest/unit_constants.h) and t_D from the
// gas's μ and c_t at the initial pressure, as the run reports them. The
// stored 0.0013 in place of G put the whole response 0.75 % high.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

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

// μ c_t of the gas at p (the run's own correlations).
double viscosityCompressibility(double p) {
    ReservoirParams scratch;
    scratch.initialPressure = p;
    gasPseudoPressure(welltest::test::sourGas(), scratch, p, kTemperature);
    return scratch.viscosity * scratch.totalCompressibility;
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

// At 20 % drawdown (30 → 24 MPa at the well in 100 h) μ and c_t change by
// a third near the well. The reference stays m_i − m(p_w) = G T q / (k h)
// · p_D(t_D) in real time: the pseudo-time t_a = ∫ (μ c_t)_i / (μ c_t)(p̄) dt
// of the reservoir's average pressure p̄ is t within 0.03 % here (the well
// has drawn 3·10⁶ m³ of 10¹⁰ in place), so it does not matter while the
// well is infinite-acting. The pseudo-time of the well's own pressure
// (t_a,w, which the gas data analysis offers) is printed beside it: it is
// not the time of this flow, and the run departs from it.
TEST(GasAccuracy, TwentyPercentDrawdownFollowsTheCylindricalSourceInPseudoPressure) {
    constexpr double kLargeRate = 750000.0;
    std::string text = kModel;
    text.replace(text.find("30000 }"), 5, std::to_string(static_cast<int>(kLargeRate)));
    const Model model = parseModel(text);
    const MeshedModel meshed = meshModel(model);
    const SimulationResult result = simulate(model, meshed, SimulationSettings{});
    checkSimulation(result, meshed);
    const ReservoirParams& r = result.reservoir;
    const double p0 = r.initialPressure, m0 = pseudoPressure(p0), mc0 = viscosityCompressibility(p0);
    const UnitConstantValues& units = kExactUnitConstants;
    const double scale = units.gasRadialFlow * (kTemperature + 273.15) * kLargeRate / (r.permeability * r.thickness);
    const double eta = analytic::diffusivity(r, units);
    const auto reference = [&](double t) { return scale * analytic::radialWellPressure(eta * t / (0.1 * 0.1), {}); };

    const std::vector<DataPoint>& history = result.records.wells[0].history;
    double worst = 0.0, worstAt = 0.0, worstWell = 0.0, largestDrop = 0.0, wellTime = 0.0;
    int compared = 0;
    std::vector<double> simulated;
    for (std::size_t j = 0; j < history.size(); ++j) {
        const DataPoint& point = history[j];
        if (j > 0) {
            const double a = mc0 / viscosityCompressibility(history[j - 1].y), b = mc0 / viscosityCompressibility(point.y);
            wellTime += 0.5 * (a + b) * (point.x - history[j - 1].x);
        }
        if (point.x < 0.01 * (1 - 1e-9)) continue;
        const double change = m0 - pseudoPressure(point.y);
        const double e = std::fabs(change / reference(point.x) - 1.0);
        if (e > worst) worst = e, worstAt = point.x;
        worstWell = std::max(worstWell, std::fabs(change / reference(wellTime) - 1.0));
        largestDrop = std::max(largestDrop, p0 - point.y);
        simulated.push_back(change);
        ++compared;
    }
    // dΔm/d ln t, centred, against the reference's (the same formula).
    double worstDerivative = 0.0;
    std::vector<double> times;
    for (const DataPoint& point : history)
        if (point.x >= 0.01 * (1 - 1e-9)) times.push_back(point.x);
    for (std::size_t j = 1; j + 1 < times.size(); ++j) {
        const double span = std::log(times[j + 1] / times[j - 1]);
        const double ds = (simulated[j + 1] - simulated[j - 1]) / span;
        const double dr = (reference(times[j + 1]) - reference(times[j - 1])) / span;
        worstDerivative = std::max(worstDerivative, std::fabs(ds / dr - 1.0));
    }
    std::printf("[ gas well, 20 %% drawdown ] drop %.2f MPa; worst Δm %.3f %% at %.3g h, derivative %.3f %% (in the "
                "well's own pseudo-time: Δm %.2f %%)\n",
                largestDrop, 100.0 * worst, worstAt, 100.0 * worstDerivative, 100.0 * worstWell);
    EXPECT_GT(compared, 50);
    EXPECT_GT(largestDrop, 0.18 * p0);
    EXPECT_LT(largestDrop, 0.22 * p0);
    EXPECT_LT(worst, 0.003);
    EXPECT_LT(worstDerivative, 0.01);
}
