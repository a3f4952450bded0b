/*
 * Turns a measured pressure history into one log-log curve for each usable flow period, or for the
 * single period asked for. Each curve gets its own CSV file and a line in the report, and the
 * curves are then drawn together in one picture. The period number is checked before the output
 * folder is set up, and the folder is committed only after the pictures have been checked, so an
 * exception on the way skips the commit.
 */
#include <cstdio>
#include <filesystem>

#include "commands/Commands.h"
#include "data/MeasuredTest.h"
#include "model/ModelFile.h"
#include "output/CheckedFile.h"
#include "output/LogLogData.h"
#include "output/OutputFolder.h"
#include "plot/LogLogPlot.h"

namespace welltest::app {

int logLogCommand(const LogLogOptions& o, const Console& console) {
    DataImportOptions import = o.import;
    // The well's name is used as the name of the pressure column. It is set in a copy of the
    // import options, since o is const.
    if (!o.well.empty()) {
        if (!import.gauge.pressureColumn.empty())
            throw ModelError("--well", "names the pressure column as --pressure-column does: give one of them");
        import.gauge.pressureColumn = o.well;
    }
    const MeasuredTest test = loadMeasuredTest(o.historyFile, import);
    for (const std::string& n : test.gauge.report.notes) console.detail(n);
    for (const std::string& n : test.notes) console.detail(n);
    for (const std::string& w : test.gauge.report.warnings) console.warning(w);
    std::vector<DataPoint> history;
    for (std::size_t i = 0; i < test.gauge.size(); ++i) {
        DataPoint p;
        p.x = test.gauge.time[i];
        p.y = test.gauge.pressure[i];
        history.push_back(p);
    }
    const std::vector<FlowPeriod>& periods = test.periods;
    const int count = static_cast<int>(periods.size());
    // Periods count from 1: with three of them, 1 to 3 pass while 0 and 4 are refused.
    if (o.period && (*o.period < 1 || *o.period > count))
        throw ModelError("--period", "must be between 1 and " + std::to_string(count));

    OutputFolder folder(o.outputDir.empty() ? defaultOutputDir(o.historyFile, "-loglog") : o.outputDir);
    std::vector<LogLogCurve> curves;
    std::string report;
    double start = 0.0;
    for (int p = 1; p <= count; ++p) {
        const double periodStart = start;
        // Added before any continue, so skipped periods still move the clock. Durations of 10, 5
        // and 20 h give starts of 0, 10 and 15 h.
        start += periods[p - 1].duration;
        if (o.period && p != *o.period) continue;
        // The pressure change is taken from the last point at or before the
        // period's start: there must be one.
        if (history.front().x > periodStart) {
            // A period asked for by number must yield a curve or an error; in a run over all
            // periods an unusable one is passed over silently.
            if (o.period) throw ModelError(o.historyFile, "has no point at or before the start of period " + std::to_string(p) +
                                                              " (" + std::to_string(periodStart) + " h)");
            continue;
        }
        const auto points = logLogOfPeriod(history, periods, p);
        if (!points) {
            if (o.period) throw ModelError(o.historyFile, "has fewer than two points in period " + std::to_string(p));
            continue;
        }
        // The file carries the period's own number, so a skipped period leaves a gap: without a
        // curve for period 1 the first file is loglog-p2.csv.
        const std::string file = "loglog-p" + std::to_string(p) + ".csv";
        writeLogLogCsv(folder.file(file), *points);
        curves.push_back(logLogCurve(*points, flowPeriodLabel(periods, p, "m³/d")));
        char line[200];
        std::snprintf(line, sizeof line, "period %d: %zu points, Δp %.4g MPa after %.4g h\n", p, points->size(),
                      points->back().y, points->back().x);
        report += line;
    }
    // Reached without a curve only in a run over all periods, as a single chosen period has thrown
    // by now.
    if (curves.empty()) throw ModelError(o.historyFile, "has no flow period with two points or more");
    plotLogLog(folder.file("loglog"),
               "Log-log diagnostic: " + std::filesystem::path(o.historyFile).filename().string() +
                   (o.well.empty() ? "" : " (" + o.well + ")"),
               curves);
    checkPictures(folder.file("loglog"));
    folder.commit();
    console.result(report + "wrote " + folder.target().string());
    return 0;
}

}  // namespace welltest::app
