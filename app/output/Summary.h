// summary.json: the model as understood, the mesh, the time schedule, wall
// times and per-well results of one run.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <welltest/records.h>

#include "mesh/MeshedModel.h"
#include "run/ReportedResults.h"
#include "run/Simulation.h"

namespace welltest::app {

struct RunTimes {
    double meshing = 0.0;
    double simulation = 0.0;
    double outputs = 0.0;
    double total = 0.0;
};


// `reported`: what the run reports (its time nodes, its log-log data); the
// schedule also says how many time nodes the library computed.
nlohmann::ordered_json runSummary(const Model& model, const MeshedModel& meshed, const SimulationResult& result,
                                  const ReportedResults& reported, const RunTimes& times,
                                  const std::vector<std::string>& files);
// The same without a mesh (a run of the analytical engine): no mesh block;
// `engine` says what answered instead of the library.
nlohmann::ordered_json runSummary(const Model& model, const MeshedModel* meshed, const SimulationResult& result,
                                  const ReportedResults& reported, const RunTimes& times,
                                  const std::vector<std::string>& files, const nlohmann::ordered_json& engine);


}  // namespace welltest::app
