// Measured data as `welltest data` reads and analyses them: a gauge file and
// its rates put on one clock, edited, each flow period's Δp with its
// Bourdet derivative, and the straight lines with their results, all with
// the program's own functions. Nothing is written: the series come back as
// numpy arrays and the results as the JSON the command writes.
#include "Bindings.h"

#include <cmath>
#include <limits>
#include <optional>

#include <pybind11/stl.h>

#include "data/BourdetDerivative.h"
#include "data/DataResults.h"
#include "data/DataUnits.h"
#include "data/Editing.h"
#include "data/Interpretation.h"
#include "data/MeasuredTest.h"
#include "data/PeriodResponse.h"
#include "data/RateHistory.h"
#include "data/TimeStamps.h"
#include "gasdata/GasWellTest.h"
#include "model/CompositionFile.h"
#include "model/ModelLimits.h"
#include "model/ModelFile.h"
#include "output/NumberText.h"

namespace welltest::python {

namespace {

using Column = py::array_t<double, py::array::c_style | py::array::forcecast>;

// A test with the notes that hold whatever its edits: the notes on points
// outside the flow periods are taken again after every edit.
struct LoadedTest {
    app::MeasuredTest test;
    // The notes that do not depend on the edits. They are set once on loading, and each edited
    // copy carries them along unchanged.
    std::vector<std::string> clockNotes;

    // Rebuilds the list from clockNotes instead of adding to it, so repeated calls never pile up
    // duplicates or keep a note on a point that an edit has since removed. Call it after every
    // change to the test's points or periods.
    void retakeNotes() {
        test.notes = clockNotes;
        for (std::string& n : app::pointsOutsideNotes(test)) test.notes.push_back(std::move(n));
    }
};

// A missing key and an explicit None both leave the field as its struct initialised it, so the
// defaults live in the C++ option types alone. The cast goes to the field's own type, and a value
// that does not convert raises an error instead of being ignored.
template <class T>
void take(const py::dict& d, const char* key, T& into) {
    if (d.contains(key) && !d[key].is_none()) into = d[key].cast<T>();
}

app::GaugeImportOptions gaugeOptions(const py::dict& d) {
    app::GaugeImportOptions o;
    take(d, "delimiter", o.delimiter);
    take(d, "decimal_comma", o.decimalComma);
    // Read without take(), because the cast here is to a plain int and not to the type of the
    // field. A missing key or None still keeps the default.
    if (d.contains("header_line") && !d["header_line"].is_none()) o.headerLine = d["header_line"].cast<int>();
    take(d, "time_column", o.timeColumn);
    take(d, "pressure_column", o.pressureColumn);
    take(d, "time_unit", o.timeUnit);
    take(d, "date_format", o.dateFormat);
    take(d, "pressure_unit", o.pressureUnit);
    take(d, "refuse_duplicates", o.refuseDuplicates);
    return o;
}

app::RateImportOptions rateOptions(const py::dict& d) {
    app::RateImportOptions o;
    take(d, "delimiter", o.delimiter);
    take(d, "decimal_comma", o.decimalComma);
    take(d, "time_column", o.timeColumn);
    take(d, "rate_column", o.rateColumn);
    take(d, "time_unit", o.timeUnit);
    take(d, "date_format", o.dateFormat);
    take(d, "rate_unit", o.rateUnit);
    take(d, "kind_column", o.kindColumn);
    return o;
}

app::EditOptions editOptions(const py::dict& d) {
    app::EditOptions o;
    take(d, "time_shift", o.timeShift);
    take(d, "cuts", o.cuts);
    take(d, "decimate", o.decimatePerDecade);
    return o;
}

// Widens each int to 64 bits, so that Python sees the same dtype on every platform.
py::array_t<std::int64_t> intArray(const std::vector<int>& values) {
    py::array_t<std::int64_t> a(static_cast<py::ssize_t>(values.size()));
    auto v = a.mutable_unchecked<1>();
    for (std::size_t i = 0; i < values.size(); ++i) v(static_cast<py::ssize_t>(i)) = values[i];
    return a;
}

// Both branches are wrapped in py::object because the conditional operator needs one common type,
// which py::str and py::none do not have.
py::object stampText(const std::optional<std::int64_t>& stamp) {
    return stamp ? py::object(py::str(app::formatStamp(*stamp))) : py::object(py::none());
}

// The two arrays run in parallel: element i of each belongs to flow period i + 1, as periods are
// numbered from 1 elsewhere in this binding.
py::dict periodsToPython(const std::vector<app::FlowPeriod>& periods) {
    py::dict d;
    d["durations"] = vectorArray(periods.size(), [&](std::size_t i) { return periods[i].duration; });
    d["rates"] = vectorArray(periods.size(), [&](std::size_t i) { return periods[i].rate; });
    return d;
}

// Copies the whole test into new Python objects, so changing the returned dict or its arrays does
// not touch the loaded test. The point arrays share one index: time, pressure, count, line and,
// where present, stamps.
py::dict testToPython(const LoadedTest& loaded) {
    const app::MeasuredTest& t = loaded.test;
    const app::GaugeData& g = t.gauge;
    py::dict d;
    d["file"] = g.file;
    d["time"] = vectorArray(g.time);
    d["pressure"] = vectorArray(g.pressure);
    d["count"] = intArray(g.count);
    d["line"] = intArray(g.line);
    // The date-time of every point, as data.csv writes it: microseconds.
    if (g.origin) {
        py::array_t<std::int64_t> stamps(static_cast<py::ssize_t>(g.size()));
        auto s = stamps.mutable_unchecked<1>();
        // Each offset is rounded to the nearest microsecond and not truncated, since a decimal
        // hour is seldom exact in binary. A point at 1.5 h lands 5 400 000 000 µs after the
        // origin.
        for (std::size_t i = 0; i < g.size(); ++i)
            s(static_cast<py::ssize_t>(i)) = *g.origin + static_cast<std::int64_t>(std::llround(g.time[i] * app::kMicrosecondsPerHour));
        d["stamps"] = stamps;
    } else {
        // Without an origin the times are only relative, so no date can be formed; the key is
        // still present, so callers can test it for None.
        d["stamps"] = py::none();
    }
    d["periods"] = periodsToPython(t.periods);
    d["time_zero"] = stampText(t.zeroStamp);
    py::list edits;
    for (const app::EditRecord& e : t.edits) {
        py::dict r;
        r["edit"] = e.edit;
        r["detail"] = e.detail;
        r["points_before"] = e.pointsBefore;
        r["points_after"] = e.pointsAfter;
        edits.append(r);
    }
    d["edits"] = edits;
    d["warnings"] = g.report.warnings;
    // The file's pressure unit and what one of it is in MPa.
    const auto unit = app::pressureUnitNamed(g.report.pressureUnit);
    d["pressure_unit"] = g.report.pressureUnit;
    // A unit name that is not recognised gives NaN instead of an error, so the rest of the test
    // still reaches Python and any conversion with the factor shows up as NaN.
    d["pressure_to_mpa"] = unit ? unit->toMPa : std::numeric_limits<double>::quiet_NaN();
    // As summary.json has it, without the analysis's window and the files.
    nlohmann::ordered_json summary = app::dataSummary(t, g.report.warnings, app::kDefaultBourdetWindow, {});
    // The default window was passed only because dataSummary takes one. Its entry goes, so that
    // nobody reads it as the window of an analysis that has not been run. Erasing a key that is
    // absent does nothing.
    summary.erase("derivativeWindow");
    summary.erase("files");
    d["summary"] = summary.dump();
    return d;
}

// The periods must be the list the response was computed from, because the name is looked up in it
// by the response's own period number.
py::dict responseToPython(const app::PeriodResponse& r, const std::vector<app::FlowPeriod>& periods) {
    py::dict d;
    d["period"] = r.period;
    d["name"] = app::periodName(periods, r.period);
    d["rate"] = r.rate;
    d["rate_change"] = r.rateChange;
    d["start"] = r.start;
    d["end"] = r.end;
    d["start_pressure"] = r.startPressure;
    d["start_line"] = r.startLine;
    d["window"] = r.window;
    d["dt"] = vectorArray(r.elapsed);
    d["dp"] = vectorArray(r.change);
    d["derivative"] = vectorArray(r.derivative);
    // The normalised columns are computed point by point from the response, while the other
    // columns are copied from its stored vectors; all of them have one value per point.
    d["normalised_dp"] = vectorArray(r.size(), [&](std::size_t i) { return r.normalisedChange(i); });
    d["normalised_derivative"] = vectorArray(r.size(), [&](std::size_t i) { return r.normalisedDerivative(i); });
    d["superposition_time"] = vectorArray(r.superposition);
    d["pressure"] = vectorArray(r.pressure);
    d["count"] = intArray(r.count);
    d["line"] = intArray(r.line);
    return d;
}

// L as the data command takes it.
void checkWindow(double window) {
    // Written as a negated range test so that NaN is refused too: every comparison with NaN is
    // false, so the negation is true. Both ends, 0 and 2, are accepted.
    if (!(window >= 0.0 && window <= 2.0))
        throw app::ModelError("window", "must be between 0 (no smoothing) and 2 (got " + app::significant(window) + ")");
}

// A formation property: a finite number above 0 (and at most `highest`).
std::optional<double> property(const py::dict& d, const char* key, double highest = INFINITY) {
    // An absent property is not an error here: it comes back empty, and only a value that was
    // given is checked.
    if (!d.contains(key) || d[key].is_none()) return std::nullopt;
    const double v = d[key].cast<double>();
    // The negation also catches NaN, and isfinite refuses infinity even when `highest` is
    // infinite, which stands for no upper limit. With a limit of 1, a value of 1 passes and 1.2 is
    // refused, with the limit named in the message.
    if (!(std::isfinite(v) && v > 0.0 && v <= highest))
        throw app::ModelError(key, "must be a finite number above 0" +
                                       (std::isfinite(highest) ? " and at most " + app::significant(highest) : std::string()) +
                                       " (got " + app::shortest(v) + ")");
    return v;
}

app::FormationProperties formationProperties(const py::dict& d) {
    app::FormationProperties p;
    p.thickness = property(d, "thickness");
    p.viscosity = property(d, "viscosity");
    p.volumeFactor = property(d, "volume_factor");
    // The only property with an upper limit, since a pore fraction cannot exceed 1.
    p.porosity = property(d, "porosity", 1.0);
    p.totalCompressibility = property(d, "compressibility");
    p.wellRadius = property(d, "well_radius");
    p.area = property(d, "area");
    // Assigned only when given, so that the default of FormationProperties survives. The other
    // fields take the empty value when their key is absent.
    if (const auto c = property(d, "shape_factor")) p.shapeFactor = *c;
    p.permeability = property(d, "permeability");
    return p;
}

// An entry that may be missing or None.
std::optional<std::string> textEntry(const py::dict& d, const char* key) {
    if (!d.contains(key) || d[key].is_none()) return std::nullopt;
    return py::str(d[key]).cast<std::string>();
}
std::optional<double> numberEntry(const py::dict& d, const char* key) {
    if (!d.contains(key) || d[key].is_none()) return std::nullopt;
    return d[key].cast<double>();
}

// A range given as "A,B" text, read and checked as the command reads it.
std::optional<std::pair<double, double>> lineRange(const py::dict& d, const char* key) {
    // The key goes along so that an error can name the range at fault.
    if (!d.contains(key) || d[key].is_none()) return std::nullopt;
    return app::parseRange(d[key].cast<std::string>(), key);
}

}  // namespace

void bindData(py::module_& m) {
    py::class_<LoadedTest>(m, "MeasuredTest")
        .def("columns", &testToPython)
        .def("edited",
             [](const LoadedTest& loaded, const py::dict& edits) {
                 LoadedTest copy = loaded;
                 app::applyEdits(copy.test, editOptions(edits));
                 copy.retakeNotes();
                 return copy;
             })
        .def("response",
             [](const LoadedTest& loaded, int period, double window) {
                 checkWindow(window);
                 const int count = static_cast<int>(loaded.test.periods.size());
                 if (period < 1 || period > count) throw app::ModelError("period", "must be between 1 and " + std::to_string(count));
                 return responseToPython(app::periodResponse(loaded.test.gauge, loaded.test.periods, period, window),
                                         loaded.test.periods);
             })
        // The pressures as the normalised pseudo-pressure p_n of a gas
        // (welltest deconvolve --gas), with the notes of the conversion.
        .def("gas_normalised",
             [](const LoadedTest& loaded, const std::string& gasFile, double temperature) {
                 const GasComposition composition = app::readCompositionFile(gasFile);
                 const double t = app::checkRange(temperature, app::limits::temperature, "temperature");
                 app::GasConversion c;
                 {
                     const py::gil_scoped_release release;
                     c = app::convertGasGauge(loaded.test, composition, t, gasFile);
                 }
                 const app::GaugeData g = app::normalisedGauge(c, app::GasVariable::pseudoPressure);
                 py::dict d;
                 d["pressure"] = vectorArray(g.pressure);
                 d["notes"] = c.notes;
                 return d;
             })
        // The analysis of the data command: one period, or every period
        // that can be analysed (those that cannot are warned of), with the
        // results as results.json holds them.
        .def("analyse", [](const LoadedTest& loaded, std::optional<int> period, double window, const py::dict& properties,
                           const py::dict& ranges) {
            checkWindow(window);
            app::LineRanges lr;
            lr.unitSlope = lineRange(ranges, "unit_slope_range");
            // Several semilog ranges, as --semilog-range given again: the
            // first line and the later ones.
            if (ranges.contains("semilog_range")) {
                const py::list given = ranges["semilog_range"].cast<py::list>();
                for (std::size_t i = 0; i < given.size(); ++i) {
                    const std::pair<double, double> r = app::parseRange(given[i].cast<std::string>(), "semilog_range");
                    if (i == 0) lr.semilog = r;
                    else lr.laterSemilog.push_back(r);
                }
            }
            lr.squareRoot = lineRange(ranges, "sqrt_range");
            lr.quarterRoot = lineRange(ranges, "quarter_root_range");
            lr.cartesian = lineRange(ranges, "cartesian_range");
            const app::FormationProperties fp = formationProperties(properties);
            const app::MeasuredTest& test = loaded.test;
            const int count = static_cast<int>(test.periods.size());
            if (period && (*period < 1 || *period > count))
                throw app::ModelError("period", "must be between 1 and " + std::to_string(count));
            std::vector<std::string> warnings;
            std::vector<app::PeriodAnalysis> analyses;
            // A gas: the composition file and the temperature (°C), as
            // `welltest data --gas … --temperature …`.
            std::optional<app::GasTestAnalysis> gas;
            const std::optional<std::string> gasFile = textEntry(properties, "gas");
            const std::optional<double> temperature = numberEntry(properties, "temperature");
            if (!gasFile && temperature)
                throw app::ModelError("temperature", "is the temperature of a gas: give the gas's composition file as gas=");
            if (gasFile && !temperature)
                throw app::ModelError("temperature", "a gas analysis (gas=) needs the reservoir temperature, in °C");
            const bool pseudoTime = properties.contains("pseudo_time") && properties["pseudo_time"].cast<bool>();
            if (!gasFile && pseudoTime)
                throw app::ModelError("pseudo_time", "is the pseudo-time of a gas: give the gas's composition file as gas=");
            if (gasFile && (fp.viscosity || fp.volumeFactor))
                throw app::ModelError(fp.viscosity ? "viscosity" : "volume_factor",
                                      "comes from the gas correlations at the static pressure with gas=: leave it out");
            {
                const py::gil_scoped_release release;
                if (gasFile) {
                    const GasComposition composition = app::readCompositionFile(*gasFile);
                    const double t = app::checkRange(*temperature, app::limits::temperature, "temperature");
                    gas = app::analyseGasTest(test, composition, t, *gasFile, fp, lr, window, period, warnings,
                                              pseudoTime);
                    analyses = gas->periods;
                } else {
                    analyses = app::analysePeriods(test.gauge, test.periods, fp, lr, window, period, warnings);
                }
            }
            py::list responses, xs;
            for (const app::PeriodAnalysis& a : analyses) {
                responses.append(responseToPython(a.response, test.periods));
                py::list x;
                for (const app::LineResult& l : a.lines) x.append(vectorArray(l.x));
                xs.append(x);
            }
            py::dict d;
            nlohmann::ordered_json results = app::resultsJson(analyses, gas ? gas->properties : fp, window);
            if (gas) results["gas"] = app::gasJson(gas->conversion, gas->variables, app::UnitSystem::metric);
            d["results"] = results.dump();
            d["responses"] = responses;
            d["line_x"] = xs;
            d["text"] = gas ? app::resultsText(analyses, test.periods, "Sm3/d", "Δm_n") +
                                  app::gasText(gas->conversion, gas->variables, app::UnitSystem::metric)
                            : app::resultsText(analyses, test.periods);
            d["warnings"] = warnings;
            return d;
        });

    m.def(
        "load_measured_test",
        [](const std::string& gaugeFile, const py::dict& gauge, const std::optional<std::string>& ratesFile,
           const py::dict& rates, const std::string& durations, const std::string& rateList, const std::string& timeZero,
           const py::dict& edits) {
            app::DataImportOptions o;
            o.gauge = gaugeOptions(gauge);
            if (ratesFile) o.ratesFile = *ratesFile;
            o.rates = rateOptions(rates);
            o.durations = durations;
            o.rateList = rateList;
            o.timeZero = timeZero;
            const app::EditOptions editing = editOptions(edits);
            LoadedTest loaded;
            {
                const py::gil_scoped_release release;
                loaded.test = app::loadMeasuredTest(gaugeFile, o);
                // Its notes end with those on the points outside the periods.
                const std::size_t outside = app::pointsOutsideNotes(loaded.test).size();
                loaded.clockNotes.assign(loaded.test.notes.begin(), loaded.test.notes.end() - static_cast<std::ptrdiff_t>(outside));
                app::applyEdits(loaded.test, editing);
            }
            loaded.retakeNotes();
            return loaded;
        },
        py::arg("gauge_file"), py::arg("gauge"), py::arg("rates_file"), py::arg("rates"), py::arg("durations"),
        py::arg("rate_list"), py::arg("time_zero"), py::arg("edits"));

    m.def(
        "read_rates",
        [](const std::string& file, const py::dict& options, std::optional<double> end) {
            const app::RateHistory h = app::readRateHistory(file, rateOptions(options));
            py::dict d;
            d["file"] = h.file;
            d["start"] = vectorArray(h.start);
            d["rate"] = vectorArray(h.rate);
            d["line"] = intArray(h.line);
            d["end"] = h.end ? py::object(py::float_(*h.end)) : py::object(py::none());
            d["origin"] = stampText(h.origin);
            d["rate_unit"] = h.rateUnit;
            d["rate_unit_from"] = h.rateUnitSource;
            d["gas"] = h.gas;
            d["durations_given"] = h.durations;
            d["time_unit"] = h.timeUnit;
            // The flow periods, when the history's end (or `end`) is known.
            if (h.end || end) {
                const app::RateSchedule s = app::rateSchedule(h, end);
                py::dict schedule = periodsToPython(s.periods);
                schedule["zero"] = s.zero;
                schedule["zero_line"] = s.zeroLine;
                schedule["notes"] = s.notes;
                d["schedule"] = schedule;
            } else {
                d["schedule"] = py::none();
            }
            return d;
        },
        py::arg("file"), py::arg("options"), py::arg("end") = py::none());

    m.def(
        "bourdet_derivative",
        [](const Column& x, const Column& y, double window) {
            checkWindow(window);
            if (x.ndim() != 1 || y.ndim() != 1) throw app::ModelError("x", "x and y must be one-dimensional");
            if (x.size() != y.size())
                throw app::ModelError("y", "needs one value per x (" + std::to_string(x.size()) + " x, " +
                                               std::to_string(y.size()) + " y)");
            std::vector<double> xv(x.data(), x.data() + x.size()), yv(y.data(), y.data() + y.size());
            for (std::size_t i = 0; i < xv.size(); ++i) {
                const std::string at = "[" + std::to_string(i) + "]";
                if (!std::isfinite(xv[i])) throw app::ModelError("x" + at, "must be a finite number");
                if (!std::isfinite(yv[i])) throw app::ModelError("y" + at, "must be a finite number");
                if (i > 0 && !(xv[i] > xv[i - 1])) throw app::ModelError("x" + at, "must increase");
            }
            return vectorArray(app::bourdetDerivative(xv, yv, window));
        },
        py::arg("x"), py::arg("y"), py::arg("window"));
}

}  // namespace welltest::python
