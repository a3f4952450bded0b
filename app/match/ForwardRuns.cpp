#include "match/ForwardRuns.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "model/ModelFile.h"
#include "run/Simulation.h"

namespace welltest::app {

int parallelRunsFor(int parallel) {
    if (parallel > 0) return parallel;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? static_cast<int>(cores) : 1;
}

ForwardRunner::ForwardRunner(int parallel, const int* cancel)
    // A Jacobian's runs meet at most two geometries per changed parameter
    // (the base and its step); a few more keep the last trial's.
    : parallel_(parallelRunsFor(parallel)), cancel_(cancel), meshes_(8) {}

bool ForwardRunner::cancelled() const {
    return cancel_ && std::atomic_ref<const int>(*cancel_).load(std::memory_order_relaxed) != 0;
}

ForwardOutcome ForwardRunner::runOne(const nlohmann::json& document, int well, int slot) {
    ForwardOutcome out;
    const auto start = std::chrono::steady_clock::now();
    try {
        const Model model = parseModel(document.dump());
        const Geometry geometry = buildGeometry(model);
        const std::shared_ptr<const MeshedModel> meshed = meshes_.meshFor(model, geometry);
        if (cancelled()) throw std::runtime_error("cancelled");
        SimulationSettings settings;
        settings.blockSet = "match-" + std::to_string(static_cast<long>(getpid())) + "-" + std::to_string(slot);
        settings.cancel = cancel_;
        const SimulationResult result = simulate(model, recordsOnMesh(geometry, *meshed), meshed->mesh, settings);
        if (result.report.cancelled || cancelled()) throw std::runtime_error("cancelled");
        checkSimulation(result, *meshed);
        out.history = result.records.wells.at(static_cast<std::size_t>(well)).history;
        out.reservoir = result.reservoir;
        out.ok = true;
    } catch (const ModelError& e) {
        out.error = e.what();
        out.refused = true;
    } catch (const std::exception& e) {
        out.error = e.what();
    }
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return out;
}

std::vector<ForwardOutcome> ForwardRunner::run(const std::vector<nlohmann::json>& models, int well) {
    std::vector<ForwardOutcome> outcomes(models.size());
    if (models.empty()) return outcomes;
    std::atomic<std::size_t> next{0};
    const auto work = [&](int slot) {
        for (std::size_t i; (i = next.fetch_add(1)) < models.size();) outcomes[i] = runOne(models[i], well, slot);
    };
    const int threads = std::min<int>(parallel_, static_cast<int>(models.size()));
    if (threads == 1) {
        work(0);
    } else {
        std::vector<std::jthread> pool;
        for (int s = 0; s < threads; ++s) pool.emplace_back(work, s);
    }  // the threads join here
    runs_ += static_cast<int>(models.size());
    return outcomes;
}

}  // namespace welltest::app
