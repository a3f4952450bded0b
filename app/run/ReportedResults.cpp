/*
 * Reduces a run's histories to what is reported: rows before the first reported time are dropped,
 * except time 0, and wells get log-log points per flow period of the schedule they answer to.
 * Pressures are converted in one pass at the end, when the model's units are not metric. The row
 * filter stands in two functions, which must change together for the count to match the rows.
 */
#include "run/ReportedResults.h"

#include "model/TimeNodes.h"
#include "output/LogLogData.h"
#include "output/LogLogDerivative.h"
#include "output/OutputUnits.h"

namespace welltest::app {

// The result points into model.wells, so it is valid only while the model is. An injecting well
// counts as active, and nullptr also comes back when no well flows at all.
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

std::size_t reportedTimeNodeCount(const Model& model, const SimulationResult& result) {
    const double from = reportedFirstTime(model);
    std::size_t count = 0;
    if (!result.records.wells.empty())
        for (const auto& point : result.records.wells.front().history)
            if (!(point.x > 0.0 && point.x < from * (1.0 - 1e-9))) ++count;
    return count;
}

ReportedResults reportedResults(const Model& model, const SimulationResult& result) {
    ReportedResults out;
    out.fromTime = reportedFirstTime(model);
    const std::vector<WellRecord>& wells = result.records.wells;
    out.pressures.resize(wells.size());
    const std::size_t rows = wells.empty() ? 0 : wells.front().history.size();
    for (std::size_t j = 0; j < rows; ++j) {
        const double t = wells.front().history[j].x;
        // With fromTime 0.1 and nodes 0, 0.05, 0.1 and 1, times becomes 0, 0.1, 1 and rows 0, 2,
        // 3.
        if (t > 0.0 && t < out.fromTime * (1.0 - 1e-9)) continue;
        out.times.push_back(t);
        out.rows.push_back(j);
        // Row j comes from the first well, so every history must hold the same time nodes.
        for (std::size_t w = 0; w < wells.size(); ++w) out.pressures[w].push_back(wells[w].history[j].y);
    }

    out.logLog.resize(model.wells.size());
    for (std::size_t i = 0; i < model.wells.size(); ++i) {
        const Well* schedule = logLogSchedule(model, i);
        if (!schedule) {
            out.notes.push_back(model.wells[i].name + ": no log-log data (it never flows, and several wells do)");
            continue;
        }
        out.logLog[i].against = schedule->name;
        for (int p = 1; p <= static_cast<int>(schedule->flowPeriods.size()); ++p) {
            // The pressures are well i's own even when the schedule is another well's;
            // records.wells must follow the order of model.wells.
            const auto records = logLogOfPeriod(wells[i].history, schedule->flowPeriods, p);
            if (!records) continue;  // fewer than two points in the period
            std::vector<DataPoint> points =
                reportedLogLog(*records, wells[i].history, schedule->flowPeriods, p, out.fromTime);
            // A period left with fewer than two points gets no map entry, so readers must not
            // expect every period number.
            if (points.size() >= 2) out.logLog[i].periods[p] = std::move(points);
        }
    }
    if (model.units != UnitSystem::metric) {
        // Pressures, changes and derivatives scale alike; times stay in
        // hours and the superposition time is one of hours and rate ratios.
        for (std::vector<double>& well : out.pressures)
            for (double& p : well) p = reportedPressure(p, model);
        for (WellLogLog& set : out.logLog)
            for (auto& [number, points] : set.periods)
                for (DataPoint& q : points) {
                    q.y = reportedPressure(q.y, model);
                    q.z = reportedPressure(q.z, model);
                    // Only the first extra value is scaled as a pressure; later ones and q.x stay
                    // as they are.
                    if (!q.extra.empty()) q.extra[0] = reportedPressure(q.extra[0], model);
                }
    }
    return out;
}

}  // namespace welltest::app
