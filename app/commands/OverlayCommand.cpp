/*
 * Compares the model, as its file gives it, with the measured data and writes the overlay files
 * and a JSON summary. The inputs are read with no parameters from the command, and those of the
 * match block are cleared before the problem is prepared, so nothing is fitted. Results are
 * converted to the model's units on their way out, and the output folder is committed only after
 * the last file is written.
 */
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "analytical/engine/ModelMapping.h"
#include "output/ProgramVersion.h"
#include "commands/Commands.h"
#include "commands/MatchInputs.h"
#include "match/MatchReport.h"
#include "model/ModelFile.h"
#include "output/OutputUnits.h"
#include "output/CheckedFile.h"
#include "output/OutputFolder.h"
#include "run/Interrupt.h"

namespace welltest::app {

int overlayCommand(const MatchInputOptions& options, const Console& console) {
    MatchInputs inputs = readMatchInputs(options, {});
    inputs.problem.settings.parameters.clear();  // the model as it is
    prepareMatch(inputs.problem, true);          // refusals before the run and the folder
    const std::string& model = options.modelFile;
    OutputFolder folder(options.outputDir.empty() ? defaultOutputDir(model, "-overlay") : options.outputDir);

    MatchControl control;
    control.cancel = interruptFlag();
    control.analytic = options.engine == "analytic";
    // A model the catalogue cannot hold is refused before the first run.
    if (control.analytic) analyticalModel(readModelFile(options.modelFile));
    control.note = [&console](const std::string& n) { console.note(n); };
    const OverlayResult result = overlayModel(inputs.problem, control);
    // Stops here after an interrupt, before the result is read or anything is written from it.
    throwIfInterrupted();

    // Outputs in the model file's units: a field-units model's overlay in psi and bbl/d.
    const Model parsed =
        parseModelRelativeTo(inputs.problem.model.dump(), std::filesystem::path(model).parent_path());
    const OutputUnits units = outputUnits(parsed);
    const bool field = units.system == UnitSystem::field;
    for (const std::string& w : result.overlay.warnings) console.warning(w);
    const std::string stem = std::filesystem::path(model).stem().string();
    std::vector<std::string> files = writeOverlay(folder, reportedOverlay(result.overlay, parsed), stem, units);
    nlohmann::ordered_json j;
    j["program"] = "welltest overlay";
    j["model"] = model;
    j["data"] = inputs.dataFile;
    j["well"] = result.overlay.well;
    // JSON has no NaN or infinity, so such a figure becomes null and its key stays in place for
    // readers.
    const auto finite = [](double v) { return std::isfinite(v) ? nlohmann::ordered_json(v) : nlohmann::ordered_json(); };
    // The unit is part of the key: a field-units model gives "rmsPsi" and "historyRmsPsi", any
    // other "rmsMPa" and "historyRmsMPa". The two log-log figures are written without conversion.
    const std::string rmsUnit = field ? units.pressureChange : "MPa", rmsKey = field ? "Psi" : "MPa";
    j["misfit"] = {{"rms" + rmsKey, finite(reportedPressure(result.misfit.objectiveRms, parsed))},
                   {"historyRms" + rmsKey, finite(reportedPressure(result.misfit.historyRms, parsed))},
                   {"logLogChangeRms", finite(result.misfit.changeRms)},
                   {"logLogDerivativeRms", finite(result.misfit.derivativeRms)}};
    j["wallTimeSeconds"] = result.wallSeconds;
    j["notes"] = result.notes;
    // Added before the list is copied into the JSON, so that the summary lists itself among the
    // files.
    files.push_back("overlay.json");
    j["files"] = files;
    writeCheckedFile(folder.file("overlay.json"), withProgramVersion(j).dump(2) + "\n");
    // The last chance to stop: an interrupt caught here throws before the commit.
    throwIfInterrupted();
    folder.commit();
    char line[256];
    std::snprintf(line, sizeof line, "RMS misfit %.4g %s\nwrote %s", reportedPressure(result.misfit.objectiveRms, parsed),
                  rmsUnit.c_str(), folder.target().c_str());
    console.result(line);
    return 0;
}

}  // namespace welltest::app
