#include "commands/MatchInputs.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "model/ModelFile.h"

namespace welltest::app {

MatchInputs readMatchInputs(const MatchInputOptions& o, const std::vector<std::string>& parameters) {
    std::ifstream in(o.modelFile, std::ios::binary);
    if (!in) throw ModelError("", "cannot open the model file " + o.modelFile);
    std::ostringstream text;
    text << in.rdbuf();
    parseModel(text.str());  // the model file's own messages first
    MatchInputs inputs;
    MatchProblem& problem = inputs.problem;
    problem.model = nlohmann::json::parse(text.str());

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

    DataImport import;
    if (!o.dataFile.empty()) {
        import.file = o.dataFile;
    } else if (!source.file.empty()) {
        // A data file named in the model file lies beside it.
        const std::filesystem::path p(source.file);
        import.file = p.is_absolute() ? p.string() : (std::filesystem::path(o.modelFile).parent_path() / p).string();
    } else {
        throw ModelError("--data", "give the measured data: --data FILE, or \"data\" in the model's match block");
    }
    import.column = o.column.empty() ? source.column : o.column;
    problem.data = readMeasuredData(import);
    inputs.dataFile = import.file;
    return inputs;
}

}  // namespace welltest::app
