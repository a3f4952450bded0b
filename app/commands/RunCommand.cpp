#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <stdexcept>

#include "analytical/engine/AnalyticalRun.h"
#include "commands/Commands.h"
#include "report/ReportPage.h"
#include "commands/MeshReport.h"
#include "mesh/MeshStore.h"
#include "mesh/MeshedModel.h"
#include "model/ModelFile.h"
#include "output/NumberText.h"
#include "output/ProgramVersion.h"
#include "output/OutputFolder.h"
#include "run/ImpossibleResults.h"
#include "run/Interrupt.h"
#include "run/ReportedResults.h"
#include "run/RunOutputs.h"
#include "run/Simulation.h"

namespace welltest::app {

namespace {

// Up to this many nodes the mesh pictures are drawn beside the simulation.
// Drawing the 958 000 triangles of a 480 000-node mesh holds 161 MiB
// (edges, polylines, PLplot's buffers), which on top of the simulation's
// peak took that run over 2 GB; below 200 000 nodes either peak is small.
constexpr int kMeshPicturesBesideSimulationNodes = 200000;

double since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

std::string formatSeconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", s);
    return text;
}

// A measured duration as a reader wants it: two figures below 10 s (a run of
// 0.46 s is not "0 s"), whole seconds above.
std::string durationText(double s) {
    char text[32];
    std::snprintf(text, sizeof text, s < 1.0 ? "%.2f" : s < 10.0 ? "%.1f" : "%.0f", s);
    return text;
}

// The time nodes as wells.csv and summary.json count them, and the ones the
// engine computed besides (a decade before the first reported time, so that
// the start of the time stepping is gone by then).
std::string timeNodesText(const Model& model, const SimulationResult& result) {
    const std::size_t reported = reportedTimeNodeCount(model, result);
    std::string text = std::to_string(reported) + " time nodes";
    if (static_cast<std::size_t>(result.timeNodeCount) > reported)
        text += " written (" + std::to_string(result.timeNodeCount) + " computed)";
    return text;
}

// The model answered by the analytical catalogue: the same outputs as a
// library run, less the mesh and its pictures.
int runAnalytical(const RunOptions& options, const Console& console, const Model& model,
                  std::chrono::steady_clock::time_point start) {
    const AnalyticalModel mapped = analyticalModel(model);
    OutputFolder folder(options.outputDir.empty() ? defaultOutputDir(options.modelFile, "") : options.outputDir);
    for (const std::string& note : mapped.notes) console.warning(note);
    SimulationResult result = analyticalSimulation(model, mapped);
    throwIfInterrupted();
    const std::vector<std::string> impossible = impossibleResults(model, result);
    if (!impossible.empty() && !options.keepImpossible) {
        std::string text = "the results cannot be right, so nothing was written (--keep-impossible writes them anyway):";
        for (const std::string& line : impossible) text += "\n  " + line;
        throw std::runtime_error(text);
    }
    result.impossible = impossible;
    const analytic::Inversion inversion = mapped.wells[mapped.activeWell].inversion;
    console.note("analytical engine: " + mapped.description + "; " + analytic::inversionName(inversion) +
                 " inversion, " + timeNodesText(model, result) + " in " + durationText(result.seconds) + " s");
    RunTimes times;
    times.simulation = result.seconds;
    OutputChoices choices;
    choices.plots = options.plots;
    choices.engine = {{"name", "analytic"},
                      {"model", mapped.description},
                      {"inversion", analytic::inversionName(inversion)},
                      {"notes", mapped.notes}};
    if (options.vtkField) console.warning("--vtk: the analytical engine has no mesh, so no field was written");
    if (!options.fieldPngTimes.empty())
        console.warning("--field-png: the analytical engine has no mesh, so no field picture was drawn");
    writeRunOutputs(folder, model, nullptr, result, choices, times, start,
                    [&console](const std::string& text) { console.note(text); });
    throwIfInterrupted();
    if (options.report) writeReport(folder.file("").parent_path(), std::string("welltest ") + programVersion(), folder.target());
    folder.commit();
    char line[256];
    std::snprintf(line, sizeof line, "wrote %s in %.2f s", folder.target().c_str(), since(start));
    console.result(finalPressuresText(model, result) + line);
    return 0;
}

}  // namespace

int runCommand(const RunOptions& options, const Console& console) {
    const auto start = std::chrono::steady_clock::now();
    const Model model = readModelFile(options.modelFile);
    if (options.engine == "analytic") return runAnalytical(options, console, model, start);
    // Times refused before anything is meshed or run.
    const std::vector<FieldTime> fieldPictures = fieldTimes(model, options.fieldPngTimes);
    for (const FieldTime& t : fieldPictures)
        console.note("--field-png " + shortest(t.asked) + " h: the pressure field of the nearest time node, " +
                     fieldTimeText(t.node) + " h, in " + fieldStem(t.asked) + ".png");
    OutputFolder folder(options.outputDir.empty() ? defaultOutputDir(options.modelFile, "") : options.outputDir);

    throwIfInterrupted();
    const std::optional<MeshStore> store = userMeshStore();
    MeshedModel meshed = meshModel(model, store ? &*store : nullptr);
    for (const std::string& note : meshed.notes) console.warning(note);
    checkMeshForLibrary(meshed.statistics);
    console.note("mesh: " + std::to_string(meshed.statistics.nodes) + " nodes, " +
                 std::to_string(meshed.statistics.elements) + " elements");
    console.detail(meshReportText(model, meshed));

    throwIfInterrupted();

    // The mesh pictures need nothing but the mesh: drawn in a thread of
    // their own while the simulation runs (both only read the mesh). A
    // simulation that fails waits for them, and the folder is discarded.
    // Those of a large mesh are drawn after it (by writeRunOutputs), once
    // the factor's memory is free again: the run's peak is then the larger
    // of the two, not their sum (docs/large-models.md).
    std::future<std::vector<std::string>> meshPictures;
    if (options.plots && meshed.statistics.nodes <= kMeshPicturesBesideSimulationNodes)
        meshPictures = std::async(std::launch::async, [&] { return writeMeshPictures(folder, model, meshed); });

    SimulationSettings settings;
    settings.progress = !console.quiet() && isatty(STDERR_FILENO);
    settings.lockTimeoutSeconds = options.lockTimeoutSeconds;
    settings.solver = options.solver;
    settings.cancel = interruptFlag();
    settings.fields = options.vtkField;  // only the VTK output reads every field
    for (const FieldTime& t : fieldPictures) settings.fieldTimes.push_back(t.node);
    if (!options.timeScheme.empty()) settings.timeScheme = parseTimeScheme(options.timeScheme);
    if (!options.timeSteps.empty()) settings.timeSteps = parseTimeSteps(options.timeSteps);
    // WELLTEST_PRIVATE_BLOCKS=1 gives the run the same set (Simulation.h).
    if (options.privateBlocks) settings.blockSet = "run-" + std::to_string(static_cast<long>(getpid()));
    // The library says at once when it waits for another simulation to free
    // the shared blocks: show that while it waits, not afterwards.
    settings.onLine = [&console](const std::string& line) {
        if (isRunLockLine(line)) console.note("library: " + line);
    };
    SimulationResult result = simulate(model, meshed, settings);
    throwIfInterrupted();
    for (const std::string& line : result.libraryLines) console.detail("library: " + line);
    if (result.report.lockTimedOut)
        throw std::runtime_error("another simulation kept the shared-memory blocks for more than " +
                                 formatSeconds(options.lockTimeoutSeconds) + " s; try again later or raise --lock-timeout");
    for (const std::string& note : checkSimulation(result, meshed)) console.warning("library: " + note);
    const std::vector<std::string> impossible = impossibleResults(model, result);
    if (!impossible.empty() && !options.keepImpossible) {
        std::string text = "the results cannot be right, so nothing was written (--keep-impossible writes them anyway):";
        for (const std::string& line : impossible) text += "\n  " + line;
        throw std::runtime_error(text);
    }
    for (const std::string& line : impossible) console.warning("kept although it cannot be right: " + line);
    result.impossible = impossible;
    console.note("simulation: " + timeNodesText(model, result) + " in " + durationText(result.seconds) + " s");

    RunTimes times;
    times.meshing = meshed.seconds;
    times.simulation = result.seconds;
    OutputChoices choices;
    choices.vtkField = options.vtkField;
    choices.fieldPictures = fieldPictures;
    choices.plots = options.plots;
    if (meshPictures.valid()) choices.meshPictures = [&meshPictures] { return meshPictures.get(); };
    writeRunOutputs(folder, model, meshed, result, choices, times, start,
                    [&console](const std::string& text) { console.note(text); });
    throwIfInterrupted();
    if (options.report) writeReport(folder.file("").parent_path(), std::string("welltest ") + programVersion(), folder.target());
    folder.commit();

    char line[256];
    std::snprintf(line, sizeof line, "wrote %s in %.1f s", folder.target().c_str(), since(start));
    console.result(finalPressuresText(model, result) + line);
    return 0;
}

}  // namespace welltest::app
