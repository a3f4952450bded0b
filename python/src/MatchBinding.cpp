// History matching and overlays as `welltest match` and `welltest overlay`
// make them: the free parameters of a model fitted to measured pressures,
// or a model drawn over the data, with the program's own functions. Nothing
// is written: the fitted model, match.json and the overlay come back to
// Python.
#include "Bindings.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>

#include <pybind11/stl.h>

#include "OffThread.h"
#include "analytical/engine/ModelMapping.h"
#include "match/HistoryMatch.h"
#include "match/MatchReport.h"
#include "model/ModelFile.h"
#include "output/LogLogData.h"

namespace welltest::python {

namespace {

// The measured data as the Python layer gives them: a measured test's
// series and flow periods, or times and pressures alone (the model's flow
// periods stand).
app::MeasuredData measuredData(const py::dict& d) {
    // Everything is copied out of the Python dict here, while the caller holds the GIL, so the run
    // that follows works on C++ values alone.
    app::MeasuredData data;
    data.source = d["source"].cast<std::string>();
    data.time = d["time"].cast<std::vector<double>>();
    data.pressure = d["pressure"].cast<std::vector<double>>();
    if (!d["line"].is_none()) data.line = d["line"].cast<std::vector<int>>();
    // With durations None the rates are not read either, and data.periods stays as constructed;
    // otherwise both lists must be present.
    if (!d["durations"].is_none())
        data.periods = app::flowPeriodsFrom(d["durations"].cast<std::vector<double>>(), d["rates"].cast<std::vector<double>>(),
                                            "durations", "rates");
    data.notes = d["notes"].cast<std::vector<std::string>>();
    // This must come before the loop, which indexes pressure with the positions of time.
    if (data.pressure.size() != data.time.size())
        throw app::ModelError("pressures", "needs one pressure per time (" + std::to_string(data.time.size()) + " times, " +
                                               std::to_string(data.pressure.size()) + " pressures)");
    for (std::size_t i = 0; i < data.time.size(); ++i) {
        const std::string at = "[" + std::to_string(i) + "]";
        if (!std::isfinite(data.time[i])) throw app::ModelError("times" + at, "must be a finite number");
        if (!std::isfinite(data.pressure[i])) throw app::ModelError("pressures" + at, "must be a finite number");
        // Equal times are refused as well as falling ones: times 0, 1, 1 fail at times[2]. Both
        // neighbours have already passed the finite check, so the comparison is between real
        // numbers.
        if (i > 0 && !(data.time[i] > data.time[i - 1])) throw app::ModelError("times" + at, "times must increase");
    }
    return data;
}

// The problem as `welltest match` puts it together from the model file's
// match block and its own options: the block (or `settings`, in its
// layout) with the arguments given in place of its fields.
app::MatchProblem matchProblem(const std::string& modelText, const std::string& settingsText, const py::dict& o,
                               const py::dict& data) {
    app::MatchProblem problem;
    problem.model = nlohmann::json::parse(modelText);
    // The model's own match block is dropped so that only settingsText and the options decide the
    // match.
    problem.model.erase("match");
    const nlohmann::json block = nlohmann::json::parse(settingsText);
    // The block is read first and the options are laid over it below; an option that is None
    // leaves the block's value standing.
    problem.settings = app::readMatchSettings(block, "match");
    app::MatchSettings& s = problem.settings;
    if (!o["well"].is_none()) s.well = o["well"].cast<std::string>();
    if (!o["parameters"].is_none()) {
        // A given list replaces the block's parameters as a whole. Without the clear, the options
        // would be added to them.
        s.parameters.clear();
        for (const std::string& p : o["parameters"].cast<std::vector<std::string>>()) s.parameters.push_back(app::parseParameterOption(p));
    }
    // Three states are kept apart here: not given, asked for and refused. The log-log branch below
    // needs to know that nothing was said.
    const std::optional<bool> history = o["history"].is_none() ? std::nullopt : std::optional<bool>(o["history"].cast<bool>());
    if (!o["loglog"].is_none()) {
        // Giving periods can switch the history off. With loglog=[2], no history option and a
        // block without a "history" key, use becomes false and only period 2 is matched. If the
        // block has that key, its own choice stands.
        s.logLog.periods = o["loglog"].cast<std::vector<int>>();
        // As in the block: the history too only when asked for.
        if (!block.contains("history")) s.history.use = history.value_or(false);
    }
    // An explicit history option wins over both the block and the log-log rule above, so it has to
    // be applied after them.
    if (history) s.history.use = *history;
    // Checked only once both options are merged, since either can remove the last thing to match:
    // history=False with no log-log periods ends here.
    if (!s.history.use && s.logLog.periods.empty())
        throw app::ModelError("history", "leaves nothing to match: give log-log periods (loglog=[2])");
    if (!o["window"].is_none()) {
        const double window = o["window"].cast<double>();
        // Written as a negated range so that NaN, which fails both comparisons, is refused too.
        // The ends 0 and 2 are accepted.
        if (!(window >= 0.0 && window <= 2.0)) throw app::ModelError("window", "must be between 0 (no smoothing) and 2");
        s.logLog.window = window;
    }
    // This option can only turn the start from the data off; false leaves what the block says.
    if (o["start_from_model"].cast<bool>()) s.startFromData = false;
    if (!o["max_runs"].is_none()) s.maxRuns = o["max_runs"].cast<int>();
    if (!o["max_iterations"].is_none()) s.maxIterations = o["max_iterations"].cast<int>();
    if (!o["jobs"].is_none()) s.parallelRuns = o["jobs"].cast<int>();
    // The data are converted last, so a bad setting is reported before a bad time or pressure.
    problem.data = measuredData(data);
    return problem;
}

// The engine of the forward runs; a model the catalogue cannot hold is
// refused before the first run, as the command refuses it.
bool analyticEngine(const py::dict& o, const app::MatchProblem& problem) {
    const std::string engine = o["engine"].cast<std::string>();
    if (engine != "numerical" && engine != "analytic")
        throw app::ModelError("engine", "must be numerical or analytic (got " + engine + ")");
    // The mapped model is thrown away: the call is made for the ModelError it raises. The text is
    // parsed again because the problem holds the model as JSON.
    if (engine == "analytic") app::analyticalModel(app::parseModel(problem.model.dump()));
    return engine == "analytic";
}

// Gives three parallel arrays, x, y and z, of one length; the extra values of a record are not
// passed on.
py::tuple logLogRecords(const std::vector<DataPoint>& points) {
    return py::make_tuple(vectorArray(points.size(), [&](std::size_t i) { return points[i].x; }),
                          vectorArray(points.size(), [&](std::size_t i) { return points[i].y; }),
                          vectorArray(points.size(), [&](std::size_t i) { return points[i].z; }));
}

// Data, model and residual each carry their own time array, so a caller must not pair the values
// of one with the times of another.
py::dict overlayToPython(const app::OverlaySeries& o) {
    py::dict d;
    d["well"] = o.well;
    d["source"] = o.source;
    d["data_time"] = vectorArray(o.dataTime);
    d["data_pressure"] = vectorArray(o.dataPressure);
    d["model_time"] = vectorArray(o.modelTime);
    d["model_pressure"] = vectorArray(o.modelPressure);
    d["residual_time"] = vectorArray(o.residualTime);
    d["residual"] = vectorArray(o.residual);
    py::list logLog;
    for (const app::LogLogOverlay& l : o.logLog) {
        py::dict p;
        p["period"] = l.period;
        p["label"] = l.label;
        p["data"] = logLogRecords(l.data);
        p["model"] = logLogRecords(l.model);
        logLog.append(p);
    }
    d["loglog"] = logLog;
    return d;
}

py::dict misfitToPython(const app::MisfitSummary& m) {
    py::dict d;
    d["rms"] = m.objectiveRms;
    d["history_rms"] = m.historyRms;
    d["loglog_change_rms"] = m.changeRms;
    d["loglog_derivative_rms"] = m.derivativeRms;
    return d;
}

// What the match says as it goes, kept for the calling thread, which hands
// it to the Python callback.
struct ProgressLines {
    // Guards both vectors, which the fit's callbacks fill while the calling thread may be emptying
    // pending.
    std::mutex mutex;
    std::vector<app::MatchProgress> pending;
    std::vector<std::string> notes;
};

// Creates Python objects, so it may run only with the GIL held; the match calls it from deliver
// and not from the fit's own callback.
py::dict progressToPython(const app::MatchProgress& p) {
    py::dict d;
    d["iteration"] = p.iteration;
    d["improved"] = p.improved;
    d["rms"] = p.rms;
    d["values"] = vectorArray(p.values);
    d["forward_runs"] = p.forwardRuns;
    d["seconds"] = p.seconds;
    return d;
}

}  // namespace

void bindMatch(py::module_& m) {
    m.def(
        "match",
        [](const std::string& modelText, const std::string& settingsText, const py::dict& options, const py::dict& data,
           const std::string& modelFile, const std::string& workerProgram, const py::object& progress) {
            // All reading of Python arguments happens here, before the work starts, because the
            // work runs without the GIL.
            const app::MatchProblem problem = matchProblem(modelText, settingsText, options, data);
            // Refused settings raise before any run, as the command refuses them.
            const app::MatchSetup setup = app::prepareMatch(problem);
            // Shared with the fit through control.cancel; runOffThread sets it to 1 when a signal
            // handler or the progress callback raises. It can live on this stack frame because
            // runOffThread waits for the thread before it returns or throws.
            int cancel = 0;
            ProgressLines lines;
            py::list history;
            app::MatchControl control;
            control.cancel = &cancel;
            control.analytic = analyticEngine(options, problem);
            control.workerProgram = workerProgram;
            // Called from within the fit, without the GIL, so it only queues a copy and leaves
            // Python to deliver.
            control.progress = [&](const app::MatchProgress& p) {
                const std::lock_guard<std::mutex> lock(lines.mutex);
                lines.pending.push_back(p);
            };
            control.note = [&](const std::string& n) {
                const std::lock_guard<std::mutex> lock(lines.mutex);
                lines.notes.push_back(n);
            };
            // Every iteration goes to progress(iteration dict) on this thread.
            const auto deliver = [&] {
                std::vector<app::MatchProgress> ready;
                {
                    const std::lock_guard<std::mutex> lock(lines.mutex);
                    // The swap empties the queue in one step and the lock is released before
                    // Python is called, so a slow callback does not hold up the fit. Two
                    // iterations queued between two looks are both delivered, in order.
                    ready.swap(lines.pending);
                }
                for (const app::MatchProgress& p : ready) {
                    py::dict d = progressToPython(p);
                    // The list and the callback get the same dict, so what a callback changes in
                    // it shows in "iterations". The list is filled even when progress is None.
                    history.append(d);
                    if (!progress.is_none()) progress(d);
                }
            };
            app::MatchResult result;
            // No step counter and no step progress are given; deliver, as the poll, does the
            // reporting.
            runOffThread([&] { result = app::fitModel(problem, control); }, &cancel, nullptr, py::none(), deliver);
            // Picks up iterations queued after the last look. When the fit throws or is cancelled,
            // the exception leaves before this line.
            deliver();
            py::dict d;
            d["fitted_model"] = result.fittedModel.dump();
            d["report"] = app::matchToJson(result, problem.settings, modelFile, problem.data.source).dump();
            d["table"] = app::parameterTable(result);
            d["value_lines"] = app::fittedValueLines(result);
            d["overlay"] = overlayToPython(result.overlay);
            d["misfit"] = misfitToPython(result.misfit);
            d["start_misfit"] = misfitToPython(result.startMisfit);
            d["iterations"] = history;
            // Read without the lock, since the work has ended and nothing adds notes any more.
            d["notes"] = lines.notes;
            d["start"] = app::valuesText(app::startValues(setup.shown), setup.shown);
            return d;
        },
        py::arg("model"), py::arg("settings"), py::arg("options"), py::arg("data"), py::arg("model_file"),
        py::arg("worker_program"), py::arg("progress"));

    m.def(
        "overlay",
        [](const std::string& modelText, const std::string& settingsText, const py::dict& options, const py::dict& data) {
            // Takes the same route as a match, so overlay options are merged and refused by the
            // same rules.
            app::MatchProblem problem = matchProblem(modelText, settingsText, options, data);
            app::prepareMatch(problem, true);
            int cancel = 0;
            app::MatchControl control;
            control.cancel = &cancel;
            control.analytic = analyticEngine(options, problem);
            app::OverlayResult result;
            // No poll is given, so the waiting thread looks only for signals; Ctrl-C still reaches
            // the overlay through cancel.
            runOffThread([&] { result = app::overlayModel(problem, control); }, &cancel, nullptr, py::none());
            py::dict d;
            d["overlay"] = overlayToPython(result.overlay);
            d["misfit"] = misfitToPython(result.misfit);
            d["notes"] = result.notes;
            d["seconds"] = result.wallSeconds;
            return d;
        },
        py::arg("model"), py::arg("settings"), py::arg("options"), py::arg("data"));
}

}  // namespace welltest::python
