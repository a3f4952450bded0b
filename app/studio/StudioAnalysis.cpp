/*
 * Answers two requests of the studio with JSON: studioData analyses a measured test, and
 * studioModel computes an analytical model's pressure at the times of that test's gauge. Both pass
 * the request through dataRequest and then load the test, so the same files, import options and
 * smoothing window apply to each. Both also build their curves with periodResponse and
 * responseJson, which makes measured and modelled responses comparable. Bad input throws a
 * ModelError that names the request's field, while an error of that type inside the loops over
 * flow periods costs just the period concerned.
 */
#include "studio/StudioAnalysis.h"

#include <chrono>
#include <cmath>
#include <filesystem>

#include "analytical/engine/AnalyticalRun.h"
#include "analytical/engine/ModelMapping.h"
#include "data/DataQuality.h"
#include "data/DataResults.h"
#include "data/Interpretation.h"
#include "data/MeasuredTest.h"
#include "data/PeriodResponse.h"
#include "model/ModelFile.h"
#include "plot/StraightLineFigures.h"
#include "studio/StudioImport.h"

namespace welltest::app {

using oj = nlohmann::ordered_json;

namespace {

// Turns a file name of the request into a path through the studio folder, whose refusal becomes
// the error text. A missing key, null and an empty string all mean that no file was chosen, which
// gives "" for an optional file. contains must come first, because indexing a const JSON object
// with a missing key is undefined.
std::string fileOf(const StudioFolder& folder, const nlohmann::json& request, const char* key, bool required) {
    if (!request.contains(key) || request[key].is_null() || (request[key].is_string() && request[key].get<std::string>().empty())) {
        if (required) throw ModelError(key, "no file chosen");
        return "";
    }
    if (!request[key].is_string()) throw ModelError(key, "must be a file name inside the studio's folder");
    const StudioFolder::Resolved r = folder.resolve(request[key].get<std::string>());
    if (!r.path) throw ModelError(key, r.refusal);
    return r.path->string();
}

// "properties.thickness", or "period" at the top of the request.
std::string fieldName(const std::string& field, const char* key) { return field.empty() ? key : field + "." + key; }

// No value comes back for a missing key or null, so callers can tell "not given" from 0. The same
// holds when the parent is not an object: a "properties" of null simply leaves each property
// unset. A value of the wrong type throws.
std::optional<double> number(const nlohmann::json& object, const char* key, const std::string& field) {
    if (!object.is_object() || !object.contains(key) || object[key].is_null()) return std::nullopt;
    if (!object[key].is_number()) throw ModelError(fieldName(field, key), "must be a number");
    const double v = object[key].get<double>();
    if (!std::isfinite(v)) throw ModelError(fieldName(field, key), "must be a finite number");
    return v;
}

// An absent value stays absent; a given 0 is refused like a negative number.
std::optional<double> positive(const nlohmann::json& object, const char* key, const std::string& field) {
    const auto v = number(object, key, field);
    if (v && !(*v > 0.0)) throw ModelError(fieldName(field, key), "must be above 0");
    return v;
}

// A checked request. The window is the smoothing length from bourdetL, 0.1 when none is given;
// period counts from 1, and unset means that every period is analysed.
struct DataRequest {
    std::string gauge, rates;
    FormationProperties properties;
    double window = 0.1;
    std::optional<int> period;
    LineRanges ranges;
    DataImportOptions import;  // welltest data's reading options; the rate file is `rates`
};

DataRequest dataRequest(const StudioFolder& folder, const nlohmann::json& q) {
    if (!q.is_object()) throw ModelError("", "the request must be a JSON object");
    DataRequest r;
    r.gauge = fileOf(folder, q, "gauge", true);
    r.rates = fileOf(folder, q, "rates", false);
    r.import = studioImportOptions(q.value("import", nlohmann::json()));
    // Must follow the line above, which replaces the whole import structure and would wipe the
    // name.
    r.import.ratesFile = r.rates;
    const nlohmann::json p = q.value("properties", nlohmann::json::object());
    FormationProperties& fp = r.properties;
    fp.thickness = positive(p, "thickness", "properties");
    fp.viscosity = positive(p, "viscosity", "properties");
    fp.volumeFactor = positive(p, "volumeFactor", "properties");
    fp.porosity = positive(p, "porosity", "properties");
    // Porosity is a fraction: 0.2 passes, while 20, meant as a percentage, is refused.
    if (fp.porosity && *fp.porosity > 1.0) throw ModelError("properties.porosity", "must be at most 1");
    fp.totalCompressibility = positive(p, "totalCompressibility", "properties");
    fp.wellRadius = positive(p, "wellRadius", "properties");
    if (const auto L = number(q, "bourdetL", "")) {
        if (!(*L >= 0.0 && *L <= 2.0)) throw ModelError("bourdetL", "must be between 0 (no smoothing) and 2");
        r.window = *L;
    }
    // A fraction is dropped, so 2.9 asks for period 2. How many periods there are is known once
    // the test is loaded, so studioData checks the range.
    if (const auto period = number(q, "period", "")) r.period = static_cast<int>(*period);
    if (q.contains("semilogRange") && !q["semilogRange"].is_null()) {
        const nlohmann::json& s = q["semilogRange"];
        if (!s.is_array() || s.size() != 2 || !s[0].is_number() || !s[1].is_number())
            throw ModelError("semilogRange", "must be two elapsed times [A, B] in h");
        const double a = s[0].get<double>(), b = s[1].get<double>();
        // A needs no finite test of its own, since it lies below a finite B. [1, 10] passes; [10,
        // 1] and [0, 5] do not.
        if (!(a > 0.0 && b > a && std::isfinite(b))) throw ModelError("semilogRange", "must be 0 < A < B (h)");
        r.ranges.semilog = std::make_pair(a, b);
    }
    if (q.contains("lineRanges") && !q["lineRanges"].is_null()) {
        const nlohmann::json& lines = q["lineRanges"];
        if (!lines.is_object()) throw ModelError("lineRanges", "must be an object of ranges [A, B] in h");
        // Each key is paired with the address of its range, so that one loop can check and fill
        // all three.
        const std::pair<const char*, std::optional<std::pair<double, double>>*> kinds[] = {
            {"squareRoot", &r.ranges.squareRoot}, {"quarterRoot", &r.ranges.quarterRoot}, {"cartesian", &r.ranges.cartesian}};
        for (const auto& [key, range] : kinds) {
            if (!lines.contains(key) || lines[key].is_null()) continue;
            const nlohmann::json& s = lines[key];
            const std::string field = std::string("lineRanges.") + key;
            if (!s.is_array() || s.size() != 2 || !s[0].is_number() || !s[1].is_number())
                throw ModelError(field, "must be two elapsed times [A, B] in h");
            const double a = s[0].get<double>(), b = s[1].get<double>();
            if (!(a > 0.0 && b > a && std::isfinite(b))) throw ModelError(field, "must be 0 < A < B (h)");
            *range = std::make_pair(a, b);
        }
        // An unknown name is an error, so that a misspelt line does not silently lose its range.
        // It is looked for last, after the ranges of the known lines.
        for (const auto& [key, value] : lines.items())
            if (key != "squareRoot" && key != "quarterRoot" && key != "cartesian")
                throw ModelError("lineRanges." + key, "is not a line of the studio (squareRoot, quarterRoot, cartesian)");
    }
    return r;
}

// As `welltest data` reads a test with the same options (a dense record
// averaged unless told).
MeasuredTest loadTest(const DataRequest& r) { return loadMeasuredTest(r.gauge, r.import); }

// JSON has no NaN or infinity. Null takes their place instead of dropping the point, so that an
// index still means the same point in arrays sent side by side.
oj finiteArray(const std::vector<double>& v) {
    oj a = oj::array();
    for (double x : v) a.push_back(std::isfinite(x) ? oj(x) : oj(nullptr));
    return a;
}

oj responseJson(const PeriodResponse& r, const std::vector<FlowPeriod>& periods) {
    return {{"period", r.period},        {"name", periodName(periods, r.period)}, {"rateChange", r.rateChange},
            {"elapsed", finiteArray(r.elapsed)}, {"change", finiteArray(r.change)},  {"derivative", finiteArray(r.derivative)}};
}

oj periodsJson(const std::vector<FlowPeriod>& periods) {
    oj a = oj::array();
    // Start times are the running sum of the durations: periods of 10, 24 and 5 h start at 0, 10
    // and 34 h.
    double start = 0.0;
    for (const FlowPeriod& f : periods) {
        a.push_back({{"start", start}, {"duration", f.duration}, {"rate", f.rate}});
        start += f.duration;
    }
    return a;
}

oj pointJson(const std::pair<double, double>& p) { return oj::array({p.first, p.second}); }

// The specialised plots of one analysed period, as the command draws them:
// each with its fitted line when the analysis has one, else its points
// (no Horner plot but a build-up's, no Cartesian plot of a shut-in).
oj plotsJson(const PeriodAnalysis& a, const std::vector<FlowPeriod>& periods, const std::string& gaugeName) {
    oj plots = oj::array();
    for (LineKind kind : {LineKind::semilog, LineKind::horner, LineKind::squareRoot, LineKind::quarterRoot, LineKind::cartesian}) {
        // Pseudo-steady state is a flowing period's: a shut-in's superposition of Δt is 0 throughout.
        if (kind == LineKind::cartesian && a.response.rate == 0.0) continue;
        const LineResult* fitted = nullptr;
        // Should the analysis hold several lines of one kind, the last one is used. The pointer
        // refers into a.lines, which does not change here.
        for (const LineResult& l : a.lines)
            if (l.kind == kind) fitted = &l;
        const StraightLineFigure f = fitted ? straightLineFigure(a.response, *fitted, periods, gaugeName, false)
                                            : straightLinePoints(kind, a.response, periods, gaugeName, false);
        if (f.x.empty()) continue;  // Horner's of a period that is no build-up
        // "line" starts as null and is replaced when there is a fit, so the key is present in each
        // plot. The elapsed times go along because x is the plot's own coordinate.
        oj p = {{"plot", lineKindKey(kind)}, {"name", lineKindName(kind)}, {"title", f.title}, {"xLabel", f.xLabel},
                {"yLabel", f.yLabel}, {"logX", f.logX}, {"reverseX", f.reverseX}, {"x", finiteArray(f.x)},
                {"y", finiteArray(f.y)}, {"elapsed", finiteArray(a.response.elapsed)}, {"line", nullptr}};
        if (fitted) {
            p["line"] = {{"first", f.first}, {"last", f.last}, {"from", pointJson(f.lineFrom)}, {"to", pointJson(f.lineTo)},
                         {"marker", f.marker ? oj{{"at", pointJson(*f.marker)}, {"label", f.markerLabel}} : oj(nullptr)},
                         {"annotations", f.annotations}, {"notes", fitted->notes}};
        }
        plots.push_back(std::move(p));
    }
    return plots;
}

}  // namespace

// The response of each period is sent, while the straight-line analysis covers just the chosen
// period, or all of them when none is chosen. A period number outside the test is refused before
// any of that work.
oj studioData(const StudioFolder& folder, const nlohmann::json& request) {
    const DataRequest r = dataRequest(folder, request);
    const MeasuredTest test = loadTest(r);
    const int count = static_cast<int>(test.periods.size());
    if (r.period && (*r.period < 1 || *r.period > count))
        throw ModelError("period", "must be between 1 and " + std::to_string(count));
    std::vector<std::string> warnings = test.gauge.report.warnings;
    std::vector<PeriodAnalysis> analyses;
    oj responses = oj::array();
    for (int p = 1; p <= count; ++p) {
        try {
            PeriodResponse response = periodResponse(test.gauge, test.periods, p, r.window);
            // Must come before the response is moved into the analysis. If the analysis then
            // throws, the curve stays in the answer and a warning is added to it.
            responses.push_back(responseJson(response, test.periods));
            // The lines of the period asked for (every period when none is):
            // the range picked on the page is that period's.
            if (!r.period || *r.period == p)
                analyses.push_back(analysePeriod(std::move(response), test.periods, r.properties, r.ranges));
        } catch (const ModelError& e) {
            warnings.push_back(std::string("not analysed: ") + e.what());
        }
    }
    oj out;
    // Built after the loop, so that its warnings include the periods that could not be analysed as
    // well as those of the gauge file.
    oj summary = dataSummary(test, warnings, r.window, {});
    // The summary's own file entry is not sent; the names relative to the studio folder are given
    // below instead.
    summary.erase("files");
    out["preview"] = std::move(summary);
    out["quality"] = qualityLines(test.quality);
    out["gauge"] = folder.relativeName(r.gauge);
    out["rates"] = r.rates.empty() ? oj(nullptr) : oj(folder.relativeName(r.rates));
    out["history"] = {{"time", finiteArray(test.gauge.time)}, {"pressure", finiteArray(test.gauge.pressure)}};
    out["periods"] = periodsJson(test.periods);
    out["responses"] = std::move(responses);
    // Null when no period could be analysed. A chosen period that failed leaves the list empty
    // too, and its plots then come out as an empty array.
    out["results"] = analyses.empty() ? oj(nullptr) : resultsJson(analyses, r.properties, r.window);
    // The chosen period's specialised plots (none before a period is chosen).
    if (r.period && analyses.size() == 1)
        out["plots"] = plotsJson(analyses.front(), test.periods, std::filesystem::path(r.gauge).filename().string());
    else
        out["plots"] = oj::array();
    return out;
}

// Computes the model's pressure history and period responses for the loaded test. The clock starts
// before the request is read, so the reported milliseconds include loading the files.
oj studioModel(const StudioFolder& folder, const nlohmann::json& request) {
    const auto started = std::chrono::steady_clock::now();
    const DataRequest r = dataRequest(folder, request);
    const nlohmann::json m = request.value("model", nlohmann::json::object());
    const auto k = positive(m, "permeability", "model"), C = positive(m, "storage", "model");
    // Skin may be zero or negative, so it is read with number and not with positive; without one
    // the model uses 0.
    const auto S = number(m, "skin", "model");
    if (!k) throw ModelError("model.permeability", "is needed (mD)");
    if (!C) throw ModelError("model.storage", "is needed (m3/MPa)");
    const FormationProperties& fp = r.properties;
    // The analysis accepts missing properties, but the model needs all six. They are checked
    // before the test is read, and the dereferences further down rely on it.
    const std::pair<const char*, std::optional<double>> needed[] = {
        {"thickness", fp.thickness}, {"viscosity", fp.viscosity}, {"volumeFactor", fp.volumeFactor},
        {"porosity", fp.porosity}, {"totalCompressibility", fp.totalCompressibility}, {"wellRadius", fp.wellRadius}};
    for (const auto& [key, value] : needed)
        if (!value) throw ModelError(std::string("properties.") + key, "is needed for the model");
    const MeasuredTest test = loadTest(r);
    if (test.gauge.size() == 0) throw ModelError("gauge", "no points");
    // The first gauge reading serves as the model's initial pressure. The test for an empty gauge
    // above has to come first, as front() needs a point.
    const double initial = test.gauge.pressure.front();

    // The model as a model file would give it: a vertical well with storage
    // and skin in a reservoir far larger than the test sees (a no-flow
    // circle of 10 km), the data's flow periods.
    nlohmann::json flow = nlohmann::json::array();
    for (const FlowPeriod& f : test.periods) flow.push_back({{"duration", f.duration}, {"rate", f.rate}});
    // A braced list of pairs that start with a string becomes a JSON object. The extra braces
    // around the well make "wells" an array with one object in it.
    const nlohmann::json model = {
        {"reservoir",
         {{"initialPressure", initial}, {"permeability", *k}, {"thickness", *fp.thickness}, {"viscosity", *fp.viscosity},
          {"volumeFactor", *fp.volumeFactor}, {"porosity", *fp.porosity}, {"totalCompressibility", *fp.totalCompressibility}}},
        {"wells",
         {{{"name", "well"}, {"type", "vertical"}, {"location", {0, 0}}, {"radius", *fp.wellRadius}, {"skin", S.value_or(0.0)},
           {"storage", *C}, {"flowPeriods", flow}}}},
        {"boundary", {{"shape", "circle"}, {"centre", {0, 0}}, {"radius", 10000}, {"condition", "noFlow"}}}};
    const AnalyticalModel mapped = analyticalModel(parseModel(model.dump()));

    // The model at the gauge's own times, read as the gauge is.
    GaugeData modelled = test.gauge;
    // Before time 0 (the static record) the model stands at p_i.
    std::vector<double> after;
    // Must use the same condition as the loop below, which takes the drawdowns one after another.
    // For times -1, 0, 0.5 and 2, the list is 0.5 and 2: the first two points get the initial
    // pressure, and the last two take drawdown 0 and 1.
    for (double t : test.gauge.time)
        if (t > 0.0) after.push_back(t);
    const std::vector<double> drawdown = analyticalDrawdowns(mapped, mapped.activeWell, after);
    for (std::size_t i = 0, j = 0; i < modelled.size(); ++i)
        modelled.pressure[i] = test.gauge.time[i] > 0.0 ? initial - drawdown[j++] : initial;
    // These came with the copy of the measured record and do not belong to the modelled pressures.
    modelled.firstReading.clear();
    oj responses = oj::array();
    // The same periods and window as for the data. A skipped period makes this list shorter than
    // the test's, so entries are to be matched by their "period" value and not by position.
    for (int p = 1; p <= static_cast<int>(test.periods.size()); ++p) {
        try {
            responses.push_back(responseJson(periodResponse(modelled, test.periods, p, r.window), test.periods));
        } catch (const ModelError&) {
            // A period the model's pressure does not move in has no log-log data.
        }
    }
    oj out;
    out["description"] = mapped.description;
    out["notes"] = mapped.notes;
    out["history"] = {{"time", finiteArray(modelled.time)}, {"pressure", finiteArray(modelled.pressure)}};
    out["responses"] = std::move(responses);
    out["milliseconds"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    return out;
}

}  // namespace welltest::app
