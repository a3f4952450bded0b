/*
 * Carries a match from the units of the model file to metric and back. fileUnitsOf reads the units
 * from the document as written, metricProblem applies them before the fit, and resultInFileUnits
 * puts the fitted numbers into a copy of that same document afterwards. The FileUnits must come
 * from the original document, since the converted one calls itself metric. Positions on a scale go
 * through the full conversion, while widths and errors are only scaled by the size of the unit.
 */
#include "match/MatchInFileUnits.h"

#include <cmath>

#include "match/BarrierDistance.h"
#include "match/HistoryMatch.h"
#include "model/ModelFile.h"
#include "model/ModelParameter.h"

namespace welltest::app {

namespace {

// Infinite interval ends and NaN pass through unchanged, so an open interval stays open in either
// system.
double converted(double v, NumberUnit unit, UnitSystem system, bool toMetricUnits) {
    if (!std::isfinite(v)) return v;
    return toMetricUnits ? toMetric(v, unit, system) : fromMetric(v, unit, system);
}

}  // namespace

FileUnits fileUnitsOf(const nlohmann::json& model) {
    FileUnits u;
    const Model parsed = parseModel(model.dump());
    u.system = parsed.units;
    // The map stays empty for a metric file, where the conversions below return before they would
    // look at it.
    if (u.system != UnitSystem::metric) u.numbers = modelNumberUnits(model.dump());
    return u;
}

NumberUnit parameterUnit(const std::string& path, const FileUnits& units) {
    // Tested before the map: a barrier's distance stands for the positions of two end points,
    // which resultInFileUnits writes one coordinate at a time.
    if (barrierDistanceIndex(path)) return {Quantity::length, false};
    const auto it = units.numbers.find(path);
    return it == units.numbers.end() ? NumberUnit{} : it->second;
}

MatchProblem metricProblem(const MatchProblem& problem, const FileUnits& units) {
    MatchProblem out = problem;
    if (units.system == UnitSystem::metric) return out;
    nlohmann::json& doc = out.model;
    for (const auto& [pointer, unit] : units.numbers) {
        const nlohmann::json::json_pointer at(pointer);
        // A pointer that leads to nothing, or to something other than a number, is left as it is.
        if (doc.contains(at) && doc.at(at).is_number())
            setModelNumber(doc, pointer, toMetric(doc.at(at).get<double>(), unit, units.system));
    }
    // A rate file's rates are read in the file's units (bbl/d where it
    // names none): its periods are written out as they were read.
    const Model parsed = parseModel(problem.model.dump());
    if (doc.contains("wells") && doc["wells"].is_array())
        for (std::size_t i = 0; i < doc["wells"].size() && i < parsed.wells.size(); ++i) {
            nlohmann::json& w = doc["wells"][i];
            // Only flow periods given as an object are replaced here; those written as an array
            // had their numbers converted in the loop above, and a second conversion would spoil
            // them.
            if (!w.is_object() || !w.contains("flowPeriods") || !w["flowPeriods"].is_object()) continue;
            nlohmann::json periods = nlohmann::json::array();
            for (const FlowPeriod& p : parsed.wells[i].flowPeriods)
                periods.push_back({{"duration", p.duration}, {"rate", p.rate}});
            w["flowPeriods"] = periods;
        }
    // Goes with the converted numbers: if the old unit name stayed, the next parse would convert
    // them a second time.
    doc["units"] = "metric";
    for (FreeParameter& p : out.settings.parameters) {
        const NumberUnit unit = parameterUnit(p.path, units);
        // A bound or start that is not set stays unset, so the fit still sees that the user gave
        // none.
        const auto metric = [&](std::optional<double>& v) {
            if (v) v = converted(*v, unit, units.system, true);
        };
        metric(p.lower);
        metric(p.upper);
        metric(p.start);
        // A typical size is a difference, so only the factor applies: 100 psi becomes about 0.689
        // MPa.
        if (p.typical) p.typical = *p.typical * metricPerUnit(unit, units.system);
    }
    return out;
}

ResolvedParameter inFileUnits(const ResolvedParameter& metric, const FileUnits& units) {
    ResolvedParameter p = metric;
    if (units.system == UnitSystem::metric) return p;
    const NumberUnit unit = parameterUnit(p.path, units);
    if (unit.quantity == Quantity::none) return p;
    p.lower = converted(p.lower, unit, units.system, false);
    p.upper = converted(p.upper, unit, units.system, false);
    p.start = converted(p.start, unit, units.system, false);
    // The reverse of the scaling in metricProblem, again by the factor alone.
    p.typical /= metricPerUnit(unit, units.system);
    p.unit = unitName(unit, units.system);
    return p;
}

// `problem` must be the one as written, not the output of metricProblem. The fitted model starts
// from its document, so numbers the fit did not touch keep the digits the user typed and take no
// round trip through metric.
void resultInFileUnits(MatchResult& result, const MatchProblem& problem, const FileUnits& units) {
    if (units.system == UnitSystem::metric) return;
    const nlohmann::json fittedMetric = result.fittedModel;
    nlohmann::json fitted = problem.model;
    // The measured rates in place of the matched well's, in the file's
    // units, as in the metric fit's model.
    if (!problem.data.periods.empty() && fitted.contains("wells") && fitted["wells"].is_array())
        for (std::size_t i = 0; i < fitted["wells"].size() && i < fittedMetric["wells"].size(); ++i) {
            nlohmann::json& w = fitted["wells"][i];
            // Only the matched well, found by its name, had its rates replaced by measured ones;
            // the other wells keep what the file says.
            if (!w.is_object() || w.value("name", std::string()) != result.overlay.well) continue;
            const Quantity rate = parseModel(problem.model.dump()).fluid.gas ? Quantity::gasRate : Quantity::liquidRate;
            nlohmann::json periods = nlohmann::json::array();
            for (const nlohmann::json& p : fittedMetric["wells"][i]["flowPeriods"])
                periods.push_back({{"duration", p["duration"]},
                                   {"rate", fromMetric(p["rate"].get<double>(), rate, units.system)}});
            w["flowPeriods"] = periods;
        }
    for (FittedParameter& f : result.parameters) {
        const NumberUnit unit = parameterUnit(f.parameter.path, units);
        const UnitSystem s = units.system;
        if (const auto barrier = barrierDistanceIndex(f.parameter.path)) {
            // Both points moved along the normal: as the metric fit left them.
            for (const char* end : {"start", "end"})
                for (int k = 0; k < 2; ++k) {
                    const std::string at = "/barriers/" + std::to_string(*barrier) + "/" + end + "/" + std::to_string(k);
                    setModelNumber(fitted, at, fromMetric(modelNumber(fittedMetric, at), Quantity::length, s));
                }
        } else {
            // f.value is still metric at this point. This has to come before the conversion of
            // f.value below, or the model would get a number converted twice.
            setModelNumber(fitted, f.parameter.path, converted(f.value, unit, s, false));
        }
        if (unit.quantity == Quantity::none) continue;
        // Errors and shifts are differences and are divided by this: a standard error of 0.01 MPa
        // on a linear scale becomes about 1.45 psi.
        const double per = metricPerUnit(unit, s);
        f.value = converted(f.value, unit, s, false);
        f.lower95 = converted(f.lower95, unit, s, false);
        f.upper95 = converted(f.upper95, unit, s, false);
        f.noiseLower95 = converted(f.noiseLower95, unit, s, false);
        f.noiseUpper95 = converted(f.noiseUpper95, unit, s, false);
        if (f.parameter.scale == ParameterScale::linear) f.standardError /= per;  // of ln x on a log scale: no unit
        if (f.discretisationShift) *f.discretisationShift /= per;
        if (f.discretisationError) *f.discretisationError /= per;
        f.parameter = inFileUnits(f.parameter, units);
    }
    // A match run again from the fitted model starts at the fit.
    if (fitted.contains("match") && fitted["match"].contains("parameters") && fitted["match"]["parameters"].is_array())
        for (auto& p : fitted["match"]["parameters"])
            if (p.is_object()) p.erase("start");
    result.fittedModel = fitted;
}

}  // namespace welltest::app
