#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <stdexcept>

#include "analytical/engine/ModelMapping.h"
#include "commands/Commands.h"
#include "report/ReportPage.h"
#include "commands/MatchInputs.h"
#include "match/MatchReport.h"
#include "model/ModelFile.h"
#include "output/OutputUnits.h"
#include "output/NumberText.h"
#include "output/ProgramVersion.h"
#include "output/CheckedFile.h"
#include "output/OutputFolder.h"
#include "run/Interrupt.h"

namespace welltest::app {

namespace {

void writeJson(const std::filesystem::path& file, const nlohmann::ordered_json& j) {
    writeCheckedFile(file, j.dump(2) + "\n");
}

// The numerical stage of `--engine analytic-then-numerical`: every free
// parameter (the initial pressure freed by the match included) starts at
// the analytical fit's value, within the bounds and on the scale the
// analytical stage resolved, so that a new start does not move them.
MatchProblem numericalStage(const MatchProblem& problem, const MatchResult& analytical) {
    MatchProblem next = problem;
    next.settings.parameters.clear();
    for (const FittedParameter& f : analytical.parameters) {
        FreeParameter p;
        p.path = f.parameter.path;
        p.label = f.parameter.label;
        p.lower = f.parameter.lower;
        p.upper = f.parameter.upper;
        p.scale = f.parameter.scale;
        p.start = std::clamp(f.value, f.parameter.lower, f.parameter.upper);
        if (f.parameter.scale == ParameterScale::linear) p.typical = f.parameter.typical;
        next.settings.parameters.push_back(p);
    }
    return next;
}

}  // namespace

int matchCommand(const MatchOptions& options, const Console& console) {
    MatchInputs inputs = readMatchInputs(options.inputs, options.parameters);
    MatchSettings& settings = inputs.problem.settings;
    if (options.maxRuns) settings.maxRuns = *options.maxRuns;
    if (options.maxIterations) settings.maxIterations = *options.maxIterations;
    if (options.jobs) settings.parallelRuns = *options.jobs;
    if (options.tolerance) settings.tolerance = *options.tolerance;
    if (options.noDiscretisationShift) settings.discretisationShift = false;
    if (!options.globalStage.empty()) settings.globalStage = parseGlobalStage(options.globalStage, "--global-stage");

    // Everything that can be refused is refused before the first run and
    // before an output folder exists.
    const MatchSetup setup = prepareMatch(inputs.problem);
    const std::string& model = options.inputs.modelFile;
    OutputFolder folder(options.inputs.outputDir.empty() ? defaultOutputDir(model, "-match") : options.inputs.outputDir);
    {
        std::string terms;
        if (setup.misfit.historyPoints()) terms += std::to_string(setup.misfit.historyPoints()) + " history points";
        if (setup.misfit.logLogPoints())
            terms += (terms.empty() ? "" : ", ") + std::to_string(setup.misfit.logLogPoints()) + " log-log values";
        int remeshing = 0;
        for (const ResolvedParameter& p : setup.parameters.parameters()) remeshing += p.remeshes;
        console.note("match: " + std::to_string(setup.parameters.size()) + " free parameters (" +
                     std::to_string(remeshing) + " move the geometry), " + terms + ", start " +
                     valuesText(startValues(setup.shown), setup.shown));
    }

    MatchControl control;
    control.cancel = interruptFlag();
    const bool twoStages = options.inputs.engine == "analytic-then-numerical";
    control.analytic = options.inputs.engine == "analytic" || twoStages;
    // A model the catalogue cannot hold is refused before the first run.
    if (control.analytic) analyticalModel(readModelFile(options.inputs.modelFile));
    control.meshCache = true;
    if (!options.inThreads) control.workerProgram = std::filesystem::read_symlink("/proc/self/exe").string();
    std::set<std::string> noted;  // shown as they came: not again with the results
    control.note = [&console, &noted](const std::string& n) {
        console.note(n);
        noted.insert(n);
    };
    control.warning = [&console, &noted](const std::string& w) {
        console.warning(w);
        noted.insert(w);
    };
    control.progress = [&console, &setup](const MatchProgress& p) { console.note(progressLine(p, setup.shown, setup.fileUnits)); };
    MatchResult result = fitModel(inputs.problem, control);
    throwIfInterrupted();
    std::optional<MatchResult> analyticalStage;
    if (twoStages) {
        // The analytical fit starts the numerical one; a stage that failed
        // outright still gives its best point, which is no worse a start.
        std::vector<double> values;
        std::vector<ResolvedParameter> resolved;
        for (const FittedParameter& f : result.parameters) values.push_back(f.value), resolved.push_back(f.parameter);
        char line[160];
        std::snprintf(line, sizeof line, "analytical engine: RMS misfit %.4g MPa, %d forward runs in %.1f s",
                      result.misfit.objectiveRms, result.forwardRuns, result.wallSeconds);
        console.note(std::string("match: ") + line + " (" + result.stopReason + "); its fit " +
                     valuesText(values, resolved) + " starts the numerical engine's");
        analyticalStage = result;
        control.analytic = false;
        result = fitModel(numericalStage(inputs.problem, result), control);
        throwIfInterrupted();
    }

    const std::string stem = std::filesystem::path(model).stem().string();
    const std::string fitted = stem + "-fitted.json";
    writeJson(folder.file(fitted), nlohmann::ordered_json::parse(result.fittedModel.dump()));
    std::vector<std::string> files = {fitted, "match.json"};
    // Outputs in the model file's units: a field-units model's overlay in psi and bbl/d.
    const Model parsed =
        parseModelRelativeTo(inputs.problem.model.dump(), std::filesystem::path(model).parent_path());
    const OutputUnits units = outputUnits(parsed);
    const std::vector<std::string> overlay = writeOverlay(folder, reportedOverlay(result.overlay, parsed), stem + " (fitted)",
                                                          units, fittedValueLines(result, parsed.units));
    files.insert(files.end(), overlay.begin(), overlay.end());
    nlohmann::ordered_json report = matchToJson(result, settings, model, inputs.dataFile, parsed.units);
    report["files"] = files;
    if (analyticalStage) {
        // Which engine gave what: the fit above is the numerical engine's.
        report["engine"] = "analytic-then-numerical";
        nlohmann::ordered_json stage;
        stage["engine"] = "analytic";
        for (const FittedParameter& f : analyticalStage->parameters) stage["values"][f.parameter.label] = f.value;
        stage["rmsMPa"] = analyticalStage->misfit.objectiveRms;
        if (parsed.units == UnitSystem::field) stage["rmsPsi"] = reportedPressure(analyticalStage->misfit.objectiveRms, parsed);
        stage["forwardRuns"] = analyticalStage->forwardRuns;
        stage["seconds"] = analyticalStage->wallSeconds;
        stage["stopReason"] = analyticalStage->stopReason;
        report["analyticalStage"] = stage;
    }
    writeJson(folder.file("match.json"), report);
    throwIfInterrupted();
    if (options.report) writeReport(folder.file("").parent_path(), std::string("welltest ") + programVersion(), folder.target());
    folder.commit();

    // The stop reason is said with the results, as a warning when the fit
    // is not one to report.
    for (const std::string& w : result.warnings)
        if (!noted.count(w) && w != result.stopReason) console.warning(w);
    const bool trusted = result.stop == MatchStop::converged;
    if (!trusted) console.warning(result.stopReason);
    char line[512];
    std::snprintf(line, sizeof line,
                  "RMS misfit %.4g %s (start %.4g); %d iterations, %d forward runs (%d side by side%s, %d meshings) in "
                  "%.1f s\n%s\nwrote %s",
                  reportedPressure(result.misfit.objectiveRms, parsed), units.pressureChange.c_str(),
                  reportedPressure(result.startMisfit.objectiveRms, parsed), result.iterations, result.forwardRuns,
                  result.parallelRuns, result.inProcesses ? " in processes" : "", result.meshings, result.wallSeconds, result.stopReason.c_str(),
                  folder.target().c_str());
    std::string global;
    if (result.globalStage.used) {
        const GlobalStageReport& g = result.globalStage;
        char text[320];
        std::snprintf(text, sizeof text,
                      "\nglobal stage: %d runs of a Latin hypercube over %zu parameter(s), %d local fit(s), the fit "
                      "taken from start %d; %d runs and %.1f s beside the fit taken",
                      g.runs, g.varied.size(), g.localFits, g.chosen, g.runs + g.localRuns, g.seconds);
        global = text;
    }
    std::string refined;
    if (result.discretisation.estimated)
        refined = "\ndiscretisation: the fit run again refined, " + result.discretisation.reason + ", in " +
                  significant(result.discretisation.seconds, 2) + " s";
    console.result((analyticalStage ? std::string("numerical engine, started from the analytical fit:\n") : std::string()) +
                   parameterTable(result) + line + global + refined);
    // Results written either way; a stop that is no fit says so in the
    // exit status too, for scripts.
    if (result.stop == MatchStop::failed) return 1;
    return trusted ? 0 : kUnconvergedExitStatus;
}

}  // namespace welltest::app
