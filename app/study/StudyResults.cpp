/*
 * Turns the outcomes of a study's cases into CSV tables and plots in one folder. A first pass
 * reads every successful case back from its own folder and keeps two maps by case number, one of
 * figures and one of log-log curves; the table and the plots are then built from these maps
 * without reading the cases again. A failed case is absent from both maps and only shows up in
 * cases.csv. Each output that is made adds its file names to the returned list, and each plot that
 * lacks data adds a note instead.
 */
#include "study/StudyResults.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "output/CheckedFile.h"
#include "output/NumberText.h"
#include "match/ParameterSpace.h"
#include "model/UnitSystem.h"
#include "output/OutputUnits.h"
#include "plot/CaseCurvesPlot.h"
#include "plot/EnvelopePlot.h"
#include "plot/TornadoPlot.h"
#include "study/CaseData.h"
#include "study/Percentiles.h"
#include "study/Tornado.h"

namespace welltest::app {

namespace fs = std::filesystem;

namespace {

// Quotes only when needed: a comma, quote or line break puts the text in quotes with each inner
// quote doubled, so 5" pipe, old becomes "5"" pipe, old". Unquoted, such a text would split the
// row.
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// A figure as a cell: empty where the case has none.
std::string cell(double v) { return std::isfinite(v) ? shortest(v) : std::string(); }

std::string seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", s);
    return text;
}

void writeText(const fs::path& file, const std::string& text) { writeCheckedFile(file, text); }

// The unit of a varied number in the base model's file, where the program
// knows the field: the match's units of its parameters (in the file's
// system), a flow period's rate and duration.
std::string parameterUnit(const Study& study, const StudyParameter& parameter) {
    // Only the last segment of the pointer names the field: one ending in /0/rate gives rate, and
    // a pointer without a slash is taken whole.
    const auto slash = parameter.pointer.find_last_of('/');
    const std::string field = slash == std::string::npos ? parameter.pointer : parameter.pointer.substr(slash + 1);
    const UnitSystem units = study.base.units;
    if (field == "rate") return unitName(study.base.fluid.gas ? Quantity::gasRate : Quantity::liquidRate, units);
    if (field == "duration") return "h";
    // Looks at the whole pointer, not just its last segment: whatever lies below a location is a
    // length.
    if (parameter.pointer.find("/location/") != std::string::npos) return unitName(Quantity::length, units);
    ResolvedParameter resolved;
    resolved.path = parameter.pointer;
    labelParameter(resolved, study.baseDocument);
    // In field units the label's unit is exchanged for its field counterpart where rangeUnitOf
    // knows one; otherwise the label's unit stands, and an empty one leaves the column's name
    // bare.
    if (units == UnitSystem::field)
        if (const auto u = rangeUnitOf(resolved.unit)) return u->fieldUnit;
    return resolved.unit;
}

// A column's name with its unit, "k (mD)", as a gauge file's header has it.
std::string withUnit(const std::string& name, const std::string& unit) {
    // The unit is joined on before quoting, so that a name with a comma still makes one cell: a,b
    // in mD becomes "a,b (mD)".
    return csvField(unit.empty() ? name : name + " (" + unit + ")");
}

}  // namespace

StudyResultFiles writeStudyResults(const Study& study, const std::map<int, CaseResult>& results,
                                   const StudyFolder& folder, const fs::path& into) {
    StudyResultFiles out;
    const std::size_t nf = study.figures.size();
    const std::string unit = outputUnits(study.base).pressureChange;  // the cases' files are in the model's units
    // Figures by case, in the order of the columns.
    std::map<int, std::vector<double>> figures;
    std::map<int, LogLogCurve> curves;  // of the plotted well and period
    for (const auto& [number, r] : results) {
        // A failed case gets no entry, which later leaves its figure cells empty and keeps it out
        // of the curves, the envelope and the tornado.
        if (!r.ok) continue;
        CaseData data(folder.caseFolder(caseName(study, number)));
        std::vector<double>& f = figures[number];
        // Pushed in the order of study.figures, so that f[k] is the value of column k everywhere
        // below; skipping a figure here would shift the later ones.
        for (const FigureColumn& c : study.figures) f.push_back(c.value(data));
        // The curve is copied because data, in which it is looked up, ends with this pass of the
        // loop.
        if (const LogLogCurve* l = data.logLog(study.plots.well, study.plots.period)) curves[number] = *l;
    }

    // The header and the rows below must keep the same order: case, parameters, status, message,
    // seconds, figures.
    std::string table = "case";
    for (const StudyParameter& p : study.parameters) table += "," + withUnit(p.name, parameterUnit(study, p));
    table += ",status,message,seconds";
    for (const FigureColumn& c : study.figures) table += "," + withUnit(c.name, c.unit);
    table += "\n";
    for (const auto& [number, r] : results) {
        table += caseName(study, number);
        for (double v : r.values) table += "," + shortest(v);
        table += std::string(",") + (r.ok ? "ok" : "failed") + "," + csvField(r.message) + "," + seconds(r.seconds);
        const auto f = figures.find(number);
        // Counts to nf even without figures, so that the row still fills every figure column: with
        // three figures a failed row ends in three commas.
        for (std::size_t k = 0; k < nf; ++k) table += "," + (f == figures.end() ? std::string() : cell(f->second[k]));
        table += "\n";
    }
    writeText(into / "cases.csv", table);
    out.files.push_back("cases.csv");

    const std::string what = study.plots.well + ", flow period " + std::to_string(study.plots.period);
    if (curves.empty()) {
        out.notes.push_back("no log-log plot: no case has log-log data of " + what);
    } else {
        std::size_t colourBy = 0;
        for (std::size_t j = 0; j < study.parameters.size(); ++j)
            if (study.parameters[j].name == study.plots.colourBy) colourBy = j;
        std::vector<ColouredCurve> coloured;
        for (const auto& [number, c] : curves) coloured.push_back({c, results.at(number).values[colourBy]});
        plotCaseCurves(into / "loglog-cases", "Log-log: " + what + ", " + std::to_string(curves.size()) + " cases", coloured,
                       study.parameters[colourBy].name, study.parameters[colourBy].logScale, unit);
        out.files.insert(out.files.end(), {"loglog-cases.png", "loglog-cases.svg"});
    }

    if (study.design.kind == DesignKind::latinHypercube) {
        std::vector<LogLogCurve> all;
        for (const auto& [number, c] : curves) all.push_back(c);
        const LogLogEnvelope e = logLogEnvelope(all);
        if (e.elapsed.empty()) {
            out.notes.push_back("no envelope: fewer than two cases with log-log data of " + what + " over a common span");
        } else {
            // Metric tables keep their headers; field ones name psi.
            const std::string u = study.base.units == UnitSystem::metric ? "" : "_" + unit;
            std::string csv = "elapsed_h,dp_P10" + u + ",dp_P50" + u + ",dp_P90" + u + ",derivative_P10" + u +
                              ",derivative_P50" + u + ",derivative_P90" + u + "\n";
            for (std::size_t i = 0; i < e.elapsed.size(); ++i)
                csv += shortest(e.elapsed[i]) + "," + cell(e.change.p10[i]) + "," + cell(e.change.p50[i]) + "," +
                       cell(e.change.p90[i]) + "," + cell(e.derivative.p10[i]) + "," + cell(e.derivative.p50[i]) + "," +
                       cell(e.derivative.p90[i]) + "\n";
            writeText(into / "envelope.csv", csv);
            plotEnvelope(into / "envelope", "P10, P50 and P90: " + what, e, all, unit);
            out.files.insert(out.files.end(), {"envelope.csv", "envelope.png", "envelope.svg"});
        }
    }

    if (study.design.kind == DesignKind::oneAtATime && !study.plots.tornado.empty()) {
        std::size_t column = 0;
        for (std::size_t k = 0; k < nf; ++k)
            if (study.figures[k].name == study.plots.tornado) column = k;
        const std::string& label = study.figures[column].label;
        // Non-finite figures are left out rather than passed on: for tornadoOf a missing case
        // means no figure, and when case 1 is missing there is no plot at all.
        std::map<int, double> figure;
        for (const auto& [number, f] : figures)
            if (std::isfinite(f[column])) figure[number] = f[column];
        const std::optional<TornadoData> t = tornadoOf(study, figure);
        if (!t) {
            out.notes.push_back("no tornado plot: the base case (case 1) gave no " + study.plots.tornado);
        } else {
            // The base figure repeats on every row so that a row can be read alone; the swing is a
            // size without sign, 5 for 12 at the low value and 7 at the high one.
            std::string csv = "parameter,low_value,high_value,figure_at_low,figure_at_base,figure_at_high,swing\n";
            for (const TornadoBar& b : t->bars)
                csv += csvField(b.parameter) + "," + shortest(b.lowValue) + "," + shortest(b.highValue) + "," +
                       shortest(b.atLow) + "," + shortest(t->base) + "," + shortest(b.atHigh) + "," +
                       shortest(std::fabs(b.atHigh - b.atLow)) + "\n";
            writeText(into / "tornado.csv", csv);
            plotTornado(into / "tornado", "One at a time: " + label, label, t->base, t->bars);
            out.files.insert(out.files.end(), {"tornado.csv", "tornado.png", "tornado.svg"});
        }
    }
    return out;
}

}  // namespace welltest::app
