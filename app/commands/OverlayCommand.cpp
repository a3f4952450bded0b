#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "commands/Commands.h"
#include "commands/MatchInputs.h"
#include "match/MatchReport.h"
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
    control.note = [&console](const std::string& n) { console.note(n); };
    const OverlayResult result = overlayModel(inputs.problem, control);
    throwIfInterrupted();

    for (const std::string& w : result.overlay.warnings) console.warning(w);
    const std::string stem = std::filesystem::path(model).stem().string();
    std::vector<std::string> files = writeOverlay(folder, result.overlay, stem);
    nlohmann::ordered_json j;
    j["program"] = "welltest overlay";
    j["model"] = model;
    j["data"] = inputs.dataFile;
    j["well"] = result.overlay.well;
    const auto finite = [](double v) { return std::isfinite(v) ? nlohmann::ordered_json(v) : nlohmann::ordered_json(); };
    j["misfit"] = {{"rmsMPa", finite(result.misfit.objectiveRms)},
                   {"historyRmsMPa", finite(result.misfit.historyRms)},
                   {"logLogChangeRms", finite(result.misfit.changeRms)},
                   {"logLogDerivativeRms", finite(result.misfit.derivativeRms)}};
    j["wallTimeSeconds"] = result.wallSeconds;
    j["notes"] = result.notes;
    files.push_back("overlay.json");
    j["files"] = files;
    writeCheckedFile(folder.file("overlay.json"), j.dump(2) + "\n");
    throwIfInterrupted();
    folder.commit();
    char line[256];
    std::snprintf(line, sizeof line, "RMS misfit %.4g MPa\nwrote %s", result.misfit.objectiveRms,
                  folder.target().c_str());
    console.result(line);
    return 0;
}

}  // namespace welltest::app
