#include "match/ForwardRuns.h"

#include "analytical/engine/AnalyticalRun.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "match/ForwardWorkers.h"
#include "model/ModelFile.h"
#include "run/ImpossibleResults.h"
#include "run/Simulation.h"

namespace welltest::app {

namespace {

// A null flag means that cancelling is not possible. The flag is a plain int that may change
// during a run, hence the atomic read; relaxed order is enough because no other data is read on
// the strength of it.
bool isSet(const int* flag) { return flag && std::atomic_ref<const int>(*flag).load(std::memory_order_relaxed) != 0; }

}  // namespace

int parallelRunsFor(int parallel) {
    if (parallel > 0) return parallel;
    // The standard lets this return 0 when the number of cores is unknown.
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? static_cast<int>(cores) : 1;
}

namespace {

// One forward run of either engine, `simulate` giving the model's results
// (or throwing): its outcome and wall time, a model error (a point outside
// the model's ranges) as a refusal.
template <class Simulate>
ForwardOutcome forwardOutcome(const nlohmann::json& document, int well, ForwardOutcome out, Simulate simulate) {
    const auto start = std::chrono::steady_clock::now();
    try {
        const Model model = parseModel(document.dump());
        const SimulationResult result = simulate(model, out);
        // A point of the parameters whose results cannot be right (a rate
        // the reservoir cannot deliver at that k, say) is one the model
        // refuses, like one outside its ranges: a trial there fails, a
        // Jacobian's step goes the other way.
        if (const std::vector<std::string> impossible = impossibleResults(model, result); !impossible.empty()) {
            out.error = "the results cannot be right: " + impossible.front();
            out.refused = true;
        } else {
            out.history = result.records.wells.at(static_cast<std::size_t>(well)).history;
            out.reservoir = result.reservoir;
            out.ok = true;
        }
    } catch (const ModelError& e) {
        out.error = e.what();
        out.refused = true;
    } catch (const std::exception& e) {
        out.error = e.what();
    }
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return out;
}

}  // namespace

ForwardOutcome runForward(const nlohmann::json& document, int well, const std::string& blockSet, const int* cancel,
                          MeshCache& meshes) {
    return forwardOutcome(document, well, ForwardOutcome{}, [&](const Model& model, ForwardOutcome& out) {
        const Geometry geometry = checkedGeometry(model);
        const int before = meshes.meshings();
        const std::shared_ptr<const MeshedModel> meshed = meshes.meshFor(model, geometry);
        out.meshed = meshes.meshings() > before;
        if (isSet(cancel)) throw std::runtime_error("cancelled");
        SimulationSettings settings;
        settings.blockSet = blockSet;
        settings.cancel = cancel;
        // One step per time node: adaptive steps are chosen by thresholds,
        // and a Jacobian's step of 10⁻³ in a parameter can move one of
        // several hundred choices to the next rung, a change of the order of
        // the time error (10⁻⁵ to 10⁻⁴ of Δp) against the step's 10⁻³; on the
        // schedule the pressures are smooth in the parameters.
        settings.timeSteps = TimeSteps::schedule;
        SimulationResult result = simulate(model, recordsOnMesh(geometry, *meshed), meshed->mesh, settings, meshed->faultPairs);
        if (result.report.cancelled || isSet(cancel)) throw std::runtime_error("cancelled");
        checkSimulation(result, *meshed);
        return result;
    });
}

ForwardOutcome runAnalyticalForward(const nlohmann::json& document, int well) {
    return forwardOutcome(document, well, ForwardOutcome{}, [](const Model& model, ForwardOutcome&) {
        return analyticalSimulation(model, analyticalModel(model));
    });
}

ForwardRunner::ForwardRunner(int parallel, const int* cancel, std::string workerProgram, bool meshCache)
    // A Jacobian's runs meet at most two geometries per changed parameter
    // (the base and its step); a few more keep the last trial's.
    : parallel_(parallelRunsFor(parallel)),
      cancel_(cancel),
      workerProgram_(std::move(workerProgram)),
      meshCache_(meshCache),
      meshes_(8, meshCache ? userMeshStore() : std::nullopt) {}

ForwardRunner::~ForwardRunner() = default;

bool ForwardRunner::cancelled() const { return isSet(cancel_); }

std::vector<ForwardOutcome> ForwardRunner::run(const std::vector<nlohmann::json>& models, int well) {
    std::vector<ForwardOutcome> outcomes(models.size());
    if (models.empty()) return outcomes;
    const std::string prefix = "match-" + std::to_string(static_cast<long>(getpid())) + "-";
    if (analytic_) {
        std::atomic<std::size_t> next{0};
        const auto work = [&] {
            for (std::size_t i; (i = next.fetch_add(1)) < models.size();) outcomes[i] = runAnalyticalForward(models[i], well);
        };
        const int threads = std::min<int>(parallel_, static_cast<int>(models.size()));
        if (threads == 1) {
            work();
        } else {
            std::vector<std::jthread> pool;
            for (int s = 0; s < threads; ++s) pool.emplace_back(work);
        }
    } else if (inProcesses()) {
        if (!workers_) workers_ = std::make_unique<WorkerPool>(workerProgram_, parallel_, prefix + "w", meshCache_);
        outcomes = workers_->run(models, well, cancel_);
    } else {
        std::atomic<std::size_t> next{0};
        const auto work = [&](int slot) {
            for (std::size_t i; (i = next.fetch_add(1)) < models.size();)
                outcomes[i] = runForward(models[i], well, prefix + std::to_string(slot), cancel_, meshes_);
        };
        const int threads = std::min<int>(parallel_, static_cast<int>(models.size()));
        if (threads == 1) {
            work(0);
        } else {
            std::vector<std::jthread> pool;
            for (int s = 0; s < threads; ++s) pool.emplace_back(work, s);
        }  // the threads join here
    }
    runs_ += static_cast<int>(models.size());
    for (const ForwardOutcome& o : outcomes) meshings_ += o.meshed;  // the workers' meshes
    return outcomes;
}

}  // namespace welltest::app
