// welltest data: a measured test read, edited and analysed — the log-log
// plot with the Bourdet derivative, the straight lines of the flow regimes
// and their results.
#include <cmath>
#include <filesystem>

#include <CLI/CLI.hpp>

#include "commands/Commands.h"
#include "report/ReportPage.h"
#include "data/BourdetDerivative.h"
#include "data/DataResults.h"
#include "data/Editing.h"
#include "data/Interpretation.h"
#include "data/InterpretationModel.h"
#include "data/MeasuredTest.h"
#include "data/PropertyChecks.h"
#include "data/DelimitedText.h"
#include "output/ProgramVersion.h"
#include "output/NumberText.h"
#include "data/TimeStamps.h"
#include "gasdata/GasWellTest.h"
#include "model/CompositionFile.h"
#include "model/ModelLimits.h"
#include "model/ModelFile.h"
#include "output/CheckedFile.h"
#include "output/OutputFolder.h"
#include "plot/DeliverabilityPlot.h"
#include "plot/MeasuredHistoryPlot.h"
#include "plot/MeasuredLogLogPlot.h"
#include "plot/StraightLineFigures.h"

namespace welltest::app {

namespace {

// A property: a finite number above 0 (and at most `highest`). CLI11's own
// range checks let "nan" through.
CLI::Validator positive(double highest = INFINITY) {
    // CLI11 takes an empty returned string as acceptance and any other text as the error shown to
    // the user. The bound is captured by value because the validator is stored with the option and
    // runs after this function has returned.
    return CLI::Validator(
        [highest](std::string& text) -> std::string {
            double v = 0.0;
            try {
                std::size_t used = 0;
                // stod stops at the first character that does not belong to a number, so the count
                // of characters used is compared with the length: "12abc" gives 12 with 3
                // characters left over and is refused. Empty text or a number too large for a
                // double makes stod throw, which ends in the same message.
                v = std::stod(text, &used);
                if (used != text.size()) return "must be a number (got " + text + ")";
            } catch (const std::exception&) {
                return "must be a number (got " + text + ")";
            }
            // The message mentions an upper bound only where there is one: a porosity of 1.5 is
            // told "at most 1", a thickness of -3 only that it must be above 0.
            if (!(std::isfinite(v) && v > 0.0 && v <= highest))
                return "must be a finite number above 0" + (std::isfinite(highest) ? " and at most " + significant(highest) : "") +
                       " (got " + text + ")";
            return "";
        },
        "POSITIVE");
}

}  // namespace

// Binds each option to a member of `o` by reference, so `o` must outlive the parsing of `program`;
// dataCommand then reads the filled structure. An option that is not given leaves the member's
// default. Only checks that need one value alone are made here; those that combine options, such
// as --gas with --temperature, wait for dataCommand.
CLI::App* addDataCommand(CLI::App& program, DataOptions& o) {
    CLI::App* c = program.add_subcommand(
        "data", "Analyse a measured test: import a gauge file and the rates, edit, log-log with the Bourdet derivative, "
                "straight lines (unit slope, semilog, √t, ¼-root, Cartesian) and their results");
    c->add_option("gauge", o.gaugeFile, "Gauge file: times (or date-times) and pressures")->required()->check(CLI::ExistingFile);
    // Assigned before the command line is parsed; assigned afterwards it would overwrite the
    // user's own choice.
    o.import.edits.decimatePerDecade = kAutomaticDecimation;  // a dense record averaged unless told
    addDataImportOptions(*c, o.import);
    const std::string analysis = "Analysis";
    c->add_option("--period", o.period, "Flow period to analyse, from 1 (default: every period)")->group(analysis);
    c->add_option("--bourdet-L", o.bourdetWindow,
                  "Smoothing window of the Bourdet derivative, in ln of superposition time (default 0.1; 0: none)")
        ->group(analysis);
    c->add_option("--unit-slope-range", o.unitSlopeRange, "Elapsed times A,B (h) of the wellbore-storage line (default: found)")
        ->group(analysis);
    // A vector option in CLI11 takes every value that follows it, so without
    // allow_extra_args(false) a gauge file written after the range would be swallowed as another
    // range. TakeAll then gathers the repeats in command-line order: "--semilog-range 1,5
    // --semilog-range 20,60" gives two entries, the first being the radial-flow line.
    c->add_option("--semilog-range", o.semilogRanges,
                  "Elapsed times A,B (h) of the radial-flow line (default: the flat derivative); again for later semilog "
                  "lines of the same period (a sealing fault's doubled slope: the slopes' ratio, where the lines cross "
                  "and the fault's distance)")
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->group(analysis);
    c->add_option("--sqrt-range", o.sqrtRange, "Elapsed times A,B (h) of a linear-flow line on the √t plot")->group(analysis);
    c->add_option("--quarter-root-range", o.quarterRootRange, "Elapsed times A,B (h) of a bilinear-flow line on the ¼-root plot")
        ->group(analysis);
    c->add_option("--cartesian-range", o.cartesianRange, "Elapsed times A,B (h) of a pseudo-steady-state line")->group(analysis);
    const std::string props = "Formation and fluid";
    // These properties are optionals: one left out stays empty, which differs from any number. The
    // check sees the number as typed, before field units are converted, which suits a test for the
    // sign alone.
    c->add_option("--thickness", o.thickness, "Net thickness h (m)")->check(positive())->group(props);
    c->add_option("--viscosity", o.viscosity, "Viscosity μ (mPa·s)")->check(positive())->group(props);
    c->add_option("--volume-factor", o.volumeFactor, "Formation volume factor B")->check(positive())->group(props);
    // A fraction is the same number in both unit systems, so its upper bound can be checked here;
    // a porosity typed in percent, such as 25, is refused.
    c->add_option("--porosity", o.porosity, "Porosity φ (fraction)")->check(positive(1.0))->group(props);
    c->add_option("--compressibility", o.compressibility, "Total compressibility c_t (1/MPa)")->check(positive())->group(props);
    c->add_option("--well-radius", o.wellRadius, "Wellbore radius r_w (m)")->check(positive())->group(props);
    c->add_option("--area", o.area, "Drainage area A (m²), for the average pressure")->check(positive())->group(props);
    c->add_option("--shape-factor", o.shapeFactor, "Dietz shape factor C_A of the drainage area (default 31.62, a circle)")
        ->check(positive())
        ->group(props);
    c->add_option("--permeability", o.permeability, "Permeability k (mD), for the fracture conductivity when no semilog line gives it")
        ->check(positive())
        ->group(props);
    c->add_option("--units", o.units,
                  "Units of the properties, of --rates and of a rate file that states none, and of the results: metric "
                  "(default: m, mPa·s, 1/MPa, m³/d, m²; results in MPa, m³/MPa) or field (ft, cp, 1/psi, bbl/d, ft²; "
                  "results in psi, bbl/psi, ft)")
        ->group(props);
    const std::string gas = "Gas well";
    c->add_option("--gas", o.gasComposition,
                  "Gas composition (a JSON file: the composition, {\"composition\": …} or a gas model file): the "
                  "analysis in pseudo-pressure, with non-Darcy skin and deliverability; rates are gas at standard "
                  "conditions")
        ->check(CLI::ExistingFile)
        ->group(gas);
    // No check is attached because the permitted range depends on --units, which may come later on
    // the command line, and because a temperature, unlike the other properties, may be 0 or
    // negative on its scale. dataCommand checks it once the units are known.
    c->add_option("--temperature", o.temperature, "Reservoir temperature (°C; °F with --units field), with --gas")->group(gas);
    c->add_flag("--pseudo-time", o.pseudoTime,
                "Read the build-ups' pseudo-pressure against the pseudo-time Δt_a = ∫ (μc_t)_i/(μc_t)(p) dt along the "
                "measured pressure (for a build-up after a large drawdown), with --gas")
        ->group(gas);
    c->add_option("-o,--output", o.outputDir, "Output folder (default out/<gauge name>-data)");
    c->add_flag("--report", o.report, "Also write report.html, the page of `welltest report`, into the output folder");
    // The path has no existing-file check because it names a file to be created.
    c->add_option("--write-model", o.writeModel,
                  "Write the interpretation as a model file (the data, the rates, how they were read, the properties, the "
                  "lines' k, S and C, and a match block), so that match and overlay take it alone");
    return c;
}

namespace {

// An option not given becomes an empty optional, which leaves the line to be found from the data.
// The option's name goes along so that a message can say which range is wrong.
std::optional<std::pair<double, double>> range(const std::string& text, const std::string& option) {
    if (text.empty()) return std::nullopt;
    return parseRange(text, option);
}

void writeStraightLinePlot(const std::filesystem::path& stem, const PeriodAnalysis& a, const LineResult& l,
                           const std::vector<FlowPeriod>& periods, const std::string& gaugeName, bool gas) {
    plotStraightLine(stem, straightLineFigure(a.response, l, periods, gaugeName, gas));
}

}  // namespace

// Works in a fixed order: options are checked and turned to metric, the test is loaded and
// analysed, plots and tables are written, results are converted to the user's units and written,
// and the folder is committed before anything is printed. Calculations and plots rely on metric
// values, so the conversion back must stay after the last of them. Input that cannot be used
// leaves by a ModelError; the function itself returns only 0.
int dataCommand(const DataOptions& o, const Console& console) {
    // Written as the negation of the permitted range so that "nan", for which every comparison is
    // false, is refused too.
    if (!(o.bourdetWindow >= 0.0 && o.bourdetWindow <= 2.0))
        throw ModelError("--bourdet-L", "must be between 0 (no smoothing) and 2 (got " + significant(o.bourdetWindow) + ")");
    LineRanges ranges;
    ranges.unitSlope = range(o.unitSlopeRange, "--unit-slope-range");
    // The position decides the role: the first range is the radial-flow line, the following ones
    // are later lines of the same period. With "1,5" and "20,60", 1 to 5 h goes to semilog and 20
    // to 60 h to laterSemilog.
    for (std::size_t i = 0; i < o.semilogRanges.size(); ++i) {
        const auto given = range(o.semilogRanges[i], "--semilog-range");
        if (i == 0) ranges.semilog = given;
        else if (given) ranges.laterSemilog.push_back(*given);
    }
    ranges.squareRoot = range(o.sqrtRange, "--sqrt-range");
    ranges.quarterRoot = range(o.quarterRootRange, "--quarter-root-range");
    ranges.cartesian = range(o.cartesianRange, "--cartesian-range");
    FormationProperties fp;
    fp.thickness = o.thickness;
    fp.viscosity = o.viscosity;
    fp.volumeFactor = o.volumeFactor;
    fp.porosity = o.porosity;
    fp.totalCompressibility = o.compressibility;
    fp.wellRadius = o.wellRadius;
    fp.area = o.area;
    fp.shapeFactor = o.shapeFactor;
    fp.permeability = o.permeability;
    const auto units = unitSystemNamed(o.units);
    if (!units) throw ModelError("--units", "must be metric or field (got " + inQuotes(o.units) + ")");
    const bool field = *units == UnitSystem::field;
    const bool gas = !o.gasComposition.empty();
    // The next four checks keep the gas options consistent: temperature and pseudo-time need a
    // composition, a composition needs a temperature, and viscosity and volume factor may not be
    // given beside one. Code further down depends on this and reads the temperature without
    // testing for it again.
    if (!gas && o.temperature)
        throw ModelError("--temperature", "is the temperature of a gas: give the gas's composition with --gas COMPOSITION.json "
                                          "(a liquid analysis takes no temperature)");
    if (!gas && o.pseudoTime)
        throw ModelError("--pseudo-time", "is the pseudo-time of a gas: give the gas's composition with --gas "
                                          "COMPOSITION.json and --temperature");
    if (gas && !o.temperature)
        throw ModelError("--temperature", std::string("a gas analysis (--gas) needs the reservoir temperature, in ") +
                                              (field ? "°F" : "°C"));
    if (gas && (o.viscosity || o.volumeFactor))
        throw ModelError(o.viscosity ? "--viscosity" : "--volume-factor",
                         "comes from the gas correlations at the static pressure with --gas: leave it out");
    // From here on the properties are metric, whatever the user typed. It must run once only,
    // since a second pass would convert values that are already metric.
    fp = propertiesToMetric(fp, *units);
    // A copy, because the options are const and the unit defaults below are only for this reading;
    // the interpretation model is given the options as the user set them.
    DataImportOptions import = o.import;
    if (field) {
        // A unit the user stated for rate files is kept; only an empty one gets the field default.
        // Gas rates then count in thousands of standard cubic feet a day, liquid rates in barrels
        // a day.
        if (import.rates.unstatedRateUnit.empty()) import.rates.unstatedRateUnit = gas ? "Mscf/d" : "bbl/d";
        import.listRateUnit = gas ? "Mscf/d" : "bbl/d";
    }
    // Checked before the data are read, so that a bad composition or
    // temperature is named first.
    GasComposition composition;
    double temperatureC = 0.0;
    if (gas) {
        composition = readCompositionFile(o.gasComposition);
        temperatureC = checkRangeInUnits(*o.temperature, limits::temperature, *units, "--temperature");
    }

    const MeasuredTest test = loadMeasuredTest(o.gaugeFile, import);
    // A metric analysis accepts an assumed pressure unit, a field one does not: 1 MPa is about 145
    // psi, so a wrong guess would scale every pressure change, and the permeability drawn from it,
    // by that factor.
    if (field && test.gauge.report.pressureUnitSource == "assumed")
        throw ModelError("--pressure-unit", "with --units field the gauge's unit must be known: neither the header of " +
                                                o.gaugeFile + " nor --pressure-unit gives one (give psia or psig)");
    // Only barrels are taken as proof of a liquid. A unit such as m3/d can belong to either phase
    // and passes here, as does a history already marked as gas.
    if (gas && test.rateHistory && !test.rateHistory->gas &&
        (test.rateHistory->rateUnit.find("bbl") != std::string::npos || test.rateHistory->rateUnit.find("stb") != std::string::npos))
        throw ModelError("--rate-unit", test.rateHistory->file + " gives its rates in " + test.rateHistory->rateUnit +
                                            ", a liquid's: a gas analysis needs gas rates at standard conditions "
                                            "(Sm3/d, scf/d, Mscf/d, MMscf/d)");
    const std::vector<FlowPeriod>& periods = test.periods;
    const int count = static_cast<int>(periods.size());
    // Periods are numbered from 1, as in the file names and on the plots, so the last valid number
    // equals the count.
    if (o.period && (*o.period < 1 || *o.period > count))
        throw ModelError("--period", "must be between 1 and " + std::to_string(count));
    // Starts with the import's warnings and is added to during the analysis, so that one list
    // serves both summary.json and the console.
    std::vector<std::string> warnings = test.gauge.report.warnings;
    std::vector<std::string> gasNotes;
    std::optional<GasTestAnalysis> gasTest;
    std::vector<PeriodAnalysis> analyses;
    if (gas) {
        // A gas's lines are read on its normalised pseudo-pressure, and the
        // same lines on its normalised pressure squared side by side.
        gasTest = analyseGasTest(test, composition, temperatureC, o.gasComposition, fp, ranges, o.bourdetWindow, o.period,
                                 warnings, o.pseudoTime);
        // The gas analysis returns its own properties, with viscosity and volume factor from the
        // correlations, so the property warnings come after this replacement. A liquid's
        // properties are final already, and its warnings come before the analysis.
        gasNotes = gasTest->notes;
        fp = gasTest->properties;
        analyses = gasTest->periods;
        for (const std::string& w : propertyWarnings(fp, *units)) warnings.push_back(w);
    } else {
        for (const std::string& w : propertyWarnings(fp, *units)) warnings.push_back(w);
        analyses = analysePeriods(test.gauge, periods, fp, ranges, o.bourdetWindow, o.period, warnings);
    }

    const std::string gaugeName = std::filesystem::path(o.gaugeFile).filename().string();
    // Created only after the analysis has succeeded, so input refused up to this point makes no
    // output folder.
    OutputFolder folder(o.outputDir.empty() ? defaultOutputDir(o.gaugeFile, "-data") : o.outputDir);
    std::vector<std::string> files;
    // Both helpers record file names relative to the folder, and summary.json lists them. A file
    // written without them would be missing from that list.
    const auto text = [&](const std::string& name, const std::string& content) {
        writeCheckedFile(folder.file(name), content);
        files.push_back(name);
    };
    // The plot functions take a path without extension, and each figure counts as two files, PNG
    // and SVG. The names are recorded before the drawing is done.
    const auto figure = [&](const std::string& stem) {
        files.push_back(stem + ".png");
        files.push_back(stem + ".svg");
        return folder.file(stem);
    };
    text("data.csv", seriesCsv(test));
    std::vector<MeasuredCurve> curves, normalised;
    std::vector<GuideLine> guides;
    for (std::size_t k = 0; k < analyses.size(); ++k) {
        const PeriodAnalysis& a = analyses[k];
        const PeriodResponse& r = a.response;
        const std::string p = std::to_string(r.period);
        text("loglog-p" + p + ".csv", periodCsv(r));
        // The curve is copied into `curves` first and then overwritten in place with the values
        // divided by the rate change; swapping these steps would put normalised values on the
        // plain log-log plot. A change of 2 MPa after a rate change of 50 m3/d becomes 0.04, which
        // lets periods of different rates be laid over each other.
        MeasuredCurve c{periodName(periods, r.period, gas ? "Sm3/d" : "m3/d"), r.elapsed, r.change, r.derivative};
        curves.push_back(c);
        for (std::size_t i = 0; i < r.size(); ++i) {
            c.change[i] = r.normalisedChange(i);
            c.derivative[i] = r.normalisedDerivative(i);
        }
        normalised.push_back(std::move(c));
        int semilogLines = 0;
        for (const LineResult& l : a.lines) {
            if (l.kind == LineKind::semilog) ++semilogLines;
            if (l.kind == LineKind::unitSlope) {
                // The fit is in log10 with slope 1, so the line is Δp = 10^intercept · t, drawn a
                // factor of 3 beyond the fitted range at both ends. With intercept -1 and a range
                // of 0.03 to 0.3 h, it runs from 0.001 MPa at 0.01 h to 0.09 MPa at 0.9 h.
                const double slope = std::pow(10.0, l.fit.intercept), t0 = l.from / 3.0, t1 = l.to * 3.0;
                guides.push_back({"unit slope, " + resultsLabel(l), {t0, t1}, {slope * t0, slope * t1}, static_cast<int>(k)});
            } else if (l.kind == LineKind::semilog && l.fit.slope > 0) {
                // In radial flow the derivative is constant and equals the semilog slope, so the
                // guide is horizontal at that height, from half the start to twice the end: 4 to
                // 20 h is drawn from 2 to 40 h. A slope of 0 or less has no place on a logarithmic
                // axis and gets no guide. The last value ties the guide to its period's curve by
                // index.
                guides.push_back({"radial flow, " + resultsLabel(l), {l.from / 2.0, l.to * 2.0}, {l.fit.slope, l.fit.slope},
                                  static_cast<int>(k)});
            }
            if (l.kind != LineKind::unitSlope) {
                // The unit-slope line is seen on the log-log plot and gets no figure of its own. A
                // period may hold several semilog lines, so from the second one on the name
                // carries a number, as in "semilog-p2" and "semilog-p2-line2"; without it a later
                // figure would overwrite the first.
                const std::string stem = std::string(l.kind == LineKind::semilog       ? "semilog"
                                                     : l.kind == LineKind::horner      ? "horner"
                                                     : l.kind == LineKind::squareRoot  ? "sqrt"
                                                     : l.kind == LineKind::quarterRoot ? "quarter-root"
                                                                                       : "cartesian") +
                                         "-p" + p +
                                         (l.kind == LineKind::semilog && semilogLines > 1
                                              ? "-line" + std::to_string(semilogLines)
                                              : std::string());
                writeStraightLinePlot(figure(stem), a, l, periods, gaugeName, gas);
            }
        }
    }
    plotMeasuredLogLog(figure("loglog"), (gas ? "Log-log diagnostic, pseudo-pressure: " : "Log-log diagnostic: ") + gaugeName,
                       gas ? "Δm as pressure (normalised at p_i) and derivative (MPa)" : "Δp and Bourdet derivative (MPa)",
                       curves, guides);
    // Needs at least two periods, since its purpose is to compare them. The guides are left out
    // because their heights are in MPa and not divided by a rate change.
    if (analyses.size() > 1)
        plotMeasuredLogLog(figure("loglog-normalised"), "Log-log, normalised by the rate change: " + gaugeName,
                           "Δp/|Δq| and derivative/|Δq| (MPa per m3/d)", normalised, {});
    plotMeasuredHistory(figure("history"), "Measured history: " + gaugeName, test.gauge.time, test.gauge.pressure, periods,
                        "m3/d");
    if (gas) {
        // Only the first of the gas variables is drawn. Without an inflow curve the deliverability
        // figure is left out, and its name does not enter the file list.
        const Deliverability& d = gasTest->variables.front().deliverability;
        if (!d.ipr.empty()) {
            DeliverabilityFigure f;
            f.title = "Deliverability (pseudo-pressure): " + gaugeName;
            const auto add = [&](const std::string& label, const std::vector<IprPoint>& ipr) {
                InflowCurve c{label, {}, {}};
                for (const IprPoint& p : ipr) {
                    c.rate.push_back(p.rate);
                    c.pressure.push_back(p.flowingPressure);
                }
                f.curves.push_back(std::move(c));
            };
            // The label names the best basis available: the stabilised line first, then the
            // extended flow, else the test points alone. Where a separate curve of the test points
            // exists, it is added below for comparison.
            add(d.stabilised      ? "stabilised (k, S, D and the area)"
                : d.extendedLit ? "stabilised (the extended flow)"
                                : "LIT of the test points",
                d.ipr);
            if (!d.testIpr.empty()) add("LIT of the test points (not stabilised)", d.testIpr);
            for (const DeliverabilityPoint& p : d.points) {
                f.pointRate.push_back(p.rate);
                f.pointPressure.push_back(p.flowingPressure);
            }
            // A line can exist without an open-flow rate, so both are tested and either absence is
            // shown as "none".
            const auto aof = [](const std::optional<LitLine>& l) {
                return l && l->openFlow ? significant(*l->openFlow, 4) + " Sm3/d" : std::string("none");
            };
            if (d.stabilised) f.annotations.push_back("AOF stabilised " + aof(d.stabilised));
            f.annotations.push_back("AOF LIT of the test " + aof(d.lit));
            if (d.backPressure)
                f.annotations.push_back("AOF back-pressure " + significant(d.backPressure->openFlow, 4) + " Sm3/d (n " +
                                        significant(d.backPressure->n, 3) + ")");
            plotDeliverability(figure("deliverability"), f);
        }
    }
    // Made before the results go into the user's units, and refused
    // before anything is written.
    std::optional<InterpretationModel> written;
    if (!o.writeModel.empty()) {
        if (gas) throw ModelError("--write-model", "writes a liquid well's model; a gas test's model is not written yet");
        // Receives the metric properties and the analyses as they stand before the conversion
        // below. The result is held in memory and written only after the output folder is
        // committed.
        written = interpretationModel({o.gaugeFile, o.import, fp, &test, &analyses, *units}, o.writeModel);
    }
    // The plots above are drawn in the program's units; the results are
    // given in the user's.
    resultsInUnits(analyses, *units);
    nlohmann::ordered_json results = resultsJson(analyses, fp, o.bourdetWindow);
    if (field) results["units"] = unitSystemName(*units);  // a metric results.json as it always was
    if (gas) results["gas"] = gasJson(gasTest->conversion, gasTest->variables, *units);
    text("results.json", results.dump(2) + "\n");
    // Added before the summary is built so that the summary lists itself too.
    files.push_back("summary.json");
    writeCheckedFile(folder.file("summary.json"), dataSummary(test, warnings, o.bourdetWindow, files).dump(2) + "\n");
    // Runs once the results and figures are in place, and before the commit so that the page
    // belongs to the same output. The empty file name yields the folder's path with a trailing
    // separator, which parent_path removes; the target is passed separately because it is the path
    // the user knows.
    if (o.report) writeReport(folder.file("").parent_path(), std::string("welltest ") + programVersion(), folder.target());
    folder.commit();
    // This file lies where the user chose, not in the output folder, so the commit does not cover
    // it. Coming last, it leaves an existing model file untouched if an earlier step fails.
    if (written) writeCheckedFile(o.writeModel, written->model.dump(2) + "\n");

    // A record without date stamps has no clock time for its zero, so only the source of the zero
    // is told; "Z" marks stamps with a known time zone. Messages are printed after the files are
    // written, and a run that fails earlier shows none of them.
    console.note("time 0: " + (test.zeroStamp ? formatStamp(*test.zeroStamp) + (test.gauge.zoned ? "Z" : "") + ", " : std::string()) + test.zeroSource);
    for (const std::string& n : test.gauge.report.notes) console.note(n);
    if (field)
        console.note("--units field: the properties, the rates and the line results in field units; the plots and the "
                     "CSV files in MPa, m3/d and h");
    for (const std::string& n : test.notes) console.note(n);
    for (const std::string& n : gasNotes) console.note(n);
    for (const std::string& w : warnings) console.warning(w);
    for (const std::string& w : qualityLines(test.quality)) console.warning("data: " + w);
    if (written)
        for (const std::string& n : written->notes) console.note(n);
    // Each edit is told with its effect on the record, for instance "(12000 → 300 points)", so
    // that a heavy reduction is visible beside the results.
    std::string edits;
    for (const EditRecord& e : test.edits)
        edits += "edit: " + e.edit + " " + e.detail + " (" + std::to_string(e.pointsBefore) + " → " +
                 std::to_string(e.pointsAfter) + " points)\n";
    // Goes out as a single result on standard output while the notes and warnings go to standard
    // error, so redirecting the output keeps the results alone. A gas passes its own rate unit and
    // symbol, a liquid uses the defaults of resultsText.
    console.result(edits + (gas ? resultsText(analyses, periods, "Sm3/d", "Δm_n") : resultsText(analyses, periods)) +
                   (gas ? gasText(gasTest->conversion, gasTest->variables, *units) : std::string()) + "wrote " +
                   folder.target().string() +
                   (written ? "\nwrote " + o.writeModel + " (welltest match " + o.writeModel + " fits it)" : std::string()));
    return 0;
}

}  // namespace welltest::app
