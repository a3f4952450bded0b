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

// Log-log records of one well per flow period (from 1) of the well whose
// rate schedule they are taken against (`against`: the well itself, or the
// active well for an observation well).
struct WellLogLog {
    std::string against;
    std::map<int, std::vector<DataPoint>> periods;
};
using LogLogSets = std::vector<WellLogLog>;

nlohmann::ordered_json runSummary(const Model& model, const MeshedModel& meshed, const SimulationResult& result,
                                  const LogLogSets& logLog, const RunTimes& times, const std::vector<std::string>& files);

}  // namespace welltest::app
