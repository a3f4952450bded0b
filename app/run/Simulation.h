// One run of the library's solver entry on a meshed model.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <welltest/options.h>
#include <welltest/records.h>

#include "mesh/MeshedModel.h"
#include "model/Model.h"

namespace welltest::app {

struct SimulationResult {
    SolverRecords records;           // as the library left them: nodes tagged, histories filled
    ReservoirParams reservoir;       // after the call (a gas run writes its gas properties here)
    // Every time node's time; the pressure of every node only where
    // SimulationSettings::fields asked for it (empty pressures elsewhere).
    std::vector<TimeSlice> slices;
    int timeNodeCount = 0;
    std::vector<std::string> libraryLines;  // what the library wrote, banner included (UTF-8)
    RunReport report;                // the library's account of the run
    double seconds = 0.0;
    // Impossible results kept at the user's request (impossibleResults),
    // reported in the summary.
    std::vector<std::string> impossible;
};

// How the program has the library run a model.
struct SimulationSettings {
    LinearSolver solver = LinearSolver::cholesky;  // the program's default: the fast solve
    std::optional<TimeScheme> timeScheme;  // none: the model's schedule.timeScheme
    std::optional<TimeSteps> timeSteps;    // none: the model's schedule.timeSteps
    int threads = 1;
    std::string blockSet;             // empty: the documented block names (or see privateBlocksAsked)
    double lockTimeoutSeconds = -1.0; // negative: wait as long as it takes
    const int* cancel = nullptr;      // nonzero stops the run (a signal handler may set it)
    bool progress = false;            // a progress bar on standard error
    // Where the library writes the step it computes (from 1) and the number
    // of time nodes, for a caller that watches them from another thread
    // (through std::atomic_ref); null: the run keeps its own.
    int* progressStep = nullptr;
    int* progressTimeNodeCount = nullptr;
    // Called with each of the library's lines as it is written (UTF-8), on
    // the thread of the run; the lines are kept in libraryLines as well.
    std::function<void(const std::string&)> onLine;
    // Keep the pressure field of every reported time node (time 0, and the
    // nodes from the first reported time on: ReportedResults::rows), for
    // the VTK field and Python's node pressures. Otherwise only the wells'
    // histories are kept, and the run's memory is linear in the nodes.
    bool fields = false;
    // Otherwise, the fields of these time nodes (h) alone (`--field-png`):
    // the run holds only them.
    std::vector<double> fieldTimes;
};

ReservoirParams reservoirParams(const Model& model);

// Runs the liquid or the gas entry with the settings. The library's lines
// are collected into libraryLines, never written to standard output, so
// runs in several threads keep them apart.
// The length a model's λ refers to: the radius of its first vertical or
// fractured well (0.1 m when it has none).
double lambdaRadius(const Model& model);

// WELLTEST_PRIVATE_BLOCKS=1 in the environment: every simulation of this
// process left without a block set gets one of its own (run-<pid>, or
// run-<pid>-<n> after the first), as --private-blocks asks of a run. For a
// machine that runs many simulations side by side (a test suite, a farm),
// where the documented names would queue them all on one lock.
bool privateBlocksAsked();

SimulationResult simulate(const Model& model, const MeshedModel& meshed, const SimulationSettings& settings);

// The same with records of the run's own on a mesh that other runs may be
// reading at the same time (the library only reads the mesh): a model of
// the mesh's geometry with other properties (see recordsOnMesh). faultPairs:
// the mesh's split fault nodes (MeshedModel::faultPairs), whose leaky faults
// take their conductance from this model.
SimulationResult simulate(const Model& model, const SolverRecords& records, const meshing::NetgenMesh& mesh,
                          const SimulationSettings& settings, const std::vector<FaultPair>& faultPairs = {});

// Whether a library line is about the run lock (a wait for another
// simulation, a lock of another user's), shown while the run waits.
bool isRunLockLine(const std::string& line);

// Throws std::runtime_error (ModelError where a field is to blame) when the
// library reported a problem or left results that do not fit the model: a
// schedule it refused, too many neighbours, production nodes other than
// expected, missing pressures (impossibleResults judges the values
// themselves). Returns the library's lines
// that are neither its banner, nor about the run lock, nor a problem, for
// display as warnings.
std::vector<std::string> checkSimulation(const SimulationResult& result, const MeshedModel& meshed);

}  // namespace welltest::app
