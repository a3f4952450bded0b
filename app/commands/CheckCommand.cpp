// `welltest check MODEL.json`: the numerical engine's answer on the user's
// own model set against the analytical catalogue's, at the same time nodes,
// per well and flow period: the largest relative difference in Δp and in
// its log-log derivative (both computed by the same Bourdet derivative from
// the two histories, so that only the engines differ).
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>

#include "analytical/engine/AnalyticalRun.h"
#include "output/ProgramVersion.h"
#include "commands/Commands.h"
#include "mesh/MeshedModel.h"
#include "model/ModelFile.h"
#include "output/CheckedFile.h"
#include "output/OutputFolder.h"
#include "run/Interrupt.h"
#include "run/ReportedResults.h"
#include "run/Simulation.h"

namespace welltest::app {

namespace {

// Points whose analytical Δp (or derivative) is below this share of the
// period's largest are not compared relatively: the first arrival at an
// observation well, a constant-pressure boundary taking the derivative to
// zero, where any difference is relatively large.
constexpr double kComparedFloor = 0.01;

struct PeriodDifference {
    std::string well;
    int period = 0;
    int points = 0;
    double pressureChange = 0.0;  // largest |Δp_n − Δp_a| / Δp_a
    double atPressure = 0.0;      // h, where
    double derivative = 0.0;      // largest |d_n − d_a| / d_a
    double atDerivative = 0.0;
};

}  // namespace

int checkCommand(const CheckOptions& options, const Console& console) {
    const Model model = readModelFile(options.modelFile);
    // Refused at once if the catalogue cannot hold the model: no meshing.
    const AnalyticalModel mapped = analyticalModel(model);
    for (const std::string& note : mapped.notes) console.warning(note);
    OutputFolder folder(options.outputDir.empty() ? defaultOutputDir(options.modelFile, "-check") : options.outputDir);

    MeshedModel meshed = meshModel(model);
    for (const std::string& note : meshed.notes) console.warning(note);
    checkMeshForLibrary(meshed.statistics);
    SimulationSettings settings;
    settings.progress = !console.quiet() && isatty(STDERR_FILENO);
    settings.solver = options.solver;
    settings.cancel = interruptFlag();
    SimulationResult numerical = simulate(model, meshed, settings);
    throwIfInterrupted();
    for (const std::string& note : checkSimulation(numerical, meshed)) console.warning("library: " + note);

    // The analytical answer at the library's own time nodes.
    SimulationResult analytical = numerical;
    const auto started = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < model.wells.size(); ++i) {
        std::vector<DataPoint>& h = analytical.records.wells[i].history;
        std::vector<double> times;
        for (const DataPoint& p : h) times.push_back(p.x);
        const std::vector<double> drawdown = analyticalDrawdowns(mapped, i, times);
        for (std::size_t j = 0; j < h.size(); ++j) h[j].y = model.reservoir.initialPressure - drawdown[j];
    }
    const double analyticalSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    const ReportedResults n = reportedResults(model, numerical), a = reportedResults(model, analytical);
    std::vector<PeriodDifference> rows;
    for (std::size_t i = 0; i < model.wells.size(); ++i) {
        for (const auto& [period, points] : a.logLog[i].periods) {
            const auto found = n.logLog[i].periods.find(period);
            if (found == n.logLog[i].periods.end() || found->second.size() != points.size()) continue;
            PeriodDifference d;
            d.well = model.wells[i].name;
            d.period = period;
            d.points = static_cast<int>(points.size());
            double largest = 0.0, largestChange = 0.0;
            for (const DataPoint& q : points) {
                largest = std::max(largest, std::fabs(q.z));
                largestChange = std::max(largestChange, std::fabs(q.y));
            }
            for (std::size_t j = 0; j < points.size(); ++j) {
                const DataPoint& qa = points[j];
                const DataPoint& qn = found->second[j];
                if (std::fabs(qa.y) >= kComparedFloor * largestChange && qa.y != 0.0) {
                    const double e = std::fabs(qn.y - qa.y) / std::fabs(qa.y);
                    if (e > d.pressureChange) d.pressureChange = e, d.atPressure = qa.x;
                }
                if (std::fabs(qa.z) >= kComparedFloor * largest && qa.z != 0.0) {
                    const double e = std::fabs(qn.z - qa.z) / std::fabs(qa.z);
                    if (e > d.derivative) d.derivative = e, d.atDerivative = qa.x;
                }
            }
            rows.push_back(d);
        }
    }

    nlohmann::ordered_json report;
    report["model"] = options.modelFile;
    report["analyticalModel"] = mapped.description;
    report["inversion"] = analytic::inversionName(mapped.wells[mapped.activeWell].inversion);
    report["numericalSeconds"] = numerical.seconds;
    report["analyticalSeconds"] = analyticalSeconds;
    report["comparedFrom"] = "points whose analytical Δp (derivative) is at least 1 % of the period's largest";
    nlohmann::ordered_json periods = nlohmann::ordered_json::array();
    std::string text = "numerical against analytical (" + mapped.description + "), largest relative difference:\n";
    char line[256];
    for (const PeriodDifference& d : rows) {
        periods.push_back({{"well", d.well},
                           {"period", d.period},
                           {"points", d.points},
                           {"pressureChange", d.pressureChange},
                           {"pressureChangeAt", d.atPressure},
                           {"derivative", d.derivative},
                           {"derivativeAt", d.atDerivative}});
        std::snprintf(line, sizeof line, "  %s period %d: Δp %.3f %% (at %.3g h), derivative %.3f %% (at %.3g h)\n",
                      d.well.c_str(), d.period, 100.0 * d.pressureChange, d.atPressure, 100.0 * d.derivative,
                      d.atDerivative);
        text += line;
    }
    report["periods"] = periods;
    writeCheckedFile(folder.file("check.json"), withProgramVersion(report).dump(2) + "\n");
    folder.commit();
    std::snprintf(line, sizeof line, "numerical %.2f s, analytical %.3f s; wrote %s", numerical.seconds, analyticalSeconds,
                  folder.target().c_str());
    console.result(text + line);
    return 0;
}

}  // namespace welltest::app
