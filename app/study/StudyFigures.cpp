/*
 * A study's "collect" list becomes table columns, each carrying a function that later takes its
 * value from a case's data. figureColumns() picks a builder by the item's "what", and the builder
 * checks the item against the base model, so mistakes surface as StudyError while the columns are
 * made. Reading happens only when a column's function is called with a CaseData; data the case
 * does not have then give NaN, not an error.
 */
#include "study/StudyFigures.h"

#include <cmath>
#include <limits>
#include <set>

#include "output/NumberText.h"
#include "output/OutputUnits.h"
#include "study/StudyError.h"

namespace welltest::app {

namespace {

using nlohmann::json;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A misspelt or misplaced field is reported rather than ignored: "period" in the first item, if it
// is a pressure figure, fails as collect[0].period. "what" has to be in the allowed set too, since
// the whole item is passed.
void checkFields(const json& item, const std::string& path, const std::set<std::string>& allowed) {
    for (const auto& [key, value] : item.items())
        if (!allowed.contains(key)) throw StudyError(path + "." + key, "unknown field for this kind of figure");
}

// The wells an item names: its "well", or every well of the model.
std::vector<std::string> wellsOf(const json& item, const std::string& path, const Model& base) {
    std::vector<std::string> all;
    for (const Well& w : base.wells) all.push_back(w.name);
    // Without "well" the columns follow the order of the wells in the model.
    if (!item.contains("well")) return all;
    // Indexing a const JSON object by a key it lacks is undefined, so the contains() test above
    // has to come first.
    const json& w = item["well"];
    if (!w.is_string()) throw StudyError(path + ".well", "must be the name of a well of the model");
    for (const std::string& name : all)
        if (name == w.get<std::string>()) return {name};
    throw StudyError(path + ".well", "the model has no well \"" + w.get<std::string>() + "\"");
}

std::vector<double> timesOf(const json& item, const std::string& path) {
    if (!item.contains("times")) throw StudyError(path + ".times", "is required: a list of times in h");
    const json& t = item["times"];
    if (!t.is_array() || t.empty()) throw StudyError(path + ".times", "must be a non-empty list of times in h");
    std::vector<double> times;
    for (std::size_t i = 0; i < t.size(); ++i) {
        // Written as a negated comparison so that NaN fails as well as negative numbers. Zero
        // passes here; logLog() narrows the range further for its own use.
        if (!t[i].is_number() || !(t[i].get<double>() >= 0.0) || !std::isfinite(t[i].get<double>()))
            throw StudyError(path + ".times[" + std::to_string(i) + "]", "must be a time in h, 0 or more");
        times.push_back(t[i].get<double>());
    }
    return times;
}

std::vector<FigureColumn> pressures(const json& item, const std::string& path, const Model& base) {
    checkFields(item, path, {"what", "well", "times"});
    std::vector<FigureColumn> columns;
    const std::vector<double> times = timesOf(item, path);
    // Columns run well by well, with the times inside: wells A and B at 1 and 10 h give A at 1, A
    // at 10, B at 1, B at 10.
    for (const std::string& well : wellsOf(item, path, base))
        for (double t : times)
            columns.push_back({well + ":p@" + shortest(t) + "h",
                               well + ": p at " + shortest(t) + " h (" + outputUnits(base).pressure + ")",
                               [well, t](CaseData& c) {
                                   // The function runs long after these loops have ended, which is
                                   // why it captures the well and the time by value.
                                   const std::vector<DataPoint>* h = c.history(well);
                                   if (!h) return kNaN;
                                   std::vector<double> x, y;
                                   for (const DataPoint& p : *h) {
                                       x.push_back(p.x);
                                       y.push_back(p.y);
                                   }
                                   // Pressure is interpolated linearly in ln t, not log-log: 20 at
                                   // 1 h and 18 at 100 h give 19 at 10 h. A time outside the
                                   // case's data gives NaN.
                                   return interpolateInLogTime(x, y, t, false);
                               },
                               outputUnits(base).pressure});
    return columns;
}

std::vector<FigureColumn> logLog(const json& item, const std::string& path, const Model& base) {
    checkFields(item, path, {"what", "well", "period", "times"});
    int period = 1;
    if (item.contains("period")) {
        // The limit is the largest count over all wells, as one item may cover several. With wells
        // of 2 and 4 periods, period 4 is accepted, and the well without it gets NaN.
        std::size_t most = 0;
        for (const Well& w : base.wells) most = std::max(most, w.flowPeriods.size());
        const json& p = item["period"];
        // Compared as long long before the narrowing to int below; otherwise 4294967297 could wrap
        // to 1 and pass.
        if (!p.is_number_integer() || p.get<long long>() < 1 || p.get<long long>() > static_cast<long long>(most))
            throw StudyError(path + ".period", "must be a flow period of the model, 1 to " + std::to_string(most));
        period = p.get<int>();
    }
    const std::vector<double> times = timesOf(item, path);
    // Zero, which timesOf() lets through, has no logarithm and so no place on a log-log curve.
    for (double t : times)
        if (!(t > 0.0)) throw StudyError(path + ".times", "elapsed times of a log-log figure must be above 0");
    std::vector<FigureColumn> columns;
    for (const std::string& well : wellsOf(item, path, base)) {
        const std::string stem = well + ":p" + std::to_string(period) + ":";
        const std::string of = " of period " + std::to_string(period) + " at ";
        const std::string unit = " h (" + outputUnits(base).pressureChange + ")";
        // Each time adds two neighbouring columns, the pressure change and then its derivative.
        // The stem, such as "A:p2:" for period 2 of well A, keeps the names of different wells and
        // periods apart.
        for (double t : times) {
            columns.push_back({stem + "dp@" + shortest(t) + "h", well + ": Δp" + of + shortest(t) + unit,
                               [well, period, t](CaseData& c) {
                                   const LogLogCurve* l = c.logLog(well, period);
                                   // Log-log where both neighbours are positive: 1 at 1 h and 100
                                   // at 100 h give 10 at 10 h, where a line in ln t would give
                                   // 50.5.
                                   return l ? interpolateInLogTime(l->elapsed, l->change, t, true) : kNaN;
                               },
                               outputUnits(base).pressureChange});
            columns.push_back({stem + "derivative@" + shortest(t) + "h", well + ": derivative" + of + shortest(t) + unit,
                               [well, period, t](CaseData& c) {
                                   const LogLogCurve* l = c.logLog(well, period);
                                   // A derivative may be empty or negative at some times. Between
                                   // -1 at 1 h and 3 at 100 h the interpolation falls back to
                                   // linear in ln t, giving 1 at 10 h; next to a NaN it gives NaN.
                                   return l ? interpolateInLogTime(l->elapsed, l->derivative, t, true) : kNaN;
                               },
                               outputUnits(base).pressureChange});
        }
    }
    return columns;
}

std::vector<FigureColumn> finalPressures(const json& item, const std::string& path, const Model& base) {
    checkFields(item, path, {"what", "well"});
    std::vector<FigureColumn> columns;
    for (const std::string& well : wellsOf(item, path, base))
        columns.push_back({well + ":pfinal", well + ": final p (" + outputUnits(base).pressure + ")", [well](CaseData& c) {
                               const std::vector<DataPoint>* h = c.history(well);
                               // Takes the last point as it stands, without interpolation, so
                               // cases that end at different times are each read at their own end.
                               // An empty history counts as none.
                               return h && !h->empty() ? h->back().y : kNaN;
                           },
                           outputUnits(base).pressure});
    return columns;
}

}  // namespace

const std::map<std::string, FigureKind>& figureKinds() {
    // The keys are the accepted values of "what". A new kind needs a builder with the same
    // signature and an entry here; the lookup and the error text listing the known kinds both read
    // this map.
    static const std::map<std::string, FigureKind> kinds = {
        {"pressure", pressures},
        {"logLog", logLog},
        {"finalPressure", finalPressures},
    };
    return kinds;
}

std::vector<FigureColumn> figureColumns(const json& collect, const Model& base) {
    // A null list means the final pressure of every well, since the empty object names none. An
    // empty list is different: it gives no columns.
    if (collect.is_null()) return finalPressures(json::object(), "collect", base);
    if (!collect.is_array()) throw StudyError("collect", "must be a list of figures, like [{ \"what\": \"finalPressure\" }]");
    std::vector<FigureColumn> columns;
    std::set<std::string> names;
    for (std::size_t i = 0; i < collect.size(); ++i) {
        const std::string path = "collect[" + std::to_string(i) + "]";
        const json& item = collect[i];
        // The order matters: the type and the key are tested before "what" is read.
        if (!item.is_object() || !item.contains("what") || !item["what"].is_string())
            throw StudyError(path, "must be an object with \"what\": the kind of figure");
        const auto kind = figureKinds().find(item["what"].get<std::string>());
        if (kind == figureKinds().end()) {
            std::string known;
            for (const auto& [name, builder] : figureKinds()) known += (known.empty() ? "" : ", ") + name;
            throw StudyError(path + ".what", "unknown kind of figure \"" + item["what"].get<std::string>() +
                                                 "\" (known: " + known + ")");
        }
        for (FigureColumn& c : kind->second(item, path, base)) {
            // Names must be unique over all items, not just within one: times [5, 5] clash, and so
            // does a figure asked for one well and again for all wells. The set keeps its own copy
            // of the name, so the column can be moved afterwards.
            if (!names.insert(c.name).second) throw StudyError(path, "collects " + c.name + " a second time");
            columns.push_back(std::move(c));
        }
    }
    return columns;
}

}  // namespace welltest::app
