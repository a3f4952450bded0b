#include "run/RunOutputs.h"

#include <chrono>
#include <cstdio>
#include <fstream>

#include "commands/MeshReport.h"
#include "model/TimeNodes.h"
#include "output/LogLogData.h"
#include "output/LogLogDerivative.h"
#include "output/VtkField.h"
#include "output/WellsCsv.h"
#include "plot/HistoryPlot.h"
#include "plot/LogLogPlot.h"

namespace welltest::app {

namespace {

double since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

const Well* logLogSchedule(const Model& model, std::size_t i) {
    const auto active = [](const Well& w) {
        for (const FlowPeriod& p : w.flowPeriods)
            if (p.rate != 0.0) return true;
        return false;
    };
    if (active(model.wells[i])) return &model.wells[i];
    const Well* source = nullptr;
    for (const Well& w : model.wells) {
        if (!active(w)) continue;
        if (source) return nullptr;  // several active wells: no single schedule
        source = &w;
    }
    return source;
}

std::vector<std::string> writeRunOutputs(const OutputFolder& folder, const Model& model, const MeshedModel& meshed,
                                         const SimulationResult& result, const OutputChoices& choices,
                                         RunTimes& times, std::chrono::steady_clock::time_point start,
                                         const std::function<void(const std::string&)>& note) {
    const auto outputsStart = std::chrono::steady_clock::now();
    std::vector<std::string> files;
    std::vector<std::string> names;
    for (const Well& w : model.wells) names.push_back(w.name);
    // Reported from the model's first time; the library started a decade
    // earlier so that the start-up of the time stepping is gone by then.
    const double from = reportedFirstTime(model);
    writeWellsCsv(folder.file("wells.csv"), names, result.records.wells, from);
    files.push_back("wells.csv");

    LogLogSets logLog(model.wells.size());
    for (std::size_t i = 0; i < model.wells.size(); ++i) {
        const Well& w = model.wells[i];
        const Well* schedule = logLogSchedule(model, i);
        if (!schedule) {
            note(w.name + ": no log-log data (it never flows, and several wells do)");
            continue;
        }
        const std::string prefix = schedule == &w ? "" : "response to " + schedule->name + ", ";
        logLog[i].against = schedule->name;
        std::vector<LogLogCurve> curves;
        for (int p = 1; p <= static_cast<int>(schedule->flowPeriods.size()); ++p) {
            const auto records = logLogOfPeriod(result.records.wells[i].history, schedule->flowPeriods, p);
            if (!records) continue;  // fewer than two points in the period
            const std::optional<std::vector<DataPoint>> points =
                reportedLogLog(*records, result.records.wells[i].history, schedule->flowPeriods, p, from);
            if (points->size() < 2) continue;
            const std::string file = "loglog-" + w.name + "-p" + std::to_string(p) + ".csv";
            writeLogLogCsv(folder.file(file), *points);
            files.push_back(file);
            curves.push_back(logLogCurve(*points, prefix + periodLabel(schedule->flowPeriods, p)));
            logLog[i].periods[p] = *points;
        }
        if (!curves.empty()) {
            plotLogLog(folder.file("loglog-" + w.name), "Log-log diagnostic: " + w.name, curves);
            files.push_back("loglog-" + w.name + ".png");
            files.push_back("loglog-" + w.name + ".svg");
        }
    }

    std::vector<WellSeries> series;
    for (std::size_t i = 0; i < model.wells.size(); ++i) {
        WellSeries s;
        s.name = model.wells[i].name;
        s.periods = model.wells[i].flowPeriods;
        for (const DataPoint& p : result.records.wells[i].history) {
            if (p.x > 0.0 && p.x < from * (1.0 - 1e-9)) continue;
            s.time.push_back(p.x);
            s.pressure.push_back(p.y);
        }
        series.push_back(std::move(s));
    }
    plotHistory(folder.file("history"), "Pressure and rate history", series,
                model.fluid.gas ? "m³/d, standard" : "m³/d");
    files.insert(files.end(), {"history.png", "history.svg"});
    for (const std::string& f : writeMeshPictures(folder, model, meshed)) files.push_back(f);

    if (choices.vtkField) {
        const int n = writeVtkField(folder.file("field"), meshed.data, result.slices);
        files.push_back("field/pressure.pvd (" + std::to_string(n - 1) + " .vtu files)");
    }

    times.outputs = since(outputsStart);
    times.total = since(start);
    files.push_back("summary.json");
    std::ofstream(folder.file("summary.json")) << runSummary(model, meshed, result, logLog, times, files).dump(2) << '\n';
    return files;
}

std::string finalPressuresText(const Model& model, const SimulationResult& result) {
    std::string report;
    char line[256];
    for (std::size_t i = 0; i < model.wells.size(); ++i) {
        const auto& h = result.records.wells[i].history;
        if (h.empty()) continue;
        std::snprintf(line, sizeof line, "%s: %.4f MPa at %g h (from %.4f MPa)\n", model.wells[i].name.c_str(),
                      h.back().y, h.back().x, h.front().y);
        report += line;
    }
    return report;
}

}  // namespace welltest::app
