/*
 * Turns a finished simulation into the files of its output folder, and separately into a short
 * text of final pressures. The CSV tables and the log-log and history plots take their numbers
 * from one reportedResults call, so they agree with each other, and each file's name is added to a
 * list as it is written. Order matters: mesh pictures that are being drawn elsewhere are waited
 * for before the first plot, and summary.json comes last because it holds that list and the
 * elapsed times. Outputs drawn here from the mesh are skipped when the mesh pointer is null.
 */
#include "run/RunOutputs.h"

#include <chrono>
#include <cstdio>

#include "commands/MeshReport.h"
#include "output/CheckedFile.h"
#include "output/LogLogData.h"
#include "output/OutputUnits.h"
#include "output/VtkField.h"
#include "output/WellsCsv.h"
#include "plot/HistoryPlot.h"
#include "plot/LogLogPlot.h"
#include "plot/RadialFlowLines.h"
#include "run/ReportedResults.h"

namespace welltest::app {

namespace {

double since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

std::vector<std::string> writeRunOutputs(const OutputFolder& folder, const Model& model, const MeshedModel& meshed,
                                         const SimulationResult& result, const OutputChoices& choices,
                                         RunTimes& times, std::chrono::steady_clock::time_point start,
                                         const std::function<void(const std::string&)>& note) {
    // Passing the address picks the pointer overload, so this is a forward and not a recursion;
    // the mesh is never null on this path.
    return writeRunOutputs(folder, model, &meshed, result, choices, times, start, note);
}

std::vector<std::string> writeRunOutputs(const OutputFolder& folder, const Model& model, const MeshedModel* meshed,
                                         const SimulationResult& result, const OutputChoices& choices,
                                         RunTimes& times, std::chrono::steady_clock::time_point start,
                                         const std::function<void(const std::string&)>& note) {
    const auto outputsStart = std::chrono::steady_clock::now();
    std::vector<std::string> files;
    std::vector<std::string> names;
    for (const Well& w : model.wells) names.push_back(w.name);
    const ReportedResults reported = reportedResults(model, result);  // in the model's units
    const OutputUnits units = outputUnits(model);
    writeWellsCsv(folder.file("wells.csv"), names, reported.times, reported.pressures,
                  model.units == UnitSystem::metric ? "" : units.pressure);
    files.push_back("wells.csv");
    for (const std::string& text : reported.notes) note(text);
    // Drawn beside the simulation: waited for before any other plot, since
    // PLplot draws one picture at a time in a process.
    std::vector<std::string> meshPictures;
    // Calling an unset std::function throws, hence the test. With plots off the callback is not
    // called, so nothing waits for its pictures here.
    if (choices.plots && choices.meshPictures) meshPictures = choices.meshPictures();

    for (std::size_t i = 0; i < model.wells.size(); ++i) {
        const Well& w = model.wells[i];
        const WellLogLog& set = reported.logLog[i];
        // A well without log-log periods gets neither CSV files nor a plot, but it still appears
        // in wells.csv and in the history plot.
        if (set.periods.empty()) continue;
        // The schedule may be another well's, whose rates this well responds to. It is
        // dereferenced at once, so it must exist for a well that has log-log periods.
        const Well* schedule = logLogSchedule(model, i);
        const std::vector<FlowPeriod> shownPeriods = reportedPeriods(schedule->flowPeriods, model);
        std::vector<LogLogCurve> curves;
        std::vector<int> plotted;
        for (const auto& [p, points] : set.periods) {
            // Period 2 of a well named W1 gives loglog-W1-p2.csv.
            const std::string file = "loglog-" + w.name + "-p" + std::to_string(p) + ".csv";
            writeLogLogCsv(folder.file(file), points, units.pressureChange,
                           model.units == UnitSystem::metric ? "MPa" : units.pressure);
            files.push_back(file);
            curves.push_back(logLogCurve(points, flowPeriodLabel(shownPeriods, p, units.rate)));
            plotted.push_back(p);
        }
        // The CSV files above are written whatever the plots setting is; just the picture is left
        // out.
        if (!choices.plots) continue;
        LogLogPlotOptions plot;
        // The gas history is the library's pressure, turned back from its
        // pseudo-pressure: the plot says so.
        plot.change = model.fluid.gas ? PressureChange::gasPressure : PressureChange::pressure;
        plot.unit = units.pressureChange;
        plot.references = radialFlowLines(model, result.reservoir, i, schedule->flowPeriods, plotted);
        // When W2 is analysed against the rates of W1, the title reads "Log-log diagnostic: W2
        // (response to the rates of W1)"; a well analysed against its own rates gets no suffix.
        const std::string title =
            "Log-log diagnostic: " + w.name + (set.against == w.name ? "" : " (response to the rates of " + set.against + ")");
        // The plot gets a path without an extension, and one call stands for both pictures, which
        // are listed below as .png and .svg.
        plotLogLog(folder.file("loglog-" + w.name), title, curves, plot);
        checkPictures(folder.file("loglog-" + w.name));
        files.push_back("loglog-" + w.name + ".png");
        files.push_back("loglog-" + w.name + ".svg");
    }

    if (choices.plots) {
        std::vector<WellSeries> series;
        for (std::size_t i = 0; i < model.wells.size(); ++i) {
            WellSeries s;
            s.name = model.wells[i].name;
            // The history shows each well's own flow periods, unlike the log-log plots, which
            // follow logLogSchedule.
            s.periods = reportedPeriods(model.wells[i].flowPeriods, model);
            s.time = reported.times;
            s.pressure = reported.pressures[i];
            series.push_back(std::move(s));
        }
        plotHistory(folder.file("history"), "Pressure and rate history", series, units.rate,
                    model.units == UnitSystem::metric ? "MPa" : units.pressure);
        checkPictures(folder.file("history"));
        files.insert(files.end(), {"history.png", "history.svg"});
        // With a callback, meshPictures already holds the names from the wait above, and drawing
        // here would repeat the work.
        if (!choices.meshPictures && meshed) meshPictures = writeMeshPictures(folder, model, *meshed);
        files.insert(files.end(), meshPictures.begin(), meshPictures.end());
    }

    if (choices.vtkField && meshed) {
        const int n = writeVtkField(folder.file("field"), meshed->data, result.slices, reported.rows, model.units,
                                    model.units == UnitSystem::metric ? "" : units.pressure);
        // The returned count includes the .pvd index itself: 5 files are listed as "(4 .vtu
        // files)".
        files.push_back("field/pressure.pvd (" + std::to_string(n - 1) + " .vtu files)");
    }

    if (!choices.fieldPictures.empty() && meshed) {
        const std::vector<std::string> written = writeFieldPictures(folder, model, *meshed, result, choices.fieldPictures);
        files.insert(files.end(), written.begin(), written.end());
    }

    // Both times are taken before the summary is written because the summary contains them;
    // writing summary.json is therefore in neither.
    times.outputs = since(outputsStart);
    times.total = since(start);
    // Added before the list is passed to runSummary, so that the summary names itself too.
    files.push_back("summary.json");
    writeCheckedFile(folder.file("summary.json"), runSummary(model, meshed, result, reported, times, files, choices.engine).dump(2) + "\n");
    return files;
}

std::string finalPressuresText(const Model& model, const SimulationResult& result) {
    std::string report;
    char line[256];
    const std::string unit = model.units == UnitSystem::metric ? "MPa" : outputUnits(model).pressure;
    for (std::size_t i = 0; i < model.wells.size(); ++i) {
        const auto& h = result.records.wells[i].history;
        // front() and back() below need at least one point, so a well without a history gets no
        // line.
        if (h.empty()) continue;
        std::snprintf(line, sizeof line, "%s: %.4f %s at %g h (from %.4f %s)\n", model.wells[i].name.c_str(),
                      reportedPressure(h.back().y, model), unit.c_str(), h.back().x, reportedPressure(h.front().y, model),
                      unit.c_str());
        report += line;
    }
    return report;
}

}  // namespace welltest::app
