/*
 * Puts a measured test and its analyses into text: CSV tables, JSON documents and lines for
 * people. The functions write no file and leave their input as it is; the caller gets a string or
 * a JSON value. The JSON type keeps keys in the order they were added, so moving an assignment
 * moves the entry in the output. Data columns use shortest and the readable lines significant,
 * which rounds. resultsText builds on lineText, while resultsLabel picks a single value for a
 * line.
 */
#include "data/DataResults.h"

#include <cmath>

#include "output/ProgramVersion.h"
#include "data/DataUnits.h"
#include "data/TimeStamps.h"
#include "output/NumberText.h"

namespace welltest::app {

using oj = nlohmann::ordered_json;

namespace {

// JSON has no NaN or infinity, so a value that could not be found becomes an explicit null and its
// key stays.
oj finite(double v) { return std::isfinite(v) ? oj(v) : oj(nullptr); }

// An empty field keeps the row's columns in place; a derivative, for one, is NaN when a period has
// a single point.
std::string csvNumber(double v) { return std::isfinite(v) ? shortest(v) : ""; }

oj propertiesJson(const FormationProperties& p) {
    oj o = oj::object();
    // Properties that were not given are left out altogether, so a reader can tell "not given"
    // from a number.
    const auto put = [&](const char* key, const std::optional<double>& v) {
        if (v) o[key] = *v;
    };
    put("thickness_m", p.thickness);
    put("viscosity_mPa_s", p.viscosity);
    put("volumeFactor", p.volumeFactor);
    put("porosity", p.porosity);
    put("totalCompressibility_per_MPa", p.totalCompressibility);
    put("wellRadius_m", p.wellRadius);
    put("area_m2", p.area);
    // The shape factor has a value of its own even without an area, but is reported only together
    // with one.
    if (p.area) o["shapeFactor"] = p.shapeFactor;
    put("permeability_mD", p.permeability);
    return o;
}

}  // namespace

std::string seriesCsv(const MeasuredTest& test) {
    const GaugeData& g = test.gauge;
    // One flag decides both the header and the rows, so the date_time column is in both or in
    // neither.
    const bool stamps = g.origin.has_value();
    std::string out = stamps ? "time_h,date_time,pressure_MPa,count,line\n" : "time_h,pressure_MPa,count,line\n";
    // count and line are read at the same index as time and so must be as long. The hours since
    // the origin are rounded to whole microseconds, not cut off: 1.5 h is 5 400 000 000, even if
    // the product falls a hair short.
    for (std::size_t i = 0; i < g.size(); ++i) {
        out += shortest(g.time[i]) + ",";
        // Stamps of a zoned gauge are in UTC, and say so.
        if (stamps)
            out += formatStamp(*g.origin + static_cast<std::int64_t>(std::llround(g.time[i] * kMicrosecondsPerHour))) +
                   (g.zoned ? "Z," : ",");
        out += shortest(g.pressure[i]) + "," + std::to_string(g.count[i]) + "," + std::to_string(g.line[i]) + "\n";
    }
    return out;
}

std::string periodCsv(const PeriodResponse& r) {
    std::string out =
        "elapsed_h,pressure_change_MPa,derivative_MPa,normalised_change_MPa_per_m3d,normalised_derivative_MPa_per_m3d,"
        "superposition_time,pressure_MPa,count,line\n";
    // The derivative columns alone go through csvNumber, since they may be NaN; the other columns
    // are written as they are.
    for (std::size_t i = 0; i < r.size(); ++i)
        out += shortest(r.elapsed[i]) + "," + shortest(r.change[i]) + "," + csvNumber(r.derivative[i]) + "," +
               shortest(r.normalisedChange(i)) + "," + csvNumber(r.normalisedDerivative(i)) + "," +
               shortest(r.superposition[i]) + "," + shortest(r.pressure[i]) + "," + std::to_string(r.count[i]) + "," +
               std::to_string(r.line[i]) + "\n";
    return out;
}

oj resultsJson(const std::vector<PeriodAnalysis>& analyses, const FormationProperties& properties, double window) {
    oj out;
    out["derivative"] = {{"method", "Bourdet"}, {"window", window}, {"windowUnit", "ln of superposition time"}};
    out["properties"] = propertiesJson(properties);
    oj periods = oj::array();
    for (const PeriodAnalysis& a : analyses) {
        const PeriodResponse& r = a.response;
        oj p;
        p["period"] = r.period;
        p["rate_m3_per_d"] = r.rate;
        p["rateChange_m3_per_d"] = r.rateChange;
        p["start_h"] = r.start;
        p["end_h"] = r.end;
        p["startPressure_MPa"] = r.startPressure;
        p["startLine"] = r.startLine;
        p["points"] = r.size();
        oj lines = oj::array();
        for (const LineResult& l : a.lines) {
            oj lj;
            lj["plot"] = lineKindKey(l.kind);
            lj["range"] = {{"from_h", l.from}, {"to_h", l.to}, {"source", l.rangeSource}};
            // The reason is added to the range object made just before, and the key is missing
            // when there is none.
            if (!l.rangeReason.empty()) lj["range"]["why"] = l.rangeReason;
            lj["fit"] = {{"points", l.fit.points()},
                         {"slope", finite(l.fit.slope)},
                         {"intercept", finite(l.fit.intercept)},
                         {"r2", finite(l.fit.r2)},
                         {"rms", finite(l.fit.rms)},
                         {"slopeStandardError", finite(l.fit.slopeError)}};
            oj results = oj::object();
            // Results are filed under their key, so keys must differ within a line; a repeated one
            // would replace the earlier value.
            for (const ResultValue& v : l.values) results[v.key] = {{"value", finite(v.value)}, {"unit", v.unit}};
            lj["results"] = results;
            if (!l.notes.empty()) lj["notes"] = l.notes;
            lines.push_back(lj);
        }
        // Unlike the notes, the lines are always there: a period without any has an empty array.
        p["lines"] = lines;
        if (!a.notes.empty()) p["notes"] = a.notes;
        periods.push_back(p);
    }
    out["periods"] = periods;
    return withProgramVersion(out);
}

oj dataSummary(const MeasuredTest& test, const std::vector<std::string>& warnings, double window,
               const std::vector<std::string>& files) {
    const GaugeImportReport& r = test.gauge.report;
    oj out;
    // Each section is filled first and then copied into out, so a value set after that copy would
    // not reach the result.
    oj gauge;
    gauge["file"] = test.gauge.file;
    gauge["delimiter"] = r.delimiter;
    gauge["decimalComma"] = r.decimalComma;
    // A file without a header line gives null, which keeps it apart from any line number.
    gauge["headerLine"] = r.headerLine ? oj(*r.headerLine) : oj(nullptr);
    gauge["metadataLines"] = r.metadataLines;
    gauge["timeColumn"] = r.timeColumn;
    gauge["timeUnit"] = r.timeUnit;
    gauge["timeUnitFrom"] = r.timeUnitSource;
    gauge["pressureColumn"] = r.pressureColumn;
    gauge["pressureUnit"] = r.pressureUnit;
    gauge["pressureUnitFrom"] = r.pressureUnitSource;
    gauge["pressureReference"] = referenceName(r.reference);
    gauge["rows"] = r.rows;
    gauge["repeatedTimesAveraged"] = r.duplicatesAveraged;
    out["gauge"] = gauge;
    oj rates;
    rates["source"] = test.rateSource;
    // The unit and the gas flag come from a rate history; without one only the source and the
    // periods are given.
    if (test.rateHistory) {
        rates["unit"] = test.rateHistory->rateUnit;
        rates["unitFrom"] = test.rateHistory->rateUnitSource;
        rates["gas"] = test.rateHistory->gas;
    }
    // Made as an array from the start, since a default JSON value with nothing added would come
    // out as null instead of [].
    oj periods = oj::array();
    for (const FlowPeriod& p : test.periods) periods.push_back({{"duration_h", p.duration}, {"rate_m3_per_d", p.rate}});
    rates["flowPeriods"] = periods;
    out["rates"] = rates;
    oj zero;
    zero["from"] = test.zeroSource;
    // The Z marks UTC for a zoned gauge, as in the date_time column of seriesCsv.
    if (test.zeroStamp) zero["dateTime"] = formatStamp(*test.zeroStamp) + (test.gauge.zoned ? "Z" : "");
    out["timeZero"] = zero;
    oj edits = oj::array();
    for (const EditRecord& e : test.edits)
        edits.push_back({{"edit", e.edit}, {"detail", e.detail}, {"pointsBefore", e.pointsBefore}, {"pointsAfter", e.pointsAfter}});
    out["edits"] = edits;
    const DataQuality& q = test.quality;
    oj quality;
    oj gaps = oj::array(), spikes = oj::array();
    for (const DataGap& g : q.gaps)
        gaps.push_back({{"from_h", g.from}, {"to_h", g.to}, {"fromLine", g.fromLine}, {"toLine", g.toLine}});
    for (const DataSpike& s : q.spikes)
        spikes.push_back({{"time_h", s.time}, {"line", s.line}, {"deviationMPa", s.deviation}});
    quality["gaps"] = gaps;
    quality["spikes"] = spikes;
    quality["repeatedTimesAveraged"] = q.duplicatesAveraged;
    quality["outliersDropped"] = q.outliersDropped;
    // The same sentences the console can show, next to the numbers they are made from; they follow
    // outliersDropped, so a drop must come before this summary.
    quality["findings"] = qualityLines(q);
    out["dataQuality"] = quality;
    out["points"] = test.gauge.size();
    out["derivativeWindow"] = window;
    out["notes"] = test.notes;
    oj all = oj::array();
    for (const std::string& n : r.notes) all.push_back(n);
    out["importNotes"] = all;
    out["warnings"] = warnings;
    out["files"] = files;
    return withProgramVersion(out);
}

std::string lineText(const LineResult& l) {
    std::string s = std::string(lineKindName(l.kind)) + " " + significant(l.from, 3) + " to " + significant(l.to, 3) +
                    " h (" + l.rangeSource + "), " + std::to_string(l.fit.points()) + " points, R² " +
                    significant(l.fit.r2, 5);
    // The unit-slope line is given without an rms in MPa; the other kinds have one.
    if (l.kind != LineKind::unitSlope) s += ", rms " + significant(l.fit.rms, 2) + " MPa";
    std::string values;
    for (const ResultValue& v : l.values) {
        // Two pressures get seven digits, because four would cut 34.56789 MPa to 34.57 and hide
        // small differences between large values.
        const int digits = v.key == "pStar" || v.key == "averagePressure" ? 7 : 4;
        // The skin is rounded to hundredths before it is shortened, so 3.14159 reads 3.14 and
        // 0.004 reads 0, where four significant digits alone would suggest more precision.
        values += (values.empty() ? "" : ", ") + v.symbol + " = " +
                  (v.key == "skin" ? significant(std::round(v.value * 100) / 100, 4) : significant(v.value, digits)) +
                  (v.unit.empty() ? "" : " " + v.unit);
    }
    if (!values.empty()) s += ": " + values;
    if (!l.rangeReason.empty()) s += "; " + l.rangeReason;
    for (const std::string& n : l.notes) s += "; " + n;
    return s;
}

std::string resultsLabel(const LineResult& l) {
    // The outer loop runs over the keys, so their order here decides and not the order of the
    // line's values: with both storage and permeability present, storage is shown.
    for (const char* key : {"storage", "permeability", "halfLengthRootPermeability", "fractureConductivity", "poreVolume"})
        for (const ResultValue& v : l.values)
            if (v.key == key) return v.symbol + " = " + significant(v.value) + " " + v.unit;
    // With none of those the slope stands in as "m = …", and a line without even a slope is
    // labelled with the name of its kind.
    for (const ResultValue& v : l.values)
        if (v.key == "slope") return "m = " + significant(v.value) + " " + v.unit;
    return lineKindName(l.kind);
}

std::string resultsText(const std::vector<PeriodAnalysis>& analyses, const std::vector<FlowPeriod>& periods,
                        const std::string& rateUnit, const std::string& change) {
    std::string out;
    for (const PeriodAnalysis& a : analyses) {
        const PeriodResponse& r = a.response;
        // The last point gives the change and the time at the end of the period, so each response
        // needs at least one point. The caller supplies the word for the change.
        out += periodName(periods, r.period, rateUnit) + ": " + std::to_string(r.size()) + " points, Δq " +
               significant(r.rateChange) + " " + rateUnit + ", " + change + " " + significant(r.change.back()) + " MPa after " + significant(r.elapsed.back()) + " h\n";
        for (const LineResult& l : a.lines) out += "  " + lineText(l) + "\n";
        // Notes on the period go in brackets, which sets them apart from its lines above.
        for (const std::string& n : a.notes) out += "  (" + n + ")\n";
    }
    return out;
}

}  // namespace welltest::app
