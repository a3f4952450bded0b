// A gas well on the program's defaults against the cylindrical source in
// pseudo-pressure: at a drawdown of 1 % the gas properties hardly change
// along the way, so m_i − m(p_w) = G T q / (k h) · p_D(t_D) with
// G = a · 2 · 0.101325 / 293.15 (welltest/unit_constants.h) and t_D from the
// gas's μ and c_t at the initial pressure, as the run reports them. The
// stored 0.0013 in place of G put the whole response 0.75 % high.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <welltest/unit_constants.h>

#include "gas/PseudoPressure.h"
#include "mesh/MeshedModel.h"
#include "model/ModelFile.h"
#include "run/Simulation.h"
#include "support/AnalyticalSolutions.h"
#include "support/GasCompositions.h"
#include "support/RealGasRadialFlow.h"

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

// At 20 % drawdown (30 → 24 MPa at the well in 100 h) the gas's μ c_t
// changes along the way down near the well. Against the cylindrical source in (m, t_a), t_a =
// ∫ (μ c_t)_i / (μ c_t)(p̄) dt of the reservoir's average pressure p̄, which
// is t within 0.03 % here (the well has drawn 3·10⁶ m³ of 10¹⁰ in place):
// the run within 0.3 % of Δm and 1 % of the derivative. The engine is linear
// in m (μ c_t of p_i), so that reference is its own equation; the radial
// flow with μ c_t following the pressure (support/RealGasRadialFlow) is
// the physics it leaves out: the run is above it by 0.35 % at 0.01 h, 0.29 %
// at 0.1 h, 0.19 % at 100 h (the cylindrical source in (m, t) by 0.28 % to
// 0.13 %), its derivative within 0.1 %, held here within 0.5 % and 1 %. The
// pseudo-time of the well's own pressure (t_a,w) is printed beside: it is
// not the time of this flow (the run departs from it by 1.4 %).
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
    std::vector<double> times;
    for (const DataPoint& point : history)
        if (point.x >= 0.01 * (1 - 1e-9)) times.push_back(point.x);
    std::vector<double> linear;
    for (double t : times) linear.push_back(reference(t));
    const auto worstDerivativeAgainst = [&](const std::vector<double>& ref) {
        double w = 0.0;
        for (std::size_t j = 1; j + 1 < times.size(); ++j) {
            const double span = std::log(times[j + 1] / times[j - 1]);
            const double ds = (simulated[j + 1] - simulated[j - 1]) / span, dr = (ref[j + 1] - ref[j - 1]) / span;
            w = std::max(w, std::fabs(ds / dr - 1.0));
        }
        return w;
    };
    const double worstDerivative = worstDerivativeAgainst(linear);

    // The radial flow with μ c_t following the pressure, from a table of
    // (m, μ c_t) over 0.5 … 30.5 MPa; with μ c_t frozen it must give the
    // cylindrical source itself.
    std::vector<std::pair<double, double>> table;
    for (double p = 0.5; p <= p0 + 0.5; p += 0.1) table.push_back({pseudoPressure(p), viscosityCompressibility(p)});
    test::RealGasRadialFlow flow;
    flow.wellFlux = scale;
    flow.initialPseudoPressure = m0;
    flow.diffusivityConstant = units.diffusivity;
    flow.permeability = r.permeability;
    flow.porosity = r.porosity;
    flow.viscosityCompressibility = [&](double) { return r.viscosity * r.totalCompressibility; };
    const std::vector<double> frozen = test::realGasWellDrawdown(flow, times);
    flow.viscosityCompressibility = [&](double m) {
        const auto it = std::lower_bound(table.begin(), table.end(), std::make_pair(m, 0.0));
        if (it == table.begin()) return it->second;
        if (it == table.end()) return table.back().second;
        const auto& [m1, v1] = *(it - 1);
        const auto& [m2, v2] = *it;
        return v1 + (v2 - v1) * (m - m1) / (m2 - m1);
    };
    const std::vector<double> realGas = test::realGasWellDrawdown(flow, times);
    double worstFrozen = 0.0, worstRealGas = 0.0, worstRealGasAt = 0.0;
    long printed = -99;
    for (std::size_t j = 0; j < times.size(); ++j) {
        worstFrozen = std::max(worstFrozen, std::fabs(frozen[j] / linear[j] - 1.0));
        const double e = std::fabs(simulated[j] / realGas[j] - 1.0);
        if (e > worstRealGas) worstRealGas = e, worstRealGasAt = times[j];
        const long decade = std::lround(std::log10(times[j]));
        if (std::fabs(std::log10(times[j]) - decade) < 1e-6 && decade != printed && (printed = decade, true))
            std::printf("  %g h: run against μ c_t(p) %+.3f %%, the cylindrical source against it %+.3f %%\n", times[j],
                        100.0 * (simulated[j] / realGas[j] - 1.0), 100.0 * (linear[j] / realGas[j] - 1.0));
    }
    std::printf("[ gas well, 20 %% drawdown ] radial reference, frozen μ c_t against the cylindrical source: %.3f %%; "
                "the run against it with μ c_t(p): Δm %.3f %% at %.3g h, derivative %.3f %%\n",
                100.0 * worstFrozen, 100.0 * worstRealGas, worstRealGasAt, 100.0 * worstDerivativeAgainst(realGas));
    std::printf("[ gas well, 20 %% drawdown ] drop %.2f MPa; worst Δm %.3f %% at %.3g h, derivative %.3f %% (in the "
                "well's own pseudo-time: Δm %.2f %%)\n",
                largestDrop, 100.0 * worst, worstAt, 100.0 * worstDerivative, 100.0 * worstWell);
    EXPECT_GT(compared, 50);
    EXPECT_GT(largestDrop, 0.18 * p0);
    EXPECT_LT(largestDrop, 0.22 * p0);
    EXPECT_LT(worst, 0.003);
    EXPECT_LT(worstDerivative, 0.01);
    EXPECT_LT(worstFrozen, 0.001);
    EXPECT_LT(worstRealGas, 0.005);
    EXPECT_LT(worstDerivativeAgainst(realGas), 0.01);
}
