// The forward runs of a match: model documents that differ in their free
// parameters, simulated by the library side by side in threads of this
// process. Each thread (slot) has a private block set of its own
// ("match-<process>-<slot>"), so runs never wait for each other or for
// other simulations on the machine; runs of one geometry share one mesh.
//
// Threads rather than child processes: a run in a thread reads the shared
// mesh instead of meshing again, hands its pressures back in memory instead
// of through files, and stops with the rest through one cancel flag.
#pragma once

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
    double seconds = 0.0;
};

class ForwardRunner {
public:
    // `parallel` runs at a time (0: one per core); `cancel`, when set and
    // nonzero, stops runs under way and refuses new ones.
    ForwardRunner(int parallel, const int* cancel);

    // Runs the models (documents of model files), at most `parallel` at a
    // time; the outcomes in the order of the models, for well `well`.
    std::vector<ForwardOutcome> run(const std::vector<nlohmann::json>& models, int well);

    int parallel() const { return parallel_; }
    int runs() const { return runs_; }
    int meshings() const { return meshes_.meshings(); }
    double meshingSeconds() const { return meshes_.meshingSeconds(); }
    bool cancelled() const;

private:
    ForwardOutcome runOne(const nlohmann::json& model, int well, int slot);

    int parallel_;
    const int* cancel_;
    MeshCache meshes_;
    int runs_ = 0;
};

// The number of runs side by side for a request of `parallel` (0: every core).
int parallelRunsFor(int parallel);

}  // namespace welltest::app
