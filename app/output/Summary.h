// summary.json: the model as understood, the mesh, the time schedule, wall
// times and per-well results of one run.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <welltest/records.h>

#include "mesh/MeshedModel.h"
#include "run/Simulation.h"

namespace welltest::app {

struct RunTimes {
    double meshing = 0.0;
    double simulation = 0.0;
    double outputs = 0.0;
    double total = 0.0;
};

// Log-log records per well (by index) and flow period (from 1).
using LogLogSets = std::vector<std::map<int, std::vector<DataPoint>>>;

nlohmann::ordered_json runSummary(const Model& model, const MeshedModel& meshed, const SimulationResult& result,
                                  const LogLogSets& logLog, const RunTimes& times, const std::vector<std::string>& files);

}  // namespace welltest::app
