#include "output/Summary.h"

#include <algorithm>
#include <cmath>

#include "output/ProgramVersion.h"
#include "model/ModelFile.h"
#include "output/OutputUnits.h"

namespace welltest::app {

nlohmann::ordered_json runSummary(const Model& model, const MeshedModel& meshed, const SimulationResult& result,
                                  const ReportedResults& reported, const RunTimes& times, const std::vector<std::string>& files) {
    return runSummary(model, &meshed, result, reported, times, files, nlohmann::ordered_json());
}

nlohmann::ordered_json runSummary(const Model& model, const MeshedModel* meshed, const SimulationResult& result,
                                  const ReportedResults& reported, const RunTimes& times,
                                  const std::vector<std::string>& files, const nlohmann::ordered_json& engine) {
    using oj = nlohmann::ordered_json;
    oj s;
    s["program"] = "welltest";
    // Every number below is in these units (the model's); the log-log data
    // come from `reported`, which is in them already.
    s["units"] = unitsJson(model);
    s["model"] = modelToJson(model);
    if (meshed) {
        s["mesh"] = statisticsToJson(meshed->statistics, meshed->geometry);
        s["mesh"]["estimatedNodes"] = std::round(meshed->estimatedNodes);  // predicted before meshing
        s["mesh"]["fromCache"] = meshed->fromStore;  // read from the mesh cache (the same mesh), not meshed by this run
    }
    if (!engine.is_null()) s["engine"] = engine;
    if (model.fluid.gas) {
        // What the gas entry computed at the initial pressure and used throughout.
        s["gasPropertiesAtInitialPressure"] = {
            {"viscosity", result.reservoir.viscosity},
            {"volumeFactor", result.reservoir.volumeFactor},  // reservoir volume per volume at 20 °C, 0.101325 MPa
            {"compressibility", fromMetric(result.reservoir.totalCompressibility, Quantity::compressibility, model.units)}};
    }
    oj schedule;
    const std::vector<double>& times_ = reported.times;
    schedule["stepsPerDecade"] = model.schedule.stepsPerDecade;
    schedule["timeNodes"] = times_.size();
    schedule["firstTime"] = times_.size() > 1 ? times_[1] : 0.0;
    schedule["lastTime"] = times_.empty() ? 0.0 : times_.back();
    // The library started a decade early so that the start-up of the time
    // stepping is gone by the first reported time.
    schedule["computedTimeNodes"] = result.timeNodeCount;
    schedule["computedFirstTime"] = result.slices.size() > 1 ? result.slices[1].time : 0.0;
    schedule["times"] = times_;
    s["schedule"] = schedule;
    s["wallTimeSeconds"] = {{"meshing", times.meshing}, {"simulation", times.simulation}, {"outputs", times.outputs},
                            {"total", times.total}};
    // How the library solved: the solve that did the work (a run whose
    // system is not symmetric finishes on the exact one), the time scheme,
    // the threads it was allowed, the BLAS, and where the time went.
    const RunReport& report = result.report;
    if (meshed) s["solver"] = {{"linearSolver", report.solverUsed == LinearSolver::cholesky ? "cholesky" : "exact"},
                   {"timeScheme", report.timeScheme == TimeScheme::bdf2 ? "bdf2" : "backward-euler"},
                   {"threads", report.threads},
                   {"blas", report.blas ? report.blas : ""},
                   {"steps", report.stepsComputed},
                   {"timeSteps", report.timeSteps == TimeSteps::adaptive ? "adaptive" : "schedule"},
                   {"rejectedSteps", report.rejectedSteps},
                   {"factorisations", report.factorisations},
                   {"iterations", report.iterations},
                   {"seconds",
                    {{"setup", report.setupSeconds},
                     {"assembly", report.assemblySeconds},
                     {"solve", report.solveSeconds},
                     {"other", report.otherSeconds}}}};
    oj wells = oj::array();
    for (std::size_t i = 0; i < model.wells.size(); ++i) {
        const Well& w = model.wells[i];
        const WellRecord& rec = result.records.wells[i];
        oj wj;
        wj["name"] = w.name;
        if (meshed) wj["productionNodes"] = rec.nodes.size();
        double lowest = INFINITY, highest = -INFINITY;
        for (const DataPoint& p : rec.history) {
            lowest = std::min(lowest, p.y);
            highest = std::max(highest, p.y);
        }
        const auto p = [&model](double v) { return reportedPressure(v, model); };
        wj["initialPressure"] = rec.history.empty() ? 0.0 : p(rec.history.front().y);
        wj["finalPressure"] = rec.history.empty() ? 0.0 : p(rec.history.back().y);
        wj["minimumPressure"] = p(lowest);
        wj["maximumPressure"] = p(highest);
        oj periods = oj::array();
        double start = 0.0;
        for (std::size_t p = 0; p < w.flowPeriods.size(); ++p) {
            const double end = start + w.flowPeriods[p].duration;
            oj pj;
            pj["number"] = p + 1;
            pj["start"] = start;
            pj["end"] = end;
            pj["rate"] = reportedRate(w.flowPeriods[p].rate, model);
            // The history node at the period's end (the schedule puts one there).
            for (const DataPoint& h : rec.history)
                if (std::fabs(h.x - end) <= 1e-9 * std::max(1.0, end)) pj["pressureAtEnd"] = reportedPressure(h.y, model);
            periods.push_back(pj);
            start = end;
        }
        wj["flowPeriods"] = periods;
        oj ll = oj::array();
        for (const auto& [number, pts] : reported.logLog[i].periods) {
            if (pts.empty()) continue;
            oj lj;
            lj["period"] = number;
            lj["points"] = pts.size();
            lj["pressureChangeAtEnd"] = pts.back().y;
            lj["derivativeNearEnd"] = pts.back().z;
            lj["file"] = "loglog-" + w.name + "-p" + std::to_string(number) + ".csv";
            ll.push_back(lj);
        }
        if (!reported.logLog[i].against.empty()) wj["logLogAgainstPeriodsOf"] = reported.logLog[i].against;
        wj["logLog"] = ll;
        wells.push_back(wj);
    }
    s["wells"] = wells;
    if (!result.impossible.empty()) s["impossibleResults"] = result.impossible;
    s["libraryMessages"] = result.libraryLines;
    s["files"] = files;
    return withProgramVersion(s);
}

}  // namespace welltest::app
