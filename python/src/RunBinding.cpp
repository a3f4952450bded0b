// A run as `welltest run` makes it: mesh the model, check the mesh against
// the library, simulate, check what the library left, and take the log-log
// data of every well and flow period, with the program's own functions. It
// writes nothing: the results come back as numpy arrays.
#include "Bindings.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>

#include <pybind11/stl.h>

#include "OffThread.h"
#include "analytical/engine/AnalyticalRun.h"
#include "model/ModelFile.h"
#include "output/LogLogData.h"
#include "output/Summary.h"
#include "run/ReportedResults.h"
#include "run/Simulation.h"

namespace welltest::python {

namespace {

// A block set of the run's own, so that runs in threads or processes go
// side by side instead of waiting for each other's shared blocks.
std::string privateBlockSet() {
    // The process id separates processes and the atomic count separates runs within one: process
    // 4321 gets py-4321-1, then py-4321-2, even when two threads ask at once.
    static std::atomic<long> runs{0};
    return "py-" + std::to_string(static_cast<long>(getpid())) + "-" + std::to_string(++runs);
}

// Filled by computeRun on the worker thread and read by runToPython once that thread has ended, so
// it needs no lock. Only analytic is set beforehand.
struct Run {
    bool analytic = false;  // answered by the analytical catalogue: no mesh
    nlohmann::ordered_json engine;
    app::MeshedModel meshed;
    app::SimulationResult result;
    std::vector<std::string> notes;  // for display as warnings
    app::ReportedResults reported;
    app::RunTimes times;
};

// std::atomic_ref needs a non-const int, hence the cast; the flag itself is a plain local of
// bindRun. Relaxed order is enough because no other data are read on the strength of the flag.
bool cancelled(const int& cancel) {
    return std::atomic_ref<int>(const_cast<int&>(cancel)).load(std::memory_order_relaxed) != 0;
}

// Runs without the GIL and must not touch Python. On cancellation it returns with run half filled,
// which is harmless to the caller because runOffThread then raises instead of returning.
void computeRun(const app::Model& model, app::SimulationSettings& settings, const int& cancel, Run& run) {
    const auto start = std::chrono::steady_clock::now();
    if (run.analytic) {
        const app::AnalyticalModel mapped = app::analyticalModel(model);
        run.notes = mapped.notes;
        run.result = app::analyticalSimulation(model, mapped);
        // Only this path fills engine; a numerical run hands runSummary a null JSON value.
        run.engine = {{"name", "analytic"},
                      {"model", mapped.description},
                      {"inversion", analytic::inversionName(mapped.wells[mapped.activeWell].inversion)},
                      {"notes", mapped.notes}};
        run.reported = app::reportedResults(model, run.result);
        for (const std::string& note : run.reported.notes) run.notes.push_back(note);
        run.times.simulation = run.result.seconds;
        run.times.total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The mesh and its time stay as constructed on this path, and cancel is not looked at.
        return;
    }
    run.meshed = app::meshModel(model);
    // Throws for a mesh the library cannot take, before any time is spent on simulating.
    app::checkMeshForLibrary(run.meshed.statistics);
    if (cancelled(cancel)) return;
    run.result = app::simulate(model, run.meshed, settings);
    // A cancelled simulation may have stopped partway, so its result must not reach the checks and
    // the reporting below.
    if (cancelled(cancel)) return;
    // The prefix tells these notes apart from those of reportedResults, which join the same list.
    for (const std::string& note : app::checkSimulation(run.result, run.meshed)) run.notes.push_back("library: " + note);

    run.reported = app::reportedResults(model, run.result);
    for (const std::string& note : run.reported.notes) run.notes.push_back(note);
    run.times.meshing = run.meshed.seconds;
    run.times.simulation = run.result.seconds;
    // Measured from the start of the function, so it also covers the checks and the reporting and
    // exceeds the sum of meshing and simulation.
    run.times.total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

py::dict reportToPython(const RunReport& r) {
    py::dict d;
    d["node_count"] = r.nodeCount;
    d["entry_count"] = r.entryCount;
    d["time_node_count"] = r.timeNodeCount;
    d["steps_computed"] = r.stepsComputed;
    d["failed_solves"] = r.failedSolves;
    d["solver"] = r.solverUsed == LinearSolver::cholesky ? "cholesky" : "exactLU";
    d["time_scheme"] = r.timeScheme == TimeScheme::bdf2 ? "bdf2" : "backwardEuler";
    d["time_steps"] = r.timeSteps == TimeSteps::adaptive ? "adaptive" : "schedule";
    d["rejected_steps"] = r.rejectedSteps;
    d["threads"] = r.threads;
    d["blas"] = r.blas;
    d["factorisations"] = r.factorisations;
    d["iterations"] = r.iterations;
    d["setup_seconds"] = r.setupSeconds;
    d["assembly_seconds"] = r.assemblySeconds;
    d["solve_seconds"] = r.solveSeconds;
    d["other_seconds"] = r.otherSeconds;
    return d;
}

// Builds Python objects, so it is called after the work is done, on the thread that holds the GIL.
py::dict runToPython(const app::Model& model, const Run& run, bool nodePressures, const std::string& blockSet) {
    const app::ReportedResults& reported = run.reported;
    const std::size_t n = reported.times.size();
    py::dict d;
    // Time and pressures as wells.csv holds them: one column per well.
    d["times"] = vectorArray(n, [&](std::size_t j) { return reported.times[j]; });
    // Pressures are stored well by well and turned here so that rows are times: 100 times and 2
    // wells give a 100 by 2 array.
    d["pressures"] = matrixArray(n, reported.pressures.size(),
                                 [&](std::size_t j, std::size_t w) { return reported.pressures[w][j]; });
    py::list logLog;
    for (const app::WellLogLog& set : reported.logLog) {
        py::dict periods;
        for (const auto& [number, points] : set.periods) periods[py::int_(number)] = logLogColumns(points);
        // An empty against becomes None, so Python can test for it directly; the periods are keyed
        // by their number, not by position.
        logLog.append(py::make_tuple(set.against.empty() ? py::object(py::none()) : py::str(set.against), periods));
    }
    d["loglog"] = logLog;
    // Refused because the lines below size the array by the mesh's nodes; pybind11 turns this
    // exception into a ValueError.
    if (nodePressures && run.analytic) throw std::invalid_argument("node_pressures: the analytical engine has no mesh");
    if (nodePressures) {
        const auto& slices = run.result.slices;
        const std::size_t nodes = run.meshed.data.nodes.size();
        // Each slice is checked before the array is filled, because the filling lambda indexes
        // without bounds checks. The at() here also proves the row numbers themselves.
        for (const std::size_t row : reported.rows)  // the run kept the fields of these
            if (slices.at(row).pressures.size() != nodes) throw std::runtime_error("a time slice does not match the mesh");
        d["node_pressures"] = matrixArray(reported.rows.size(), nodes, [&](std::size_t j, std::size_t k) {
            return slices[reported.rows[j]].pressures[k];
        });
    }
    d["mesh"] = meshToPython(run.meshed);
    d["notes"] = run.notes;
    d["library_lines"] = run.result.libraryLines;
    d["report"] = reportToPython(run.result.report);
    d["block_set"] = blockSet;
    // The key is set in both branches, so callers can read gas_properties without testing for it.
    if (model.fluid.gas) {
        py::dict gas;
        gas["viscosity"] = run.result.reservoir.viscosity;
        gas["volume_factor"] = run.result.reservoir.volumeFactor;
        gas["compressibility"] = run.result.reservoir.totalCompressibility;
        d["gas_properties"] = gas;
    } else {
        d["gas_properties"] = py::none();
    }
    // A null mesh pointer tells runSummary that there was no mesh, rather than passing it the
    // unfilled one.
    d["summary"] = app::runSummary(model, run.analytic ? nullptr : &run.meshed, run.result, run.reported, run.times, {},
                                   run.engine)
                       .dump();
    return d;
}

}  // namespace

void bindRun(py::module_& m) {
    m.def(
        "run",
        [](const app::Model& model, const py::object& progress, bool nodePressures, std::optional<std::string> blockSet,
           const std::string& engine) {
            app::SimulationSettings settings;
            // A name given by the caller is used as it stands, so two runs given the same one
            // share that block set.
            const std::string blocks = blockSet ? *blockSet : privateBlockSet();
            settings.blockSet = blocks;
            // The worker reaches cancel, counter, settings and run by pointer or reference. They
            // must be declared before runOffThread, which waits for the thread and so keeps them
            // alive long enough.
            int cancel = 0;
            settings.cancel = &cancel;
            StepCounter counter;
            settings.progressStep = &counter.step;
            settings.progressTimeNodeCount = &counter.timeNodeCount;
            // The pressure fields are requested only when node_pressures is, and runToPython
            // relies on the same flag when it reads them.
            settings.fields = nodePressures;
            Run run;
            // Must be set before the thread starts, since computeRun picks its path by it.
            run.analytic = engine == "analytic";
            runOffThread([&] { computeRun(model, settings, cancel, run); }, &cancel, &counter, progress);
            return runToPython(model, run, nodePressures, blocks);
        },
        py::arg("model"), py::arg("progress") = py::none(), py::arg("node_pressures") = false,
        py::arg("block_set") = py::none(), py::arg("engine") = "numerical");
}

}  // namespace welltest::python
