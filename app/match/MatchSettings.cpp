/*
 * Turns a JSON block, or one command-line option, into a settings record, and refuses bad input
 * with a ModelError that names the field. Each JSON object is wrapped in a Fields reader, which
 * notes every key asked for; its finish() then refuses whatever key was left over. So a reader
 * must ask for each key it accepts, even one it ignores, before calling finish(). A key that is
 * absent leaves the record's own default standing, and nested objects get a reader of their own
 * with a longer path, such as "match.parameters[0].min".
 */
#include "match/MatchSettings.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

#include "model/ModelFile.h"
#include "model/NearestName.h"

namespace welltest::app {

using nlohmann::json;

const char* scaleName(ParameterScale scale) { return scale == ParameterScale::log ? "log" : "linear"; }

namespace {

// For messages only: the stream's default keeps six significant digits, so 1234567 reads
// 1.23457e+06.
std::string text(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// The fields of one object of the block, each asked for once, the rest
// refused (a misspelt "maxRun" would otherwise be silently ignored).
class Fields {
public:
    // Holds a reference to the JSON, not a copy, so the object must outlive the reader and the
    // pointers that get() hands out.
    Fields(const json& value, std::string path) : value_(value), path_(std::move(path)) {
        if (!value_.is_object()) throw ModelError(path_, "must be an object");
    }
    std::string at(const std::string& key) const { return path_ + "." + key; }
    // Marks the key as known even when it is absent, which makes it a candidate for the spelling
    // hint as well. A key present with the value null gives a non-null pointer, so the typed
    // readers refuse null instead of taking their fallback.
    const json* get(const std::string& key) {
        known_.insert(key);
        return value_.contains(key) ? &value_.at(key) : nullptr;
    }
    std::optional<double> number(const std::string& key) {
        const json* v = get(key);
        if (!v) return std::nullopt;
        if (!v->is_number()) throw ModelError(at(key), "must be a number");
        const double d = v->get<double>();
        if (!std::isfinite(d)) throw ModelError(at(key), "must be a finite number");
        return d;
    }
    double nonNegative(const std::string& key, double fallback) {
        const double d = number(key).value_or(fallback);
        if (d < 0.0) throw ModelError(at(key), "must not be negative (got " + text(d) + ")");
        return d;
    }
    // Accepts JSON integers only: 200 passes, 200.0 is refused. The value is checked as a long
    // long between `least` and 1000000 before it is narrowed, so the cast to int loses nothing.
    // The fallback is returned unchecked.
    int count(const std::string& key, int fallback, int least) {
        const json* v = get(key);
        if (!v) return fallback;
        if (!v->is_number_integer()) throw ModelError(at(key), "must be a whole number");
        const long long n = v->get<long long>();
        if (n < least || n > 1000000)
            throw ModelError(at(key), "must be between " + std::to_string(least) + " and 1000000 (got " +
                                          std::to_string(n) + ")");
        return static_cast<int>(n);
    }
    std::optional<std::string> string(const std::string& key) {
        const json* v = get(key);
        if (!v) return std::nullopt;
        if (!v->is_string()) throw ModelError(at(key), "must be a string");
        return v->get<std::string>();
    }
    // Call this last: a key not yet asked for counts as unknown, however valid it is.
    void finish() const {
        for (auto it = value_.begin(); it != value_.end(); ++it)
            if (!known_.count(it.key()))
                throw ModelError(at(it.key()), "unknown field" + didYouMean(it.key(), known_));
    }

private:
    const json& value_;
    std::string path_;
    std::set<std::string> known_;
};

ParameterScale readScale(const std::string& s, const std::string& path) {
    if (s == "log") return ParameterScale::log;
    if (s == "linear") return ParameterScale::linear;
    throw ModelError(path, "must be \"log\" or \"linear\" (got \"" + s + "\")");
}

FreeParameter readParameter(const json& value, const std::string& path) {
    Fields f(value, path);
    FreeParameter p;
    const auto pointer = f.string("path");
    if (!pointer) throw ModelError(f.at("path"), "required field is missing");
    p.path = *pointer;
    p.label = f.string("label").value_or("");
    p.lower = f.number("min");
    p.upper = f.number("max");
    if (const auto s = f.string("scale")) p.scale = readScale(*s, f.at("scale"));
    // "start" is either the word "model" or a number. Any value that isn't a string goes on to
    // number(), which gives none for an absent key and refuses the other types.
    if (const json* v = f.get("start"); v && v->is_string()) {
        if (v->get<std::string>() != "model")
            throw ModelError(f.at("start"), "must be a number or \"model\" (got \"" + v->get<std::string>() + "\")");
        p.keepModelStart = true;
    } else {
        p.start = f.number("start");
    }
    p.step = f.number("step");
    // Negated so that zero is refused along with negative values; number() has already refused
    // what is not finite.
    if (p.step && !(*p.step > 0.0)) throw ModelError(f.at("step"), "must be positive");
    f.finish();
    return p;
}

// `from` and `to` come in holding their defaults and keep them where a key is absent. With 0 and
// infinity as defaults, {"from": 5} gives 5 to infinity, while {"from": 5, "to": 5} is refused as
// an empty range.
void readRange(Fields& f, double& from, double& to) {
    from = f.nonNegative("from", from);
    to = f.number("to").value_or(to);
    if (!(to > from)) throw ModelError(f.at("to"), "must be later than \"from\" (" + text(from) + " h)");
}

}  // namespace

MatchSettings readMatchSettings(const json& block, const std::string& path, MatchDataSource* data) {
    Fields f(block, path);
    MatchSettings s;
    s.well = f.string("well").value_or("");
    if (data) {
        data->file = f.string("data").value_or("");
        data->column = f.string("column").value_or("");
    } else {
        // Asked for and dropped: a caller that passes no `data` must still get these two keys past
        // finish().
        f.get("data");
        f.get("column");
    }
    // The type is checked whether or not the caller wants the options, so a block is refused alike
    // in both cases. The options inside are handed on unread.
    if (const json* import = f.get("import")) {
        if (!import->is_object()) throw ModelError(f.at("import"), "must be an object of the data's import options");
        if (data) data->import = *import;
    }
    const json* list = f.get("parameters");
    if (list) {
        if (!list->is_array()) throw ModelError(f.at("parameters"), "must be an array");
        for (std::size_t i = 0; i < list->size(); ++i)
            s.parameters.push_back(readParameter((*list)[i], f.at("parameters") + "[" + std::to_string(i) + "]"));
    }

    // Both keys are fetched before either is read, because the history's default depends on
    // whether a logLog block exists. With neither key the history is matched; with logLog alone it
    // is not; "history": true beside logLog matches both; an object always switches it on.
    const json* history = f.get("history");
    const json* logLog = f.get("logLog");
    if (logLog) {
        Fields l(*logLog, f.at("logLog"));
        // A logLog block without periods would add nothing to the misfit, so a missing or empty
        // list is refused rather than taken as "no term".
        const json* periods = l.get("periods");
        if (!periods || !periods->is_array() || periods->empty())
            throw ModelError(l.at("periods"), "needs a list of flow periods (numbered from 1)");
        for (std::size_t i = 0; i < periods->size(); ++i) {
            const json& p = (*periods)[i];
            if (!p.is_number_integer() || p.get<long long>() < 1)
                throw ModelError(l.at("periods") + "[" + std::to_string(i) + "]", "must be a flow period number from 1");
            s.logLog.periods.push_back(p.get<int>());
        }
        s.logLog.weight = l.nonNegative("weight", 1.0);
        // Falls back to the weight just read, not to 1, so this line must follow the one above:
        // {"weight": 2} alone weights Δp and derivative by 2 each.
        s.logLog.derivativeWeight = l.nonNegative("derivativeWeight", s.logLog.weight);
        s.logLog.window = l.nonNegative("bourdetL", s.logLog.window);
        if (s.logLog.window > 2.0) throw ModelError(l.at("bourdetL"), "must be between 0 (no smoothing) and 2");
        readRange(l, s.logLog.from, s.logLog.to);
        l.finish();
    }
    // The history is matched when asked for, or when nothing else is.
    s.history.use = history ? !history->is_boolean() || history->get<bool>() : !logLog;
    if (history && history->is_object()) {
        Fields h(*history, f.at("history"));
        s.history.weight = h.nonNegative("weight", 1.0);
        readRange(h, s.history.from, s.history.to);
        h.finish();
    } else if (history && !history->is_boolean()) {
        throw ModelError(f.at("history"), "must be true, false or an object { \"weight\", \"from\", \"to\" }");
    }
    if (const json* v = f.get("startFromData")) {
        if (!v->is_boolean()) throw ModelError(f.at("startFromData"), "must be true or false");
        s.startFromData = v->get<bool>();
    }
    if (const json* v = f.get("freeInitialPressure")) {
        if (!v->is_boolean()) throw ModelError(f.at("freeInitialPressure"), "must be true or false");
        s.freeInitialPressure = v->get<bool>();
    }
    // The last argument is the smallest value allowed; parallelRuns may be 0, which stands for one
    // run per core.
    s.maxRuns = f.count("maxRuns", s.maxRuns, 2);
    s.maxIterations = f.count("maxIterations", s.maxIterations, 1);
    s.parallelRuns = f.count("parallelRuns", s.parallelRuns, 0);
    // Left unset when absent, since no fixed number stands for the default here. Both ends are
    // excluded: 0 and 1 are refused.
    if (const auto t = f.number("tolerance")) {
        if (!(*t > 0.0 && *t < 1.0)) throw ModelError(f.at("tolerance"), "must lie between 0 and 1");
        s.tolerance = t;
    }
    // The tests run in this order for a reason: the elements are only looked at once the value is
    // known to be an array of two, and only compared once both are numbers. [0, 10] is refused
    // because elapsed time must start above zero, and [10, 10] because the range would be empty.
    const auto rangeOf = [](const json& v, const std::string& at) {
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number() || !(v[0].get<double>() > 0.0) ||
            !(v[1].get<double>() > v[0].get<double>()))
            throw ModelError(at, "must be [from, to], elapsed times in h with 0 < from < to");
        return std::pair{v[0].get<double>(), v[1].get<double>()};
    };
    if (const json* v = f.get("unitSlopeRange")) s.unitSlopeRange = rangeOf(*v, f.at("unitSlopeRange"));
    // One range, or a list of them as `welltest data` takes them again (a
    // fault's later line): k and S start from the first.
    if (const json* v = f.get("semilogRange")) {
        // The first element decides the form. [1, 10] is one range; [[1, 10], [50, 200]] sets
        // semilogRange to 1 to 10 and keeps 50 to 200 as a later one. An empty array falls to the
        // else branch, where rangeOf refuses it.
        if (v->is_array() && !v->empty() && (*v)[0].is_array()) {
            for (std::size_t i = 0; i < v->size(); ++i) {
                const auto range = rangeOf((*v)[i], f.at("semilogRange") + "[" + std::to_string(i) + "]");
                if (i == 0) s.semilogRange = range;
                else s.laterSemilogRanges.push_back(range);
            }
        } else {
            s.semilogRange = rangeOf(*v, f.at("semilogRange"));
        }
    }
    if (const json* v = f.get("discretisationShift")) {
        if (!v->is_boolean()) throw ModelError(f.at("discretisationShift"), "must be true or false");
        s.discretisationShift = v->get<bool>();
    }
    if (const json* v = f.get("globalStage")) {
        // Strings share the parser with the command line, so "on" and "off" work here as well as
        // true and false.
        if (v->is_boolean()) s.globalStage = v->get<bool>() ? GlobalStage::on : GlobalStage::off;
        else if (v->is_string()) s.globalStage = parseGlobalStage(v->get<std::string>(), f.at("globalStage"));
        else throw ModelError(f.at("globalStage"), "must be \"auto\", true or false");
    }
    // Runs after every key has been asked for, so a bad value is reported before a misspelt key of
    // the same object.
    f.finish();
    return s;
}

// Each of the three names is a word that parseGlobalStage reads back to the same stage.
const char* globalStageName(GlobalStage stage) {
    switch (stage) {
    case GlobalStage::automatic: return "auto";
    case GlobalStage::on: return "on";
    case GlobalStage::off: return "off";
    }
    return "?";
}

GlobalStage parseGlobalStage(const std::string& text, const std::string& where) {
    if (text == "auto") return GlobalStage::automatic;
    if (text == "on" || text == "true") return GlobalStage::on;
    if (text == "off" || text == "false") return GlobalStage::off;
    throw ModelError(where, "must be auto, on or off (got \"" + text + "\")");
}

// Splits at the colons and reads the parts by position. "/wells/0/skin:-2:20" gives bounds -2 and
// 20 and leaves the scale unset. An empty part leaves its bound unset, so
// "/reservoir/permeability:::log" sets the scale alone.
FreeParameter parseParameterOption(const std::string& option) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(option);
    while (std::getline(in, part, ':')) parts.push_back(part);
    if (parts.empty() || parts[0].empty() || parts.size() > 4)
        throw ModelError("--parameter", "must be PATH[:MIN:MAX[:log|linear]] (got \"" + option + "\")");
    FreeParameter p;
    p.path = parts[0];
    // The empty part is caught first, because strtod would turn it into 0 without complaint. The
    // whole part must be consumed: "10mD" stops at the m and is refused, as are "inf" and "nan".
    // The messages use p.path, so it must be set before the first call.
    const auto bound = [&](std::size_t i) -> std::optional<double> {
        if (parts.size() <= i || parts[i].empty()) return std::nullopt;
        char* end = nullptr;
        const double v = std::strtod(parts[i].c_str(), &end);
        if (*end != '\0' || !std::isfinite(v))
            throw ModelError("--parameter", "bound \"" + parts[i] + "\" of " + p.path + " is not a number");
        return v;
    };
    p.lower = bound(1);
    p.upper = bound(2);
    // Two parts mean a path and one bound, which could be read as either end, so it is refused.
    if (parts.size() == 2) throw ModelError("--parameter", "give both bounds of " + p.path + " (PATH:MIN:MAX)");
    if (parts.size() == 4) p.scale = readScale(parts[3], "--parameter " + p.path);
    return p;
}

}  // namespace welltest::app
