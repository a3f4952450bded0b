// welltest deconvolve: the unit-rate drawdown response over the whole test
// from the pressures of several flow periods, with the pressure match, the
// rate corrections and a log-log plot beside each period's own normalised
// derivative.
#include <cmath>
#include <filesystem>

#include <CLI/CLI.hpp>

#include "commands/Commands.h"
#include "output/ProgramVersion.h"
#include "data/BourdetDerivative.h"
#include "data/MeasuredTest.h"
#include "data/PeriodResponse.h"
#include "deconvolution/Deconvolution.h"
#include "deconvolution/DeconvolutionData.h"
#include "deconvolution/DeconvolutionResults.h"
#include "gasdata/GasWellTest.h"
#include "model/CompositionFile.h"
#include "model/ModelLimits.h"
#include "model/ModelFile.h"
#include "output/CheckedFile.h"
#include "output/NumberText.h"
#include "output/OutputFolder.h"
#include "plot/MeasuredLogLogPlot.h"
#include "plot/OverlayPlots.h"

namespace welltest::app {

// Binds each option to a field of o, which the parser fills later, so o must outlive the parsing.
// The "default" wording in the help is text only: the values come from the initial state of
// DeconvolveOptions, and the two have to be changed together. Rules that tie one option to
// another, apart from the exclusion below, are checked in deconvolveCommand.
CLI::App* addDeconvolveCommand(CLI::App& program, DeconvolveOptions& o) {
    CLI::App* c = program.add_subcommand(
        "deconvolve", "Deconvolve a multi-rate test: the unit-rate drawdown response over the whole test duration from "
                      "the pressures of its flow periods (total least squares with a curvature penalty)");
    c->add_option("gauge", o.gaugeFile, "Gauge file: times (or date-times) and pressures")->required()->check(CLI::ExistingFile);
    addDataImportOptions(*c, o.import);
    const std::string g = "Deconvolution";
    c->add_option("--periods", o.periods, "Flow periods whose pressures are fitted, from 1 (default: every one with pressures)")
        ->delimiter(',')
        ->group(g);
    // Kept in a variable so that the next flag can exclude it: the initial pressure is either held
    // or fitted, and giving both is a parse error.
    CLI::Option* held =
        c->add_option("--initial-pressure", o.initialPressure, "Initial pressure p_i (MPa), held (default: fitted)")->group(g);
    c->add_flag("--free-initial-pressure", o.freeInitialPressure, "Fit the initial pressure (the default)")
        ->excludes(held)
        ->group(g);
    // Taken as text because it holds either the word auto or a number; deconvolveCommand does the
    // parsing and refuses the rest.
    c->add_option("--regularisation", o.regularisation,
                  "Weight λ of the curvature penalty, or auto: the largest whose misfit is within the gauge noise "
                  "(default auto)")
        ->group(g);
    c->add_flag("--rate-errors", o.rateErrors, "Correct the flowing rates too, all but the reference period's")->group(g);
    c->add_option("--reference-period", o.referencePeriod,
                  "With --rate-errors: the flowing period whose rate is held (default: the longest flowing one)")
        ->group(g);
    c->add_option("--nodes-per-cycle", o.nodesPerCycle, "Nodes of the response per log cycle of time (default 8)")->group(g);
    const std::string gas = "Gas well";
    c->add_option("--gas", o.gasComposition,
                  "Gas composition (as welltest data --gas takes it): the pressures deconvolved in the normalised "
                  "pseudo-pressure p_n; rates are gas at standard conditions")
        ->check(CLI::ExistingFile)
        ->group(gas);
    c->add_option("--temperature", o.temperature, "Reservoir temperature (°C), with --gas")->group(gas);
    c->add_option("-o,--output", o.outputDir, "Output folder (default out/<gauge name>-deconvolution)");
    return c;
}

// Runs in three stages: check the options and read the inputs, deconvolve, then write and plot.
// The output folder is opened only once the deconvolution has returned, so refused options or a
// fit that throws end the command before that. Errors leave as exceptions; the return value is 0
// on the one path that reaches the end.
int deconvolveCommand(const DeconvolveOptions& o, const Console& console) {
    DeconvolutionSettings settings;
    settings.initialPressure = o.initialPressure;
    settings.rateErrors = o.rateErrors;
    settings.referencePeriod = o.referencePeriod;
    settings.nodesPerLogCycle = o.nodesPerCycle;
    // Periods count from 1, so 0 stands for "none chosen" here.
    if (o.referencePeriod != 0 && !o.rateErrors)
        throw ModelError("--reference-period", "applies with --rate-errors only");
    // With auto, settings.regularisation keeps the value it was constructed with, and the choice
    // of λ is left to deconvolve.
    if (o.regularisation != "auto") {
        // NaN marks "not a number" throughout: it stays when stod throws, as on "abc" or an empty
        // text, and is put back when characters are left over. "0.5x" converts to 0.5 with 3 of
        // its 4 characters used, so it is refused rather than read as 0.5.
        double v = NAN;
        try {
            std::size_t used = 0;
            v = std::stod(o.regularisation, &used);
            if (used != o.regularisation.size()) v = NAN;
        } catch (const std::exception&) {
        }
        // Written as the negation of what is accepted, so NaN fails along with "inf", 0 and
        // negative numbers.
        if (!(std::isfinite(v) && v > 0.0))
            throw ModelError("--regularisation", "must be auto or a number above 0 (got " + o.regularisation + ")");
        settings.regularisation = v;
    }

    const bool gas = !o.gasComposition.empty();
    // Composition and temperature come as a pair: either one alone is refused, before any file is
    // read. The second check is also what makes dereferencing o.temperature below valid.
    if (!gas && o.temperature)
        throw ModelError("--temperature", "is the temperature of a gas: give the gas's composition with --gas COMPOSITION.json");
    if (gas && !o.temperature) throw ModelError("--temperature", "a gas deconvolution (--gas) needs the reservoir temperature, in °C");
    // Declared outside the branch because the conversion further down needs both; without --gas
    // they keep these initial values and are not used.
    GasComposition composition;
    double temperatureC = 0.0;
    if (gas) {
        composition = readCompositionFile(o.gasComposition);
        temperatureC = checkRange(*o.temperature, limits::temperature, "--temperature");
    }
    MeasuredTest test = loadMeasuredTest(o.gaugeFile, o.import);
    // A gas's pressures deconvolved as the normalised pseudo-pressure, in
    // which its Δm superposes as a liquid's Δp does (the pressure match is
    // drawn in it too).
    std::optional<GasConversion> conversion;
    if (gas) {
        // The conversion must see the gauge as measured, so it comes before the gauge is replaced.
        // From here on test.gauge holds p_n, and the data, the period curves and the plots all
        // follow without a gas case of their own. At p = p_i the pseudo-pressure difference is
        // zero, so p_n equals p_i there.
        conversion = convertGasGauge(test, composition, temperatureC, o.gasComposition);
        test.gauge = normalisedGauge(*conversion, GasVariable::pseudoPressure);
    }
    // The source of the rates as the user gave it, passed along with "--periods" to name the input
    // concerned.
    const std::string ratesField = o.import.ratesFile.empty() ? "--durations/--rates" : o.import.ratesFile;
    const DeconvolutionData data =
        deconvolutionData(test.gauge.time, test.gauge.pressure, test.periods, o.periods, "--periods", ratesField);
    const Deconvolution d = deconvolve(data, settings);

    const std::string gaugeName = std::filesystem::path(o.gaugeFile).filename().string();
    OutputFolder folder(o.outputDir.empty() ? defaultOutputDir(o.gaugeFile, "-deconvolution") : o.outputDir);
    // One series feeds deconvolved.csv, drawdown.csv and the first curve of the log-log plot, so
    // the three agree point for point.
    const ResponseSeries series = responseSeries(d);
    writeCheckedFile(folder.file("deconvolved.csv"), responseCsv(series));
    writeCheckedFile(folder.file("pressure-match.csv"), pressureMatchCsv(data, d));
    writeCheckedFile(folder.file("rates.csv"), ratesCsv(data, d));
    // The same rate goes into drawdown.csv and into the command suggested at the end; if they
    // differed, the match would read the drawdown at the wrong scale.
    const double rate = drawdownRate(d);
    writeCheckedFile(folder.file("drawdown.csv"), drawdownCsv(d, series, rate));
    nlohmann::ordered_json results = deconvolutionJson(data, d);
    results["gauge"] = o.gaugeFile;
    results["rateSource"] = test.rateSource;
    // Present for a gas only. The factor f and the properties at static pressure are recorded
    // because the pressures in the results are p_n, which can't be related to gauge pressure
    // without them.
    if (conversion) {
        const PseudoPressureScale& s = conversion->scale;
        results["gas"] = {{"temperature_C", s.temperatureC},
                          {"staticPressure", s.referencePressure},
                          {"atStaticPressure",
                           {{"zFactor", s.reference.zFactor},
                            {"viscosity_mPa_s", s.reference.viscosity},
                            {"volumeFactor", s.reference.volumeFactor},
                            {"compressibility_per_MPa", s.reference.compressibility}}},
                          {"normalisation", "the response, the pressure match and the initial pressure in p_n = p_i + f (m(p) - "
                                            "m(p_i)), f = mu_i B_gi T_sc / (2 p_sc T) = " + shortest(s.factor) +
                                                " MPa per MPa2/(mPa.s): a liquid of mu_i, B_gi and c_gi"},
                          {"notes", conversion->notes}};
    }
    writeCheckedFile(folder.file("results.json"), withProgramVersion(results).dump(2) + "\n");

    // The deconvolved response beside each fitted period's own Δp and
    // derivative per unit rate change, as a drawdown of unit rate would show.
    std::vector<MeasuredCurve> curves{{"deconvolved", series.time, series.change, series.derivative}};
    // A period whose own response can't be formed costs only its curve: the ModelError becomes a
    // note and the loop goes on. The curve is added after it is filled, so a failure halfway
    // leaves no partial one in the plot.
    for (int p : data.chosen) {
        try {
            const PeriodResponse r = periodResponse(test.gauge, test.periods, p, kDefaultBourdetWindow);
            MeasuredCurve c{periodName(test.periods, p) + ", normalised", r.elapsed, {}, {}};
            for (std::size_t i = 0; i < r.size(); ++i) {
                c.change.push_back(r.normalisedChange(i));
                c.derivative.push_back(r.normalisedDerivative(i));
            }
            curves.push_back(std::move(c));
        } catch (const ModelError& e) {
            console.note(std::string("not drawn beside the response: ") + e.what());
        }
    }
    plotMeasuredLogLog(folder.file("loglog"), (gas ? "Deconvolved response, pseudo-pressure: " : "Deconvolved response: ") + gaugeName,
                       gas ? "Δm_n and derivative per unit rate (MPa per Sm3/d)" : "Δp and derivative per unit rate (MPa per m3/d)",
                       curves, {});
    // The pressure match: the history the response and the (corrected)
    // rates reconstruct over the data, and its residuals.
    HistoryPair history{gaugeName, test.gauge.time, test.gauge.pressure, data.time, d.fitted, test.periods};
    // d.rates is indexed by period of the whole test, not by position in data.chosen, so periods
    // left out of the fit need an entry too.
    for (std::size_t j = 0; j < history.periods.size(); ++j) history.periods[j].rate = d.rates[j];
    plotHistoryOverlay(folder.file("pressure-match"), "Pressure match of the deconvolution: " + gaugeName, history);
    std::vector<double> residuals;
    // Positive where the reconstruction lies above the data: 30.2 fitted against 30.0 measured
    // gives +0.2. The times, pressures and fitted values share one index.
    for (std::size_t k = 0; k < data.time.size(); ++k) residuals.push_back(d.fitted[k] - data.pressure[k]);
    plotResiduals(folder.file("residuals"), "Reconstructed − measured pressure: " + gaugeName, data.time, residuals);
    // Comes after the last file and plot, so an exception from any of them skips it.
    folder.commit();

    for (const std::string& n : test.gauge.report.notes) console.note(n);
    for (const std::string& n : test.notes) console.note(n);
    if (conversion) {
        for (const std::string& n : conversion->notes) console.note(n);
        console.note("gas: deconvolved in the normalised pseudo-pressure p_n (MPa; p_n = p at p_i), the response per Sm3/d; "
                     "drawdown.csv is a liquid's of μ_i " + significant(conversion->scale.reference.viscosity) + " mPa·s, B_gi " +
                     significant(conversion->scale.reference.volumeFactor) + ", c_gi " +
                     significant(conversion->scale.reference.compressibility) + " 1/MPa");
    }
    for (const std::string& n : d.notes) console.note(n);
    for (const std::string& w : test.gauge.report.warnings) console.warning(w);
    for (const std::string& w : d.warnings) console.warning(w);
    // The whole response is offered as a single flow period, so one duration and one rate describe
    // it: a last time of 120 h and a rate of 50 give "--durations 120 --rates 50".
    const std::string duration = shortest(d.lastTime()), q = shortest(rate);
    console.result(deconvolutionText(data, d) + "wrote " + folder.target().string() +
                   "\nthe response as one drawdown of " + q + " m3/d for " + duration + " h: welltest match MODEL --data " +
                   (folder.target() / "drawdown.csv").string() + " --durations " + duration + " --rates " + q +
                   " --loglog 1");
    return 0;
}

}  // namespace welltest::app
