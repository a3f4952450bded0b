/*
 * Gathers measured and simulated pressures of one well into a set of series, and writes them as
 * CSV tables and plots. The series are built in metric units, optionally converted to the
 * reporting units as a whole, and only then written, so the writer does no conversion and just
 * picks matching column names. Residuals are model minus data and cover the leading part of the
 * data that the model reaches; the writer relies on this shared indexing. Log-log curves are drawn
 * per flow period where both sides have enough records.
 */
#include "match/Overlay.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "match/Misfit.h"
#include "output/CheckedFile.h"
#include "output/LogLogData.h"
#include "output/NumberText.h"
#include "plot/OverlayPlots.h"

namespace welltest::app {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The writer reads the three columns at one index, so they must stay equally long.
void splitLogLog(const std::vector<DataPoint>& records, std::vector<double>& elapsed, std::vector<double>& change,
                 std::vector<double>& derivative) {
    const LogLogCurve c = logLogCurve(records, "");
    elapsed = c.elapsed;
    change = c.change;
    derivative = c.derivative;
}

// NaN becomes an empty cell, which marks a missing value in the CSV files.
std::string cell(double v) { return std::isnan(v) ? std::string() : shortest(v); }

}  // namespace

OverlaySeries overlaySeries(const MeasuredData& data, const std::vector<DataPoint>& modelHistory,
                            const std::vector<FlowPeriod>& schedule, const std::vector<int>& periods,
                            double firstTime, double window, const std::string& well) {
    OverlaySeries o;
    o.well = well;
    o.source = data.source;
    o.periods = schedule;
    o.dataTime = data.time;
    o.dataPressure = data.pressure;
    for (const DataPoint& p : modelHistory) {
        o.modelTime.push_back(p.x);
        o.modelPressure.push_back(p.y);
    }
    const double end = modelHistory.empty() ? 0.0 : modelHistory.back().x;
    std::vector<DataPoint> dataHistory;
    for (std::size_t i = 0; i < data.time.size(); ++i) {
        // Stopping at the first time past the model's end relies on increasing times. It makes
        // residual[i] belong to dataTime[i], with no entries for the points after it.
        if (data.time[i] > end * (1.0 + 1e-12)) break;
        o.residualTime.push_back(data.time[i]);
        o.residual.push_back(modelPressureAt(modelHistory, schedule, data.time[i]) - data.pressure[i]);
        DataPoint p;
        p.x = data.time[i];
        p.y = data.pressure[i];
        dataHistory.push_back(p);
    }
    std::vector<int> shown = periods;
    MeasuredData covered = data;  // the data the model reaches
    covered.time.resize(dataHistory.size());
    covered.pressure.resize(dataHistory.size());
    if (covered.line.size() > dataHistory.size()) covered.line.resize(dataHistory.size());
    // An empty list stands for all periods of the schedule.
    if (shown.empty())
        for (int p = 1; p <= static_cast<int>(schedule.size()); ++p) shown.push_back(p);
    double start = 0.0;
    std::vector<double> starts;
    for (const FlowPeriod& p : schedule) {
        starts.push_back(start);
        start += p.duration;
    }
    for (int p : shown) {
        // Numbers outside the schedule are passed over here, whereas the Misfit constructor throws
        // for them.
        if (p < 1 || p > static_cast<int>(schedule.size())) continue;
        if (dataHistory.empty()) continue;
        // The gauge's last point at or before the rate change, and its first after.
        const double change = starts[p - 1];
        // Ends as the index of the first point after the rate change, or the number of points if
        // there is none. A point exactly at the change counts as before it.
        std::size_t after = 0;
        while (after < covered.time.size() && covered.time[after] <= change) ++after;
        const double before = after > 0 ? covered.time[after - 1] : -std::numeric_limits<double>::infinity();
        const double periodEnd = change + schedule[p - 1].duration;
        MeasuredData drawn;
        const MeasuredData* source = &covered;
        // With firstTime 0.01 h and a rate change at 10 h, a last reading at 9.5 h is too old to
        // measure Δp from, while one at 9.995 h will do. No earlier reading gives an infinite gap,
        // which passes the test too. The period must still hold a point of its own.
        if (change - before > firstTime && after < covered.time.size() && covered.time[after] < periodEnd) {
            // No pressure at the rate change: the model's stands in for it,
            // so that Δp and its derivative start from the first point.
            const double atChange = modelPressureAt(modelHistory, schedule, change);
            // The point goes into a copy, so covered keeps only gauge readings for the periods
            // that follow. Inserting at after keeps the times in order.
            drawn = covered;
            drawn.time.insert(drawn.time.begin() + static_cast<std::ptrdiff_t>(after), change);
            drawn.pressure.insert(drawn.pressure.begin() + static_cast<std::ptrdiff_t>(after), atChange);
            if (!drawn.line.empty()) drawn.line.insert(drawn.line.begin() + static_cast<std::ptrdiff_t>(after), 0);
            source = &drawn;
            char text[400];
            std::snprintf(text, sizeof text,
                          "%s: the data begin %.4g h after its rate change at %.4g h, with %s; its log-log Δp and "
                          "derivative are drawn from the first point on, measured from the model's pressure at the "
                          "rate change (%.6g MPa), and depend on it",
                          periodLabel(schedule, p).c_str(), covered.time[after] - change, change,
                          std::isfinite(before) ? ("no gauge point in the " + significant(change - before, 3) + " h before it").c_str()
                                                : "no gauge point before it",
                          atChange);
            o.warnings.push_back(text);
        }
        const auto d = dataLogLog(*source, schedule, p, window);
        const std::vector<DataPoint> m = modelLogLog(modelHistory, schedule, p, firstTime);
        // A period with too few records on either side is left out of the overlay rather than
        // treated as an error.
        if (!d || d->size() < 3 || m.size() < 2) continue;
        o.logLog.push_back({p, periodLabel(schedule, p), *d, m});
    }
    return o;
}

// Works on a copy and leaves metric as it was. Times and elapsed times keep their hours; only
// pressures, their changes and derivatives are converted, along with the schedule.
OverlaySeries reportedOverlay(const OverlaySeries& metric, const Model& model) {
    OverlaySeries o = metric;
    const auto convert = [&](std::vector<double>& values) {
        for (double& v : values) v = reportedPressure(v, model);  // a factor: changes convert as readings do
    };
    convert(o.dataPressure);
    convert(o.modelPressure);
    convert(o.residual);
    o.periods = reportedPeriods(metric.periods, model);
    for (LogLogOverlay& l : o.logLog)
        for (auto* points : {&l.data, &l.model})
            for (DataPoint& p : *points) {
                p.y = reportedPressure(p.y, model);
                p.z = reportedPressure(p.z, model);
            }
    return o;
}

std::vector<std::string> writeOverlay(const OutputFolder& folder, const OverlaySeries& o, const std::string& title,
                                      const OutputUnits& units, const std::vector<std::string>& values) {
    std::vector<std::string> files;
    // Column names: "data_psia", "residual_psi"; a metric overlay keeps its
    // plain MPa names.
    const bool field = units.system == UnitSystem::field;
    // Readings and differences get separate units, since a reading may be absolute while a change
    // has no reference.
    const std::string p = field ? units.pressure : "MPa", dp = field ? units.pressureChange : "MPa";
    const std::string rate = field ? units.rate : "m³/d";
    {
        CheckedFile f(folder.file("overlay-history.csv"));
        f.write("time_h,data_" + p + ",model_" + p + ",residual_" + dp + "\n");
        for (std::size_t i = 0; i < o.dataTime.size(); ++i) {
            // Points after the model's end have no residual and get empty model and residual
            // cells.
            const double r = i < o.residual.size() ? o.residual[i] : kNaN;
            // The residual is model minus data, so adding it to the reading gives the model back
            // without another interpolation: 30 and 0.2 give 30.2.
            const std::string line = shortest(o.dataTime[i]) + "," + shortest(o.dataPressure[i]) + "," +
                                     cell(std::isnan(r) ? kNaN : o.dataPressure[i] + r) + "," + cell(r) + "\n";
            f.write(line);
        }
        f.close();
        files.push_back("overlay-history.csv");
    }
    std::vector<LogLogPair> pairs;
    for (const LogLogOverlay& l : o.logLog) {
        LogLogPair pair;
        pair.label = l.label;
        // The plot gets both curves at their own elapsed times, while the table below has the
        // data's times only, with the model interpolated to them.
        splitLogLog(l.data, pair.dataElapsed, pair.dataChange, pair.dataDerivative);
        splitLogLog(l.model, pair.modelElapsed, pair.modelChange, pair.modelDerivative);
        const std::string name = "overlay-loglog-p" + std::to_string(l.period) + ".csv";
        CheckedFile f(folder.file(name));
        f.write("elapsed_h,data_change_" + dp + ",data_derivative_" + dp + ",model_change_" + dp + ",model_derivative_" + dp +
                "\n");
        for (std::size_t k = 0; k < pair.dataElapsed.size(); ++k) {
            const double dt = pair.dataElapsed[k];
            // The model's columns only where it has records.
            const bool covered = !l.model.empty() && dt >= l.model.front().x * (1.0 - 1e-9) &&
                                 dt <= l.model.back().x * (1.0 + 1e-9);
            // Outside its records logLogValueAt would repeat the model's end value, which would
            // look like a real result in the table; the covered test leaves the cell empty
            // instead. A column without a positive model value stays empty as well.
            const std::string line = shortest(dt) + "," + shortest(pair.dataChange[k]) + "," +
                                     cell(pair.dataDerivative[k]) + "," +
                                     cell(covered ? logLogValueAt(l.model, dt, false) : kNaN) + "," +
                                     cell(covered ? logLogValueAt(l.model, dt, true) : kNaN) + "\n";
            f.write(line);
        }
        f.close();
        files.push_back(name);
        pairs.push_back(std::move(pair));
    }
    // Without a drawn period there is no log-log plot, and its names must not be listed; the
    // history and residual plots are made in any case.
    if (!pairs.empty()) {
        plotLogLogOverlay(folder.file("overlay-loglog"), "Log-log: " + title, pairs, dp, values);
        files.insert(files.end(), {"overlay-loglog.png", "overlay-loglog.svg"});
    }
    // Filled by position, so the order of these values has to follow HistoryPair.
    HistoryPair history{o.well, o.dataTime, o.dataPressure, o.modelTime, o.modelPressure, o.periods, p, rate};
    plotHistoryOverlay(folder.file("overlay-history"), "History: " + title, history, values);
    plotResiduals(folder.file("residuals"), "Residuals: " + title, o.residualTime, o.residual, dp);
    files.insert(files.end(), {"overlay-history.png", "overlay-history.svg", "residuals.png", "residuals.svg"});
    return files;
}

}  // namespace welltest::app
