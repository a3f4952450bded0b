#include "analytical/engine/AnalyticalRun.h"

#include <chrono>
#include <cmath>

#include "model/TimeNodes.h"

namespace welltest::app {

std::vector<double> analyticalDrawdowns(const AnalyticalModel& mapped, std::size_t well, const std::vector<double>& times) {
    if (mapped.nonDarcy.scale > 0.0) {
        // The storage is in the sand-face balance: every case without it,
        // the active well first.
        std::vector<analytic::DimensionalCase> cases{mapped.wells[mapped.activeWell]};
        if (well != mapped.activeWell) cases.push_back(mapped.wells[well]);
        for (analytic::DimensionalCase& c : cases) c.dimensionless.storage = 0.0;
        return analytic::nonDarcyDrawdowns(cases, mapped.periods, mapped.nonDarcy, times).back();
    }
    const analytic::DimensionalCase& c = mapped.wells[well];
    // A changing storage's p_wD is linear in C_φD, which is on each step's
    // own |Δq|: the step's response is Δq u₀ + sign(Δq) C_φ u_φ, as the
    // simulator's redistribution pressure Σ sign(Δq_k) C_φ g(t − T_k).
    const double storageStep = mapped.storageChangeStep;
    const auto unit = [&c, storageStep](double dt, double change) {
        if (storageStep <= 0.0 || std::fabs(change) == storageStep) return analytic::unitDrawdown(c, dt);
        analytic::DimensionalCase own = c;
        own.dimensionless.changingStorage.pressure *= storageStep / std::fabs(change);
        return analytic::unitDrawdown(own, dt);
    };
    std::vector<double> out;
    out.reserve(times.size());
    for (double t : times) out.push_back(t <= 0.0 ? 0.0 : analytic::superposeBySteps(mapped.periods, t, unit));
    return out;
}

SimulationResult analyticalSimulation(const Model& model, const AnalyticalModel& mapped) {
    const auto start = std::chrono::steady_clock::now();
    SimulationResult out;
    out.reservoir = reservoirParams(model);
    const std::vector<double> times = plannedTimeNodes(model);
    out.timeNodeCount = static_cast<int>(times.size()) - 1;
    out.records.wells.resize(model.wells.size());
    for (std::size_t i = 0; i < model.wells.size(); ++i) {
        WellRecord& rec = out.records.wells[i];
        const Well& w = model.wells[i];
        rec.skin = w.skin;
        rec.storageCoefficient = w.storage;
        const std::vector<double> drawdown = analyticalDrawdowns(mapped, i, times);
        rec.history.reserve(times.size());
        for (std::size_t j = 0; j < times.size(); ++j) {
            DataPoint p;
            p.x = times[j];
            p.y = model.reservoir.initialPressure - drawdown[j];
            rec.history.push_back(p);
        }
    }
    // The time nodes as slices without a field, for the summary's schedule.
    out.slices.resize(std::min<std::size_t>(times.size(), 2));
    for (std::size_t j = 0; j < out.slices.size(); ++j) out.slices[j].time = times[j];
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return out;
}

}  // namespace welltest::app
