/*
 * Assembles the problem that a match or an overlay works on from the model file, its match block
 * and the command's options. The model text is validated first, then kept as JSON in which
 * relative rate file paths are made absolute. Command options are laid over the block's settings,
 * while the block's import options fill what the command left at its default. The data are read
 * last, because their time zero can depend on the flow periods of the well settled by then.
 */
#include "commands/MatchInputs.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "data/Editing.h"
#include "data/RateHistory.h"
#include "data/TimeStamps.h"
#include "model/InputFile.h"
#include "model/ModelFile.h"
#include "run/ReportedResults.h"

namespace welltest::app {

namespace {

// Seventeen significant digits bring a finite double back unchanged when the text is read again.
// The longest form, such as -1.2345678901234567e-308, takes 24 characters, so 32 hold it with its
// end mark.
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
    // A key that is missing or not text reads as "", so the options below need no checks of their
    // own.
    const auto text = [&](const char* key) { return f.contains(key) && f.at(key).is_string() ? f.at(key).get<std::string>() : ""; };
    const std::filesystem::path path(text("rateFile"));
    if (path.empty()) return "";
    // Set for the caller, which names the file in its note and in its error text. A relative path
    // is taken from the model file's folder.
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
    // Only the zero of the schedule is kept. The second argument lies past the last start, and
    // back() relies on the history holding at least one rate.
    const double zero = rateSchedule(h, h.start.back() + 1.0).zero;
    // Without an origin the file's times are plain numbers, so the zero goes back as a number,
    // with no digit lost on the way through text.
    if (!h.origin) return exact(zero);
    // The hours become whole microseconds, rounded to the nearest: a product that floating point
    // leaves just below a whole number would lose one microsecond if it were cut.
    std::string stamp = formatStamp(*h.origin + static_cast<std::int64_t>(std::llround(zero * kMicrosecondsPerHour)));
    return h.zoned ? stamp + "Z" : stamp;
}

// The match block's "import" under the command's options: a field the
// command left at its default takes the block's value.
void importFromBlock(const nlohmann::json& block, DataImportOptions& o) {
    const DataImportOptions defaults;
    const auto path = [](const std::string& key) { return "match.import." + key; };
    // Collects each key as it is looked up and serves as the list of accepted names at the end. A
    // new option must be entered here too, or the last loop refuses it.
    std::set<std::string> known;
    const auto text = [&](const char* key, std::string& into, const std::string& fallback) {
        known.insert(key);
        if (!block.contains(key)) return;
        // The type is checked before precedence, so a block entry of the wrong type is refused
        // even where the command's value wins.
        if (!block.at(key).is_string()) throw ModelError(path(key), "must be text");
        if (into == fallback) into = block.at(key).get<std::string>();
    };
    const auto flag = [&](const char* key, bool& into) {
        known.insert(key);
        if (!block.contains(key)) return;
        if (!block.at(key).is_boolean()) throw ModelError(path(key), "must be true or false");
        // Either side can switch a flag on and neither can switch it off again: false in the block
        // does not undo the command's true.
        into = into || block.at(key).get<bool>();
    };
    text("delimiter", o.gauge.delimiter, defaults.gauge.delimiter);
    flag("decimalComma", o.gauge.decimalComma);
    known.insert("headerLine");
    if (block.contains("headerLine") && !o.gauge.headerLine) {
        if (!block.at("headerLine").is_number_integer()) throw ModelError(path("headerLine"), "must be a line number (0: none)");
        o.gauge.headerLine = block.at("headerLine").get<int>();
    }
    text("timeColumn", o.gauge.timeColumn, "");
    text("timeUnit", o.gauge.timeUnit, "");
    text("dateFormat", o.gauge.dateFormat, defaults.gauge.dateFormat);
    text("pressureUnit", o.gauge.pressureUnit, "");
    flag("refuseDuplicates", o.gauge.refuseDuplicates);
    flag("sort", o.gauge.sort);
    flag("dropDuplicates", o.gauge.dropDuplicates);
    flag("refuseBadRows", o.gauge.refuseBadRows);
    text("timeZero", o.timeZero, "");
    known.insert("timeShift");
    // A shift of 0 counts as not given, so a block's 2.5 stays in force beside it. Unlike the
    // texts and flags, the block's value is checked only when it is used.
    if (block.contains("timeShift") && o.edits.timeShift == 0.0) {
        if (!block.at("timeShift").is_number()) throw ModelError(path("timeShift"), "must be a number of hours");
        o.edits.timeShift = block.at("timeShift").get<double>();
    }
    flag("dropOutliers", o.edits.dropOutliers);
    known.insert("cuts");
    // The list is taken whole or not at all: one cut on the command displaces all of the block's
    // cuts, and the two are not merged.
    if (block.contains("cuts") && o.edits.cuts.empty()) {
        const nlohmann::json& c = block.at("cuts");
        if (!c.is_array()) throw ModelError(path("cuts"), "must be a list of ranges \"A,B\"");
        for (const nlohmann::json& r : c) {
            if (!r.is_string()) throw ModelError(path("cuts"), "must be a list of ranges \"A,B\"");
            o.edits.cuts.push_back(r.get<std::string>());
        }
    }
    known.insert("decimate");
    if (block.contains("decimate") && o.edits.decimatePerDecade == defaults.edits.decimatePerDecade) {
        if (!block.at("decimate").is_number_integer()) throw ModelError(path("decimate"), "must be bins per decade (0: none)");
        o.edits.decimatePerDecade = block.at("decimate").get<int>();
    }
    // Must follow all the lookups above, which fill the set. The names in the message come out in
    // alphabetical order, as the set keeps them. A null block has no items and passes.
    for (const auto& [key, value] : block.items())
        if (!known.count(key)) {
            std::string names;
            for (const std::string& k : known) names += (names.empty() ? "" : ", ") + k;
            throw ModelError(path(key), "is not an import option (they are " + names + ")");
        }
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

    // Filled only from a match block. Without one its file stays empty, and the data file has to
    // come from the command.
    MatchDataSource source;
    const bool block = problem.model.contains("match");
    if (block) problem.settings = readMatchSettings(problem.model.at("match"), "match", &source);
    MatchSettings& s = problem.settings;
    if (!o.well.empty()) s.well = o.well;
    // Parameters from the command replace the block's list; they are not added to it.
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
        // Written as a negated range so that NaN, which fails both comparisons, is refused as
        // well.
        if (!(*o.bourdetWindow >= 0.0 && *o.bourdetWindow <= 2.0))
            throw ModelError("--bourdet-L", "must be between 0 (no smoothing) and 2");
        s.logLog.window = *o.bourdetWindow;
    }
    if (o.startFromModel) s.startFromData = false;
    if (o.holdInitialPressure) s.freeInitialPressure = false;
    if (!o.semilogRanges.empty()) {
        s.semilogRange = parseRange(o.semilogRanges.front(), "--semilog-range");
        // The command's ranges replace the whole set: where the block gave three and the command
        // gives one, the two later ones must not survive.
        s.laterSemilogRanges.clear();
        for (std::size_t i = 1; i < o.semilogRanges.size(); ++i)
            s.laterSemilogRanges.push_back(parseRange(o.semilogRanges[i], "--semilog-range"));
    }
    if (!o.unitSlopeRange.empty()) s.unitSlopeRange = parseRange(o.unitSlopeRange, "--unit-slope-range");

    std::string file;
    if (!o.dataFile.empty()) {
        // A path from the command is used as typed, so a relative one counts from the working
        // directory, not from the model file.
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
    importFromBlock(source.import, import);
    // Without rates of their own the data run on the clock of the flow
    // periods the matched well answers.
    const Model model = parseModel(problem.model.dump());
    // The first well stands when no name equals the one in the settings, as when that name is
    // empty.
    std::size_t well = 0;
    for (std::size_t i = 0; i < model.wells.size(); ++i)
        if (model.wells[i].name == s.well) well = i;
    const Well* schedule = logLogSchedule(model, well);
    // A rate file of the model places the data as --rates-file would: time
    // 0 where its first rate begins, on the gauge's clock.
    const bool ownClock = !import.ratesFile.empty() || !import.durations.empty() || !import.timeZero.empty();
    std::string rateFile;
    if (!ownClock) {
        // The schedule points into model.wells, so the subtraction gives its index: a pointer to
        // the third well gives 2. The same index is used in the JSON, which relies on both lists
        // having the same order.
        const std::size_t source =
            schedule ? static_cast<std::size_t>(schedule - model.wells.data()) : well;
        import.timeZero = rateFileTimeZero(problem.model.at("wells").at(source), folder, model.units, rateFile);
    }
    try {
        problem.data = readMeasuredData(file, import, (schedule ? *schedule : model.wells[well]).flowPeriods);
    } catch (const ModelError& e) {
        // An error is reworded only when the time zero was derived above; otherwise it already
        // names something the user gave.
        if (import.timeZero.empty() || ownClock) throw;
        // The user typed no --time-zero, so the rate file is named in its place. The substr drops
        // the old path and the two characters after it, 13 for "--time-zero", since the new error
        // is given a path of its own.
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
