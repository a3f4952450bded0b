/*
 * Puts the progress and the result of a match into text lines and into one JSON document; it
 * returns them and prints nothing itself. Parameter values, bounds and intervals are written as
 * they stand, so they must already be in the file's units, whereas the misfits are held in MPa and
 * converted here. The units passed in must therefore be those the result was converted to. The
 * table and the short lines choose their digits by the same rule, so a value reads alike in both.
 */
#include "match/MatchReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "output/ProgramVersion.h"

namespace welltest::app {

namespace {

// JSON has no infinity or NaN, so these become null: an interval open at one end has null there.
nlohmann::ordered_json finite(double v) { return std::isfinite(v) ? nlohmann::ordered_json(v) : nlohmann::ordered_json(); }

// Five significant digits: 0.0123456 gives 0.012346 and 1234567 gives 1.2346e+06.
std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.5g", v);
    return text;
}

std::string withUnit(double v, const std::string& unit) { return number(v) + (unit.empty() ? "" : " " + unit); }

// Enough digits that an interval narrow beside its value (an initial
// pressure of 30 MPa known to 0.0001) shows its width, two of the width,
// where five would show none.
std::string number(double v, int digits) {
    char text[40];
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    return text;
}

// The digits for a value and both ends of its interval. For 30 with an interval from 29.9999 to
// 30.0001, five digits print both ends as 30; the value over the width is 150000, whose logarithm
// 5.18 rounds up to 6, and two more make 8 digits, which tell the ends apart.
int digitsFor(const FittedParameter& f) {
    const double width = f.upper95 - f.lower95;
    // Written as a negation so that a NaN width also lands here. A zero value has no logarithm and
    // a zero width would divide by zero; both keep five digits.
    if (!(std::isfinite(width) && width > 0.0 && f.value != 0.0)) return 5;
    if (number(f.lower95, 5) != number(f.upper95, 5)) return 5;
    // Held between 5 and 10 digits, however narrow the interval.
    return std::clamp(static_cast<int>(std::ceil(std::log10(std::fabs(f.value) / width))) + 2, 5, 10);
}

nlohmann::ordered_json misfitJson(const MisfitSummary& m) {
    nlohmann::ordered_json j;
    j["rmsMPa"] = finite(m.objectiveRms);
    j["historyRmsMPa"] = finite(m.historyRms);
    j["logLogChangeRms"] = finite(m.changeRms);
    j["logLogDerivativeRms"] = finite(m.derivativeRms);
    return j;
}

}  // namespace

// Values and parameters are paired by position, so both must be in the same order; if one list is
// longer, its surplus is left out.
std::string valuesText(const std::vector<double>& values, const std::vector<ResolvedParameter>& parameters) {
    std::string out;
    for (std::size_t i = 0; i < values.size() && i < parameters.size(); ++i)
        out += (i ? ", " : "") + parameters[i].label + " " + withUnit(values[i], parameters[i].unit);
    return out;
}

std::vector<double> startValues(const std::vector<ResolvedParameter>& parameters) {
    std::vector<double> x;
    for (const ResolvedParameter& p : parameters) x.push_back(p.start);
    return x;
}

std::string progressLine(const MatchProgress& p, const std::vector<ResolvedParameter>& parameters, UnitSystem units) {
    char head[96];
    std::snprintf(head, sizeof head, "iteration %d%s: RMS %.4g %s | ", p.iteration, p.improved ? "" : " (step refused)",
                  fromMetric(p.rms, Quantity::pressure, units), unitName(Quantity::pressure, units));
    char tail[64];
    std::snprintf(tail, sizeof tail, " | %d runs, %.0f s", p.forwardRuns, p.seconds);
    return head + valuesText(p.values, parameters) + tail;
}

std::string parameterTable(const MatchResult& r) {
    // The longest label sets the column, so that the equals signs line up.
    std::size_t width = 0;
    for (const FittedParameter& f : r.parameters) width = std::max(width, f.parameter.label.size());
    std::string out;
    for (const FittedParameter& f : r.parameters) {
        std::string line = f.parameter.label + std::string(width - f.parameter.label.size(), ' ') + " = " +
                           number(f.value, digitsFor(f)) + (f.parameter.unit.empty() ? "" : " " + f.parameter.unit);
        // Pads to column 28 so that the intervals line up: 20 characters get 8 spaces, and a line
        // already at 28 or more gets a single one.
        line += std::string(line.size() < 28 ? 28 - line.size() : 1, ' ');
        line += "95 % [" + (std::isfinite(f.lower95) ? number(f.lower95, digitsFor(f)) : std::string("-inf")) + ", " +
                (std::isfinite(f.upper95) ? number(f.upper95, digitsFor(f)) : std::string("inf")) + "]";
        if (f.discretisationShift) {
            // The two parts of the interval, in the parameter's units.
            const double noise = 0.5 * (f.noiseUpper95 - f.noiseLower95);
            // Half the width of the noise interval: 9.8 to 10.4 gives ± 0.3. With an open interval
            // there is no half-width, and both parts are left out. The second part is the whole
            // discretisation error where there is one, otherwise the shift itself, without its
            // sign.
            if (std::isfinite(noise))
                line += "  ± " + number(noise, 2) + " (noise) ± " + number(std::fabs(f.discretisationError.value_or(*f.discretisationShift)), 2) +
                        " (discretisation)";
        }
        if (!f.determined) line += "  not determined";
        out += line + "\n";
    }
    return out;
}

// The content of the table without padding or the split of the interval, one string per parameter
// and a last one for the misfit.
std::vector<std::string> fittedValueLines(const MatchResult& r, UnitSystem units) {
    std::vector<std::string> out;
    for (const FittedParameter& f : r.parameters) {
        const auto end = [&](double v, const char* none) { return std::isfinite(v) ? number(v, digitsFor(f)) : std::string(none); };
        out.push_back(f.parameter.label + " = " + number(f.value, digitsFor(f)) +
                      (f.parameter.unit.empty() ? "" : " " + f.parameter.unit) + ", 95 % [" + end(f.lower95, "-inf") +
                      ", " + end(f.upper95, "inf") + "]" + (f.determined ? "" : " not determined"));
    }
    // The name of the stop goes beside the RMS, so that a small misfit from a fit that did not
    // converge is not read as a result.
    out.push_back("RMS " + number(fromMetric(r.misfit.objectiveRms, Quantity::pressure, units), 3) + " " +
                  (units == UnitSystem::field ? "psi" : "MPa") + " (" + stopName(r.stop) + ")");
    return out;
}

// Keys come out in the order they are set here, because ordered_json keeps insertion order. Keys
// ending in MPa hold MPa whatever the file's units are; the parameters' numbers are in the units
// named under "units".
nlohmann::ordered_json matchToJson(const MatchResult& r, const MatchSettings& settings, const std::string& modelFile,
                                   const std::string& dataFile, UnitSystem units) {
    using oj = nlohmann::ordered_json;
    oj j;
    j["program"] = "welltest match";
    j["model"] = modelFile;
    j["data"] = dataFile;
    j["well"] = r.overlay.well;
    // Values, bounds and intervals of the parameters in these units.
    j["units"] = unitSystemName(units);
    j["stop"] = stopName(r.stop);
    j["stopReason"] = r.stopReason;
    // Only a converged fit is one to report; any other stop is a warning.
    j["converged"] = r.stop == MatchStop::converged;
    oj parameters = oj::array();
    for (const FittedParameter& f : r.parameters) {
        oj p;
        p["path"] = f.parameter.path;
        p["label"] = f.parameter.label;
        p["unit"] = f.parameter.unit;
        p["scale"] = scaleName(f.parameter.scale);
        p["min"] = f.parameter.lower;
        p["max"] = f.parameter.upper;
        p["start"] = f.parameter.start;
        p["value"] = f.value;
        p["ci95"] = oj::array({finite(f.lower95), finite(f.upper95)});
        // The interval of the noise alone, the refined model's shift and
        // the whole discretisation error it stands for (added to the
        // noise's half-width in ci95).
        p["ci95Noise"] = oj::array({finite(f.noiseLower95), finite(f.noiseUpper95)});
        // Null means that no shift was estimated, which a 0 would hide.
        p["discretisationShift"] = f.discretisationShift ? finite(*f.discretisationShift) : oj();
        p["discretisationError"] = f.discretisationError ? finite(*f.discretisationError) : oj();
        // On a log scale the standard error of ln x: a relative error.
        p["standardError"] = finite(f.standardError);
        // A reader needs this to use the number: 0.05 for ln(value) means a factor of about 1.05
        // either way, not 0.05 in the parameter's unit.
        p["standardErrorOf"] = f.parameter.scale == ParameterScale::log ? "ln(value)" : "value";
        p["determined"] = f.determined;
        p["atBound"] = f.atBound;
        p["remeshes"] = f.parameter.remeshes;
        p["finiteDifferenceStep"] = f.parameter.step;
        if (!f.warning.empty()) p["warning"] = f.warning;
        parameters.push_back(p);
    }
    j["parameters"] = parameters;
    oj labels = oj::array(), matrix = oj::array();
    // The matrix is square with one row per parameter in the order of the labels, even if the
    // correlations are absent: two parameters without any give two rows of two nulls.
    for (std::size_t i = 0; i < r.parameters.size(); ++i) {
        labels.push_back(r.parameters[i].parameter.label);
        oj row = oj::array();
        for (std::size_t k = 0; k < r.parameters.size(); ++k)
            row.push_back(i < r.correlation.size() && k < r.correlation[i].size() ? finite(r.correlation[i][k]) : oj());
        matrix.push_back(row);
    }
    j["correlation"] = {{"labels", labels}, {"matrix", matrix}};
    oj misfit = misfitJson(r.misfit);
    misfit["start"] = misfitJson(r.startMisfit);
    misfit["residuals"] = r.residuals;
    misfit["residualStdDevMPa"] = finite(r.residualStdDev);
    // The psi values are added beside the MPa ones, not in their place, so the MPa keys can be
    // read for a file in either system.
    if (units == UnitSystem::field) {
        misfit["rmsPsi"] = finite(fromMetric(r.misfit.objectiveRms, Quantity::pressure, units));
        misfit["historyRmsPsi"] = finite(fromMetric(r.misfit.historyRms, Quantity::pressure, units));
        misfit["residualStdDevPsi"] = finite(fromMetric(r.residualStdDev, Quantity::pressure, units));
    }
    j["misfit"] = misfit;
    oj terms;
    if (settings.history.use)
        terms["history"] = {{"weight", settings.history.weight}, {"from", settings.history.from},
                            {"to", finite(settings.history.to)}};
    // The log-log term has no switch of its own here: it counts as used when it names at least one
    // period. An infinite "to" is written as null.
    if (!settings.logLog.periods.empty())
        terms["logLog"] = {{"periods", settings.logLog.periods}, {"weight", settings.logLog.weight},
                           {"derivativeWeight", settings.logLog.derivativeWeight}, {"from", settings.logLog.from},
                           {"to", finite(settings.logLog.to)}};
    j["terms"] = terms;
    // The fit against the gauge's own scatter.
    const FitJudgement& g = r.judgement;
    oj judgement;
    judgement["gaugeScatterMPa"] = g.scatter ? oj(*g.scatter) : oj();
    judgement["historyRmsMPa"] = g.rms;
    // The ratio exists only with a known scatter: an RMS of 0.006 MPa over a scatter of 0.002 MPa
    // gives 3.
    judgement["rmsOverScatter"] = g.scatter ? oj(g.rms / *g.scatter) : oj();
    judgement["reproducesData"] = g.reproduces;
    if (!g.verdict.empty()) judgement["verdict"] = g.verdict;
    oj periods = oj::array();
    for (const PeriodFit& f : g.periods)
        periods.push_back({{"period", f.period}, {"from", f.from}, {"to", f.to}, {"points", f.points},
                           {"rmsMPa", f.rms}, {"runsTestZ", finite(f.runsZ)}, {"systematic", f.systematic},
                           {"fails", f.fails}});
    judgement["periods"] = periods;
    j["fit"] = judgement;
    // Whether the bounds were sampled first, and what that cost beside the
    // local fit that was taken.
    const GlobalStageReport& g2 = r.globalStage;
    oj global;
    global["used"] = g2.used;
    global["setting"] = globalStageName(settings.globalStage);
    global["reason"] = g2.reason;
    // Without a global stage only the setting and the reason are written; the counts would say
    // nothing.
    if (g2.used) {
        global["parameters"] = g2.varied;
        global["samples"] = g2.samples;
        global["designRuns"] = g2.runs;
        global["localFits"] = g2.localFits;
        global["chosenLocalFit"] = g2.chosen;
        global["otherLocalFitRuns"] = g2.localRuns;
        // The cost beyond the chosen local fit: 40 design runs and 25 runs of the other local fits
        // make 65.
        global["addedRuns"] = g2.runs + g2.localRuns;  // its wall time is on the console: match.json holds only the whole match's
    }
    j["globalStage"] = global;
    const DiscretisationEstimate& d = r.discretisation;
    // d.reason holds one text with two uses: it describes the refinement when the shift was
    // estimated and says why not otherwise. It goes under the key that fits, and the other key is
    // null.
    j["discretisation"] = {{"estimated", d.estimated}, {"setting", settings.discretisationShift},
                           {"refinement", d.estimated ? oj(d.reason) : oj()},
                           {"reason", d.estimated ? oj() : oj(d.reason)},
                           {"runs", d.runs}};
    j["iterations"] = r.iterations;
    j["forwardRuns"] = r.forwardRuns;
    j["meshings"] = r.meshings;
    j["parallelRuns"] = r.parallelRuns;
    j["runsIn"] = r.inProcesses ? "processes" : "threads";
    j["wallTimeSeconds"] = r.wallSeconds;
    j["warnings"] = r.warnings;
    return withProgramVersion(j);
}

}  // namespace welltest::app
