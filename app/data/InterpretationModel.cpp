/*
 * Turns the straight lines fitted to a measured test into a JSON model from which a match can
 * start. The formation properties and a semilog permeability are checked first, since the rest is
 * computed from them. k, skin and storage then give the size of the circular reservoir, the well's
 * start values and the bounds of the match. Import options are copied only where they differ from
 * their defaults, and assumed values are reported as notes. The finished JSON goes through the
 * model parser before it is returned.
 */
#include "data/InterpretationModel.h"

#include <cmath>

#include "data/PeriodResponse.h"
#include "model/ModelFile.h"
#include "output/NumberText.h"

namespace welltest::app {

namespace {

using oj = nlohmann::ordered_json;

// Both paths are made absolute and normalised as text before they are compared, so symbolic links
// are not resolved. A gauge at /work/data/g.csv seen from /work/models becomes ../data/g.csv.
std::string relativeTo(const std::string& path, const std::filesystem::path& folder) {
    const std::filesystem::path whole = std::filesystem::absolute(path).lexically_normal();
    // A model file named without a directory has an empty parent path; "." makes the current
    // directory its base.
    const std::filesystem::path base = std::filesystem::absolute(folder.empty() ? "." : folder).lexically_normal();
    const std::filesystem::path r = whole.lexically_relative(base);
    // No relative path exists between different roots, such as two Windows drives; the absolute
    // path is then written instead.
    return r.empty() ? whole.string() : r.string();
}

// The analysed period whose semilog line gives k: the last build-up's, else
// the last one's.
const PeriodAnalysis* radialFlowPeriod(const std::vector<PeriodAnalysis>& analyses) {
    const PeriodAnalysis* found = nullptr;
    for (const PeriodAnalysis& a : analyses)
        for (const LineResult& l : a.lines)
            if (l.kind == LineKind::semilog && resultValue(l, "permeability")) found = &a;
    // Null when no semilog line carries a permeability, which the caller must test. The pointer
    // leads into the caller's vector and lasts only as long as that does.
    return found;
}

// Four significant digits: a start and bounds, not results. Tidied in
// metric units, so that a field file starts its match where the metric
// one does.
double tidy(double v) { return std::stod(significant(v, 4)); }

// A metric value as the file writes it: in its units, to fifteen digits (a
// property typed in feet comes back as typed, not 32.800000000000004).
double written(double metric, Quantity quantity, UnitSystem units) {
    // Metric values skip the trip through text and keep their full precision.
    if (units == UnitSystem::metric) return metric;
    return std::stod(significant(fromMetric(metric, quantity, units), 15));
}

}  // namespace

// The inputs' test and analyses pointers must be set, as they are dereferenced without a test. The
// file argument serves only to find the folder that paths are relative to; nothing is written to
// disk here.
InterpretationModel interpretationModel(const InterpretationInputs& in, const std::filesystem::path& file) {
    const FormationProperties& fp = in.properties;
    const std::vector<std::pair<const char*, bool>> needed = {
        {"--thickness", fp.thickness.has_value()},   {"--viscosity", fp.viscosity.has_value()},
        {"--volume-factor", fp.volumeFactor.has_value()}, {"--porosity", fp.porosity.has_value()},
        {"--compressibility", fp.totalCompressibility.has_value()}, {"--well-radius", fp.wellRadius.has_value()}};
    // Gathers every absent option, so that one run reports them all: without viscosity and
    // porosity the message ends in "--viscosity, --porosity".
    std::string missing;
    for (const auto& [option, have] : needed)
        if (!have) missing += (missing.empty() ? "" : ", ") + std::string(option);
    // The optionals of these six properties are dereferenced further down, which relies on this
    // check coming first.
    if (!missing.empty()) throw ModelError("--write-model", "a model needs the formation and fluid: give " + missing);
    const PeriodAnalysis* radial = radialFlowPeriod(*in.analyses);
    if (!radial) throw ModelError("--write-model", "no semilog line gave k to start from: give --semilog-range");
    InterpretationModel out;
    const UnitSystem units = in.units;
    const auto w = [&](double metric, Quantity q) { return written(metric, q, units); };
    const auto withUnit = [&](double metric, Quantity q) {
        return significant(fromMetric(metric, q, units)) + " " + unitName(q, units);
    };
    const LineResult* semilog = nullptr;
    const LineResult* unitSlope = nullptr;
    for (const LineResult& l : radial->lines) {
        if (l.kind == LineKind::semilog) semilog = &l;
        if (l.kind == LineKind::unitSlope) unitSlope = &l;
    }
    const double k = *resultValue(*semilog, "permeability");
    const double skin = resultValue(*semilog, "skin").value_or(0.0);
    double storage = 0.01;
    // Without a unit slope, or with one that gave no storage, the default of 0.01 stays and a note
    // says so.
    if (const auto c = unitSlope ? resultValue(*unitSlope, "storage") : std::nullopt) storage = *c;
    else out.notes.push_back("--write-model: no unit slope gave C; the model starts from " + withUnit(storage, Quantity::storage));

    const MeasuredTest& test = *in.test;
    // The reservoir reaches ten times as far as the test saw: sqrt(4 η t) at
    // the end of the record.
    const double eta = k / (kDiffusivityConstant * *fp.viscosity * *fp.porosity * *fp.totalCompressibility);
    double end = 0.0;
    for (const FlowPeriod& p : test.periods) end += p.duration;
    // Rounded up to a power of ten and never below 1000 m. With k = 10, viscosity 1, porosity 0.2,
    // compressibility 0.001 and 100 h, eta is about 177.7 m²/h, the reach about 267 m, ten times
    // that 2666 m, and the radius 10000 m.
    const double radius = std::max(1000.0, std::pow(10.0, std::ceil(std::log10(10.0 * std::sqrt(4.0 * eta * end)))));
    out.notes.push_back("--write-model: a circle of " + withUnit(radius, Quantity::length) + " with no flow across it, ten times as far as "
                        "the test saw; k, S and C from the lines of " + periodName(test.periods, radial->response.period));

    const std::filesystem::path folder = file.parent_path();
    const DataImportOptions& o = in.import;
    // An ordered JSON object keeps insertion order, so the order of these assignments is the order
    // of keys in the model.
    oj well;
    well["name"] = "W1";
    well["location"] = oj::array({0, 0});
    well["radius"] = w(*fp.wellRadius, Quantity::length);
    well["skin"] = std::round(skin * 1000.0) / 1000.0;
    well["storage"] = w(tidy(storage), Quantity::storage);
    if (!o.ratesFile.empty()) {
        oj f;
        f["rateFile"] = relativeTo(o.ratesFile, folder);
        const RateImportOptions& r = o.rates;
        if (!r.rateUnit.empty()) f["rateUnit"] = r.rateUnit;
        if (!r.timeUnit.empty()) f["timeUnit"] = r.timeUnit;
        if (r.dateFormat != "detect") f["dateFormat"] = r.dateFormat;
        if (r.delimiter != "detect") f["delimiter"] = r.delimiter;
        if (!r.timeColumn.empty()) f["timeColumn"] = r.timeColumn;
        if (!r.rateColumn.empty()) f["rateColumn"] = r.rateColumn;
        // The decimal comma can be asked for in two places; either one sets the same key.
        if (r.decimalComma || o.rateDecimal == "comma") f["decimalComma"] = true;
        well["flowPeriods"] = f;
    } else {
        oj periods = oj::array();
        // Only the rate is converted; durations are in hours in both unit systems.
        for (const FlowPeriod& p : test.periods) periods.push_back({{"duration", p.duration}, {"rate", w(p.rate, Quantity::liquidRate)}});
        well["flowPeriods"] = periods;
    }

    // Stays empty when every option has its default, and the match block then gets no import key.
    oj import = oj::object();
    const GaugeImportOptions& g = o.gauge;
    if (g.delimiter != "detect") import["delimiter"] = g.delimiter;
    if (g.decimalComma) import["decimalComma"] = true;
    if (g.headerLine) import["headerLine"] = *g.headerLine;
    if (!g.timeColumn.empty()) import["timeColumn"] = g.timeColumn;
    if (!g.timeUnit.empty()) import["timeUnit"] = g.timeUnit;
    if (g.dateFormat != "detect") import["dateFormat"] = g.dateFormat;
    if (!g.pressureUnit.empty()) import["pressureUnit"] = g.pressureUnit;
    for (const auto& [key, on] : {std::pair{"refuseDuplicates", g.refuseDuplicates}, std::pair{"sort", g.sort},
                                  std::pair{"dropDuplicates", g.dropDuplicates}, std::pair{"refuseBadRows", g.refuseBadRows},
                                  std::pair{"dropOutliers", o.edits.dropOutliers}})
        if (on) import[key] = true;
    // With a rate file the model's own places the data; with lists the
    // time zero given, if any.
    if (o.ratesFile.empty() && !o.timeZero.empty()) import["timeZero"] = o.timeZero;
    if (!o.ratesFile.empty() && !o.timeZero.empty())
        throw ModelError("--write-model", "the model's rate file places the data at its first rate: leave --time-zero out");
    if (o.edits.timeShift != 0.0) import["timeShift"] = o.edits.timeShift;
    if (!o.edits.cuts.empty()) import["cuts"] = o.edits.cuts;
    if (o.edits.decimatePerDecade > 0) import["decimate"] = o.edits.decimatePerDecade;

    oj model;
    if (units != UnitSystem::metric) model["units"] = unitSystemName(units);
    model["description"] = "The interpretation of " + std::filesystem::path(in.gaugeFile).filename().string() +
                           " by welltest data: the lines' k, S and C as the start of a match";
    // The pressure when period 1 began: the last reading at or before time
    // 0 (the match frees it).
    double initial = test.gauge.pressure.front();
    // Relies on times in ascending order, as it stops at the first one after zero. Times of -2, -1
    // and 0.5 give the reading at -1; a record that starts after zero keeps its first reading.
    for (std::size_t i = 0; i < test.gauge.size() && test.gauge.time[i] <= 0.0; ++i) initial = test.gauge.pressure[i];
    model["reservoir"] = {{"initialPressure", w(tidy(initial), Quantity::pressure)},
                          {"permeability", std::round(k * 1000.0) / 1000.0},
                          {"thickness", w(*fp.thickness, Quantity::length)},
                          {"viscosity", w(*fp.viscosity, Quantity::viscosity)},
                          {"volumeFactor", *fp.volumeFactor},
                          {"porosity", *fp.porosity},
                          {"totalCompressibility", w(*fp.totalCompressibility, Quantity::compressibility)}};
    model["schedule"] = {{"stepsPerDecade", 20}, {"firstTime", 0.001}};
    model["wells"] = oj::array({well});
    // The centre is the well's own location, so the well sits in the middle of the circle.
    model["boundary"] = {{"shape", "circle"}, {"centre", oj::array({0, 0})}, {"radius", w(radius, Quantity::length)}, {"condition", "noFlow"}};
    oj match;
    match["data"] = relativeTo(in.gaugeFile, folder);
    match["column"] = test.gauge.report.pressureColumn;
    if (!import.empty()) match["import"] = import;
    // The paths must follow the layout built above, the single well being /wells/0. Storage of
    // 0.01 may range from 0.0005 to 0.2 in metric units. The skin's upper bound is 50 until twice
    // the start exceeds it: a skin of 40 gives 80.
    match["parameters"] =
        oj::array({{{"path", "/reservoir/permeability"}, {"min", tidy(k / 20.0)}, {"max", tidy(k * 20.0)}},
                   {{"path", "/wells/0/skin"}, {"min", -5}, {"max", tidy(std::max(50.0, 2.0 * skin))}},
                   {{"path", "/wells/0/storage"},
                     {"min", w(tidy(storage / 20.0), Quantity::storage)},
                     {"max", w(tidy(storage * 20.0), Quantity::storage)}}});
    model["match"] = match;
    // The program's own reader has the last word on what it wrote.
    parseModelRelativeTo(model.dump(), folder);
    // Moved only after the parse, which reads the same object; an exception there leaves the
    // function with no model returned.
    out.model = std::move(model);
    return out;
}

}  // namespace welltest::app
