#include "commands/MatchInputs.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "model/InputFile.h"
#include "model/ModelFile.h"
#include "run/ReportedResults.h"

namespace welltest::app {

MatchInputs readMatchInputs(const MatchInputOptions& o, const std::vector<std::string>& parameters) {
    const std::string text = readInputFile(o.modelFile, "model file", kMaxModelFileBytes);
    parseModel(text);  // the model file's own messages first
    MatchInputs inputs;
    MatchProblem& problem = inputs.problem;
    problem.model = nlohmann::json::parse(text);

    MatchDataSource source;
    const bool block = problem.model.contains("match");
    if (block) problem.settings = readMatchSettings(problem.model.at("match"), "match", &source);
    MatchSettings& s = problem.settings;
    if (!o.well.empty()) s.well = o.well;
    if (!parameters.empty()) {
        s.parameters.clear();
        for (const std::string& p : parameters) s.parameters.push_back(parseParameterOption(p));
    }
    if (!o.logLogPeriods.empty()) {
        s.logLog.periods = o.logLogPeriods;
        // As in the block: the history too only when asked for.
        if (!(block && problem.model.at("match").contains("history"))) s.history.use = o.history;
    }
    if (o.history && o.noHistory) throw ModelError("--no-history", "contradicts --history");
    if (o.history) s.history.use = true;
    if (o.noHistory) s.history.use = false;
    if (!s.history.use && s.logLog.periods.empty())
        throw ModelError("--no-history", "leaves nothing to match: give log-log periods (--loglog 2)");

    if (o.bourdetWindow) {
        if (!(*o.bourdetWindow >= 0.0 && *o.bourdetWindow <= 2.0))
            throw ModelError("--bourdet-L", "must be between 0 (no smoothing) and 2");
        s.logLog.window = *o.bourdetWindow;
    }
    if (o.startFromModel) s.startFromData = false;

    std::string file;
    if (!o.dataFile.empty()) {
        file = o.dataFile;
    } else if (!source.file.empty()) {
        // A data file named in the model file lies beside it.
        const std::filesystem::path p(source.file);
        file = p.is_absolute() ? p.string() : (std::filesystem::path(o.modelFile).parent_path() / p).string();
    } else {
        throw ModelError("--data", "give the measured data: --data FILE, or \"data\" in the model's match block");
    }
    DataImportOptions import = o.import;
    if (import.gauge.pressureColumn.empty()) import.gauge.pressureColumn = source.column;
    // Without rates of their own the data run on the clock of the flow
    // periods the matched well answers.
    const Model model = parseModel(text);
    std::size_t well = 0;
    for (std::size_t i = 0; i < model.wells.size(); ++i)
        if (model.wells[i].name == s.well) well = i;
    const Well* schedule = logLogSchedule(model, well);
    problem.data = readMeasuredData(file, import, (schedule ? *schedule : model.wells[well]).flowPeriods);
    inputs.dataFile = file;
    return inputs;
}

}  // namespace welltest::app
