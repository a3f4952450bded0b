#include "commands/MatchInputs.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/Editing.h"
#include "data/RateHistory.h"
#include "data/TimeStamps.h"
#include "model/InputFile.h"
#include "model/ModelFile.h"
#include "run/ReportedResults.h"

namespace welltest::app {

namespace {

std::string exact(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// The time zero of a model whose well takes its flow periods from a rate
// file ("flowPeriods": {"rateFile": …}): where the file's first rate begins,
// as --rates-file would place the data. Empty when the well's periods are a
// list, or the file's options are those the model file refuses anyway.
std::string rateFileTimeZero(const nlohmann::json& well, const std::filesystem::path& folder, UnitSystem units,
                             std::string& file) {
    if (!well.contains("flowPeriods") || !well.at("flowPeriods").is_object()) return "";
    const nlohmann::json& f = well.at("flowPeriods");
    const auto text = [&](const char* key) { return f.contains(key) && f.at(key).is_string() ? f.at(key).get<std::string>() : ""; };
    const std::filesystem::path path(text("rateFile"));
    if (path.empty()) return "";
    file = path.is_absolute() ? path.string() : (folder / path).string();
    RateImportOptions o;
    o.rateUnit = text("rateUnit");
    if (units == UnitSystem::field) o.unstatedRateUnit = "bbl/d";  // the unit plays no part in the time
    o.timeUnit = text("timeUnit");
    o.dateFormat = f.contains("dateFormat") ? text("dateFormat") : "detect";
    o.delimiter = f.contains("delimiter") ? text("delimiter") : "detect";
    o.timeColumn = text("timeColumn");
    o.rateColumn = text("rateColumn");
    o.decimalComma = f.contains("decimalComma") && f.at("decimalComma").is_boolean() && f.at("decimalComma").get<bool>();
    const RateHistory h = readRateHistory(file, o);
    const double zero = rateSchedule(h, h.start.back() + 1.0).zero;
    if (!h.origin) return exact(zero);
    std::string stamp = formatStamp(*h.origin + static_cast<std::int64_t>(std::llround(zero * kMicrosecondsPerHour)));
    return h.zoned ? stamp + "Z" : stamp;
}

}  // namespace

MatchInputs readMatchInputs(const MatchInputOptions& o, const std::vector<std::string>& parameters) {
    const std::string text = readInputFile(o.modelFile, "model file", kMaxModelFileBytes);
    parseModelRelativeTo(text, std::filesystem::path(o.modelFile).parent_path());  // the model file's own messages first
    MatchInputs inputs;
    MatchProblem& problem = inputs.problem;
    problem.model = nlohmann::json::parse(text);
    // A rate file named by the model lies beside it: its path made whole,
    // for the runs parse the model wherever the program was started (and
    // a fitted model written elsewhere still finds it).
    const std::filesystem::path folder = std::filesystem::path(o.modelFile).parent_path();
    if (problem.model.contains("wells") && problem.model.at("wells").is_array())
        for (nlohmann::json& w : problem.model.at("wells"))
            if (w.is_object() && w.contains("flowPeriods") && w.at("flowPeriods").is_object() &&
                w.at("flowPeriods").contains("rateFile") && w.at("flowPeriods").at("rateFile").is_string()) {
                const std::filesystem::path p(w.at("flowPeriods").at("rateFile").get<std::string>());
                if (p.is_relative()) w["flowPeriods"]["rateFile"] = std::filesystem::absolute(folder / p).string();
            }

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
    if (o.holdInitialPressure) s.freeInitialPressure = false;
    if (!o.semilogRange.empty()) s.semilogRange = parseRange(o.semilogRange, "--semilog-range");
    if (!o.unitSlopeRange.empty()) s.unitSlopeRange = parseRange(o.unitSlopeRange, "--unit-slope-range");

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
    const Model model = parseModel(problem.model.dump());
    std::size_t well = 0;
    for (std::size_t i = 0; i < model.wells.size(); ++i)
        if (model.wells[i].name == s.well) well = i;
    const Well* schedule = logLogSchedule(model, well);
    // A rate file of the model places the data as --rates-file would: time
    // 0 where its first rate begins, on the gauge's clock.
    const bool ownClock = !import.ratesFile.empty() || !import.durations.empty() || !import.timeZero.empty();
    std::string rateFile;
    if (!ownClock) {
        const std::size_t source =
            schedule ? static_cast<std::size_t>(schedule - model.wells.data()) : well;
        import.timeZero = rateFileTimeZero(problem.model.at("wells").at(source), folder, model.units, rateFile);
    }
    try {
        problem.data = readMeasuredData(file, import, (schedule ? *schedule : model.wells[well]).flowPeriods);
    } catch (const ModelError& e) {
        if (import.timeZero.empty() || ownClock) throw;
        throw ModelError(e.path() == "--time-zero" ? rateFile : e.path(),
                         std::string(e.what()).substr(e.path().empty() ? 0 : e.path().size() + 2) +
                             " (time 0 is the first rate of the model's rate file " + rateFile + ")");
    }
    if (!import.timeZero.empty() && !ownClock)
        problem.data.notes.push_back("time 0 of " + file + ": " + import.timeZero + ", the first rate of " + rateFile);
    inputs.dataFile = file;
    return inputs;
}

}  // namespace welltest::app
