// The forward runs of a match: model documents that differ in their free
// parameters, simulated by the library side by side, each run with a
// private block set of its own ("match-<process>-<slot>"), so that runs
// never wait for each other or for other simulations on the machine.
//
// Side by side in processes: worker processes of the program
// (`welltest match-worker`, see ForwardWorkers.h), each keeping the meshes
// it has made. The default solve (CHOLMOD over OpenBLAS) does not go side
// by side in threads of one process: four runs in four threads take as
// long as the four one after the other, while four processes take a
// quarter of it. Without a worker program (a caller of its own that has
// none) the runs go in threads of this process, on meshes shared between
// them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <welltest/records.h>

#include "match/MeshCache.h"

namespace welltest::app {

struct ForwardOutcome {
    bool ok = false;
    std::vector<DataPoint> history;  // the well's pressure at every time node
    ReservoirParams reservoir;       // as the library left it (a gas run's own properties)
    // Why it failed. `refused` when the model itself was invalid (a fault
    // moved out of the reservoir): a point the fit should step away from,
    // not a failure of the match.
    std::string error;
    bool refused = false;
    bool meshed = false;             // the run had to mesh its geometry
    double seconds = 0.0;
};

// One run in this process: the model document parsed, its geometry built
// and meshed (or its mesh taken from `meshes`), simulated with the block
// set `blockSet`, the well's pressures checked. Never throws.
ForwardOutcome runForward(const nlohmann::json& model, int well, const std::string& blockSet, const int* cancel,
                          MeshCache& meshes);

// The same by the analytical catalogue: the model read as a catalogue case
// and answered at the library's time nodes. Never throws.
ForwardOutcome runAnalyticalForward(const nlohmann::json& model, int well);

class WorkerPool;

class ForwardRunner {
public:
    // `parallel` runs at a time (0: one per core); `cancel`, when set and
    // nonzero, stops runs under way and refuses new ones; `workerProgram`,
    // when not empty, the program whose `match-worker` command runs them
    // side by side in processes.
    // `meshCache`: meshes also kept on disk (mesh/MeshStore.h), by the
    // workers too.
    ForwardRunner(int parallel, const int* cancel, std::string workerProgram = {}, bool meshCache = false);
    ~ForwardRunner();

    // Runs the models (documents of model files), at most `parallel` at a
    // time; the outcomes in the order of the models, for well `well`.
    std::vector<ForwardOutcome> run(const std::vector<nlohmann::json>& models, int well);

    // Forward runs by the analytical catalogue instead of the library.
    void useAnalytic(bool analytic) { analytic_ = analytic; }

    int parallel() const { return parallel_; }
    int runs() const { return runs_; }
    int meshings() const { return inProcesses() ? meshings_ : meshes_.meshings(); }
    bool inProcesses() const { return !workerProgram_.empty() && parallel_ > 1; }
    bool cancelled() const;

private:
    int parallel_;
    const int* cancel_;
    std::string workerProgram_;
    bool meshCache_;
    MeshCache meshes_;
    std::unique_ptr<WorkerPool> workers_;
    int runs_ = 0;
    int meshings_ = 0;
    bool analytic_ = false;
};

// The number of runs side by side for a request of `parallel` (0: every core).
int parallelRunsFor(int parallel);

}  // namespace welltest::app
