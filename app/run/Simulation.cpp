/*
 * Runs a model through the library's liquid or gas solver and checks what comes back. simulate
 * copies the records into its result, fills the solver options from the model and the settings,
 * and makes one library call that writes node tags, histories and time slices into that same
 * result. During the call the library's text passes through LineCollector to the result and to the
 * caller's onLine. checkSimulation is a separate step for the caller to take afterwards; it turns
 * known messages and wrong counts into exceptions. The options hold raw pointers to locals of
 * simulate, so these must live until the call returns.
 */
#include "run/Simulation.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <stdexcept>

#include <welltest/welltest.h>

#include "model/ModelFile.h"
#include "model/TimeNodes.h"
#include "run/ProgressBar.h"
#include "run/StdoutCapture.h"  // libraryLines

namespace welltest::app {

// The values are copied without conversion. The copy matters for a gas run, where the solver
// writes into these parameters and the model must stay as it was.
ReservoirParams reservoirParams(const Model& model) {
    const Reservoir& r = model.reservoir;
    ReservoirParams p;
    p.initialPressure = r.initialPressure;
    p.permeability = r.permeability;
    p.thickness = r.thickness;
    p.viscosity = r.viscosity;
    p.volumeFactor = r.volumeFactor;
    p.porosity = r.porosity;
    p.totalCompressibility = r.totalCompressibility;
    p.anisotropyRatio = r.anisotropyRatio;
    return p;
}

namespace {

// run-<pid> for the first, run-<pid>-<n> after it (runs in threads).
std::string ownBlockSet() {
    // The counter is shared by the threads of the process, and fetch_add hands each caller a
    // different number. In process 4321 the names are run-4321, run-4321-1, run-4321-2.
    static std::atomic<int> made{0};
    const int n = made.fetch_add(1);
    const std::string pid = std::to_string(static_cast<long>(getpid()));
    return n == 0 ? "run-" + pid : "run-" + pid + "-" + std::to_string(n);
}

// Adapts the library's plain function pointer and context to a result and a std::function. It owns
// neither, so both must outlive the solver call.
struct LineCollector {
    SimulationResult* result;
    const std::function<void(const std::string&)>* onLine;

    static void sink(void* context, const char* text, std::size_t length) {
        auto* self = static_cast<LineCollector*>(context);
        // One call may bring several lines, and the length is used instead of relying on a
        // terminating zero.
        for (std::string& line : libraryLines(std::string(text, length))) {
            // onLine may be unset. It is called before the line is moved into the result, since
            // the move would leave it nothing to show.
            if (*self->onLine) (*self->onLine)(line);
            self->result->libraryLines.push_back(std::move(line));
        }
    }
};

}  // namespace

double lambdaRadius(const Model& model) {
    // A multi-fractured well is passed over even when it comes first, so the order of the wells
    // decides the radius just among the others.
    for (const Well& w : model.wells)
        if (w.kind != WellKind::multiFractured) return w.radius;
    return 0.1;
}

bool privateBlocksAsked() {
    const char* asked = std::getenv("WELLTEST_PRIVATE_BLOCKS");
    // Just the exact text 1 counts: "true" or "01" leave the block names alone. The null test must
    // come first, as a std::string cannot be made from a null pointer.
    return asked && std::string(asked) == "1";
}

SimulationResult simulate(const Model& model, const MeshedModel& meshed, const SimulationSettings& settings) {
    return simulate(model, meshed.geometry.records, meshed.mesh, settings, meshed.faultPairs);
}

SimulationResult simulate(const Model& model, const SolverRecords& records, const meshing::NetgenMesh& mesh,
                          const SimulationSettings& settings, const std::vector<FaultPair>& faultPairs) {
    SimulationResult out;
    // A copy, because the solver tags nodes and fills histories in the records; the caller's
    // records stay untouched and can serve another run.
    out.records = records;
    out.reservoir = reservoirParams(model);
    int ownStep = 0, ownTimeNodeCount = 0;
    // Both counters are references to the caller's variables or to the locals, so the progress
    // bar, the library and the final read below share the same two integers.
    int& progressStep = settings.progressStep ? *settings.progressStep : ownStep;
    int& timeNodeCount = settings.progressTimeNodeCount ? *settings.progressTimeNodeCount : ownTimeNodeCount;

    LineCollector collector{&out, &settings.onLine};
    SolverOptions options;
    options.solver = settings.solver;
    options.timeScheme = settings.timeScheme.value_or(model.schedule.timeScheme);
    // Steps chosen by their error estimate BDF2's; with backward Euler or a
    // rate-dependent skin (its drop kept per time node) the run takes the
    // schedule's steps.
    const bool rateDependent = std::any_of(model.wells.begin(), model.wells.end(),
                                           [](const Well& w) { return w.nonDarcySkin > 0.0; });
    // One well with a positive nonDarcySkin is enough to put the whole run on the schedule's
    // steps, even when the settings ask for others.
    options.timeSteps = options.timeScheme == TimeScheme::bdf2 && !rateDependent
                            ? settings.timeSteps.value_or(model.schedule.timeSteps)
                            : TimeSteps::schedule;
    options.stepTolerance = model.schedule.stepTolerance;
    options.unitConstants = model.schedule.unitConstants;
    options.nearWellElements = model.mesh.nearWellElements;
    options.threads = settings.threads;
    // The name needs a variable of its own because options.blockSet keeps just a pointer to its
    // characters. A set named in the settings wins, then the process's own one, and null is passed
    // when there is neither.
    const std::string ownSet = settings.blockSet.empty() && privateBlocksAsked() ? ownBlockSet() : std::string();
    options.blockSet = !settings.blockSet.empty() ? settings.blockSet.c_str() : ownSet.empty() ? nullptr : ownSet.c_str();
    options.lockTimeoutSeconds = settings.lockTimeoutSeconds;
    options.cancel = settings.cancel;
    options.lineSink = &LineCollector::sink;
    options.lineSinkContext = &collector;
    options.report = &out.report;
    // The program takes meshes past the plain entries' 59999 nodes.
    options.meshCapacity = MeshCapacity::large;
    // The rows ReportedResults reports: time 0 and t ≥ fromTime (1 − 1e-9).
    options.fieldTimes = settings.fields ? FieldTimes::fromTime : FieldTimes::none;
    // The small margin keeps a node that rounding has put just below the limit: for a first
    // reported time of 0.01 h the bound is 0.00999999999 h.
    options.fieldsFromTime = reportedFirstTime(model) * (1.0 - 1e-9);
    // A request for all fields overrides the list. The list is borrowed from the settings, not
    // copied.
    if (!settings.fields && !settings.fieldTimes.empty()) {
        options.fieldTimes = FieldTimes::listed;
        options.fieldTimeList = settings.fieldTimes.data();
        options.fieldTimeCount = static_cast<int>(settings.fieldTimes.size());
    }
    // λ refers to the radius of the first vertical or fractured well.
    options.doublePorosity.subdomains = records.doublePorosity.empty() ? nullptr : records.doublePorosity.data();
    options.doublePorosity.count = static_cast<int>(records.doublePorosity.size());
    options.doublePorosity.lambdaRadius = lambdaRadius(model);
    // One entry per well in model order, including wells without the effect, so that an index
    // means the same well throughout. The vector must not grow once its data pointer is in the
    // options; the same goes for nonDarcy below.
    std::vector<ChangingStorage> changingStorage;
    for (const Well& w : model.wells) changingStorage.push_back(w.changingStorage);
    options.changingStorage.wells = changingStorage.data();
    options.changingStorage.count = static_cast<int>(changingStorage.size());
    std::vector<RateDependentSkin> nonDarcy;
    for (const Well& w : model.wells) nonDarcy.push_back({w.nonDarcySkin});
    options.rateDependentSkin.wells = nonDarcy.data();
    options.rateDependentSkin.count = static_cast<int>(nonDarcy.size());
    const FaultCouplings couplings = faultCouplings(model, faultPairs);
    options.faultCouplings = couplings.settings();

    const double firstTime = libraryFirstTime(model);
    const auto start = std::chrono::steady_clock::now();
    {
        // The bar watches the two counters while the library changes them. The block ends the bar
        // before the run time is taken.
        ProgressBar bar(&progressStep, &timeNodeCount, settings.progress);
        SolverRecords& r = out.records;
        if (model.fluid.gas) {
            singlePhaseGasSolverNgmeshWithOptions(&options, &model.fluid.composition, model.fluid.temperatureC,
                                                  model.schedule.stepsPerDecade, 0, firstTime,
                                                  &out.reservoir, mesh.get(), &r.wells, &r.zones,
                                                  &r.barriers, &r.segments, &r.boundary, &out.slices,
                                                  &progressStep, &timeNodeCount);
        } else {
            singlePhaseSolverNgmeshWithOptions(&options, model.schedule.stepsPerDecade, 0, firstTime,
                                               &out.reservoir, mesh.get(), &r.wells, &r.zones, &r.barriers,
                                               &r.segments, &r.boundary, &out.slices, &progressStep,
                                               &timeNodeCount);
        }
    }
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    out.timeNodeCount = timeNodeCount;
    return out;
}

// Recognised by fragments of the library's wording, so a change in that wording would let these
// lines through checkSimulation as warnings.
bool isRunLockLine(const std::string& line) {
    return line.find("waiting for it to finish") != std::string::npos ||
           line.find("belongs to another user") != std::string::npos;
}

std::vector<std::string> checkSimulation(const SimulationResult& result, const MeshedModel& meshed) {
    std::vector<std::string> notes;
    // Messages are examined before the counts, because an error that names the setting to change
    // helps the user more than a missing time slice.
    for (const std::string& line : result.libraryLines) {
        if (line == "singlePhaseSolverNgMesh" || isRunLockLine(line)) continue;
        // The Chinese word means "nodes". Both fragments are required, so a line that merely
        // contains the number is not taken for a refused schedule. The match works on UTF-8, which
        // libraryLines has already produced.
        if (line.find("1000") != std::string::npos && line.find("节点") != std::string::npos)
            throw ModelError("schedule", "the time schedule needs more than 1000 time nodes (library: \"" + line +
                                             "\"); lower schedule.stepsPerDecade or raise schedule.firstTime");
        if (line.find("相邻节点") != std::string::npos)
            throw ModelError("mesh", "a mesh node has more neighbours than the library can hold (library: \"" + line +
                                         "\"); lower mesh.grading");
        notes.push_back(line);
    }
    const int n = result.timeNodeCount;
    // Time 0 is itself a time node, so a single node means that no step was made.
    if (n < 2) throw std::runtime_error("the library computed no time step (" + std::to_string(n) + " time nodes)");
    if (static_cast<int>(result.slices.size()) != n)
        throw std::runtime_error("the library returned " + std::to_string(result.slices.size()) + " time slices for " +
                                 std::to_string(n) + " time nodes");
    for (std::size_t i = 0; i < result.records.wells.size(); ++i) {
        const WellRecord& w = result.records.wells[i];
        // The mesh statistics are looked up by the same index, so they must list the wells in the
        // order of the records.
        const WellTagging& expected = meshed.statistics.wells[i];
        const std::string path = "wells[" + std::to_string(i) + "]";
        if (static_cast<int>(w.nodes.size()) != expected.productionNodes)
            throw ModelError(path, "the library tagged " + std::to_string(w.nodes.size()) + " production nodes, " +
                                       std::to_string(expected.productionNodes) + " were expected");
        if (static_cast<int>(w.history.size()) != n)
            throw std::runtime_error("the library returned " + std::to_string(w.history.size()) + " pressures for well " +
                                     expected.name + " over " + std::to_string(n) + " time nodes");
    }
    return notes;
}

}  // namespace welltest::app
