// A fractured well of finite conductivity run through the program's road
// (model, geometry, mesh, library) against the analytical engine's solved
// fracture (Cinco-Ley, Samaniego & Dominguez), from the first reported time.
// The well sits on its fracture at the centre: a meshed wellbore circle
// there took the first r_w of each wing and its resistance to the whole
// flow, Δp 0.9 % low at F_CD = 2 and 0.5 % at F_CD = 10 at 0.01 h.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <future>
#include <vector>

#include <nlohmann/json.hpp>

#include "analytical/RateSuperposition.h"
#include "analytical/engine/ModelMapping.h"
#include "mesh/MeshedModel.h"
#include "model/ModelFile.h"
#include "run/Simulation.h"

using namespace welltest::app;
namespace analytic = welltest::analytic;
using nlohmann::json;

namespace {

constexpr double kPermeability = 20.0, kHalfLength = 50.0, kInitial = 30.0, kFirstTime = 0.01;

json fracturedWellModel(double conductivityRatio) {
    return {{"reservoir",
             {{"initialPressure", kInitial}, {"permeability", kPermeability}, {"thickness", 10}, {"viscosity", 1},
              {"volumeFactor", 1.2}, {"porosity", 0.15}, {"totalCompressibility", 0.001}}},
            {"wells",
             {{{"name", "F"},
               {"type", "fractured"},
               {"location", {0, 0}},
               {"radius", 0.1},
               {"fracture",
                {{"halfLength", kHalfLength}, {"azimuth", 90},
                 {"conductivity", conductivityRatio * kPermeability * kHalfLength}}},
               {"flowPeriods", {{{"duration", 20}, {"rate", 50}}}}}}},
            {"boundary",
             {{"shape", "polygon"},
              {"points", {{-3000, -3000}, {3000, -3000}, {3000, 3000}, {-3000, 3000}}},
              {"condition", "noFlow"}}},
            {"schedule", {{"firstTime", kFirstTime}}}};
}

struct Worst {
    double early = 0.0, later = 0.0, derivative = 0.0;
};

// The run's Δp and its centred dΔp/d ln t against the analytical engine's
// Δp and dΔp/d ln t.
Worst worstDifferences(double conductivityRatio) {
    const Model model = parseModel(fracturedWellModel(conductivityRatio).dump());
    const MeshedModel meshed = meshModel(model);
    checkMeshForLibrary(meshed.statistics);
    const SimulationResult run = simulate(model, meshed, SimulationSettings{});
    checkSimulation(run, meshed);
    std::vector<double> times, numerical;
    for (const welltest::DataPoint& p : run.records.wells[0].history)
        if (p.x >= kFirstTime * (1.0 - 1e-9)) {
            times.push_back(p.x);
            numerical.push_back(kInitial - p.y);
        }
    // 64 segments a wing: 0.01 % of Δp from the converged fracture (128 and
    // 256 extrapolated), the engine's default 32 up to 0.045 % (0.04 % more
    // here at F_CD = 10⁴). Every fourth time node (five a decade): the solved
    // fracture costs milliseconds a value.
    AnalyticalModel mapped = analyticalModel(model);
    analytic::DimensionalCase reference = mapped.wells[0];
    reference.dimensionless.fractureSegments = 64;
    const double rate = mapped.periods.front().rate;
    Worst w;
    for (std::size_t j = 0; j < times.size(); j += 4) {
        const double e = std::fabs(numerical[j] / (rate * analytic::unitDrawdown(reference, times[j])) - 1.0);
        double& window = times[j] < 10.0 * kFirstTime ? w.early : w.later;
        window = std::max(window, e);
        if (j == 0 || j + 1 == times.size()) continue;
        const double derivative = (numerical[j + 1] - numerical[j - 1]) / std::log(times[j + 1] / times[j - 1]);
        w.derivative = std::max(
            w.derivative, std::fabs(derivative / (rate * analytic::unitDrawdownDerivative(reference, times[j])) - 1.0));
    }
    return w;
}

}  // namespace

// 0.3 % of Δp from 0.01 h and 1 % of the derivative (F_CD = 2: 0.2 %,
// where the meshed wellbore left 0.9 %); the first decade
// of F_CD = 10⁴ within 0.5 % (0.4 %: its early linear flow on elements of
// x_f / 80, as before).
TEST(FractureAtTheWell, FiniteConductivityFollowsTheSolvedFractureFromTheFirstReportedTime) {
    const std::vector<double> ratios = {2.0, 10.0, 1e4};
    std::vector<std::future<Worst>> runs;
    for (double f : ratios) runs.push_back(std::async(std::launch::async, worstDifferences, f));
    for (std::size_t i = 0; i < ratios.size(); ++i) {
        const Worst w = runs[i].get();
        std::printf("[ F_CD = %g ] Δp %.2f %% (0.01-0.1 h), %.2f %% (0.1-20 h); derivative %.2f %%\n", ratios[i],
                    100 * w.early, 100 * w.later, 100 * w.derivative);
        EXPECT_LT(w.early, ratios[i] < 100.0 ? 0.003 : 0.005) << "F_CD = " << ratios[i];
        EXPECT_LT(w.later, 0.003) << "F_CD = " << ratios[i];
        EXPECT_LT(w.derivative, 0.01) << "F_CD = " << ratios[i];
    }
}
