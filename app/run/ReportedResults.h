// What a run reports, whoever reports it (the program's files, the Python
// module): the well histories from the first time the model asks for, and
// the log-log data of every well and flow period, in the model's units
// (pressures, changes and derivatives in MPa or psi; times in h).
#pragma once

#include <map>
#include <string>
#include <vector>

#include <welltest/records.h>

#include "model/Model.h"
#include "run/Simulation.h"

namespace welltest::app {

// Log-log records of one well per flow period (from 1) of the well whose
// rate schedule they are taken against (`against`: the well itself, or the
// active well for an observation well).
struct WellLogLog {
    std::string against;
    std::map<int, std::vector<DataPoint>> periods;
};
using LogLogSets = std::vector<WellLogLog>;

struct ReportedResults {
    // The library started its schedule a decade before the model's first
    // time so that the start-up of the time stepping is gone by then; the
    // nodes before it are computed, not reported.
    double fromTime = 0.0;
    std::vector<double> times;                   // time 0, then the reported nodes (h)
    std::vector<std::size_t> rows;               // their time nodes (rows of the histories and slices)
    std::vector<std::vector<double>> pressures;  // per well, aligned with times (MPa or psi)
    LogLogSets logLog;                           // per well, per flow period
    std::vector<std::string> notes;              // for the user: a well without log-log data
};

// The flow periods a well's log-log data are taken against: its own, or,
// for an observation well (every rate 0) in a model with one active well,
// that well's, since its pressure answers that well's rate changes. None
// when the well never flows and several wells do.
const Well* logLogSchedule(const Model& model, std::size_t i);

ReportedResults reportedResults(const Model& model, const SimulationResult& result);

// How many time nodes reportedResults keeps (the time 0 and those from the
// first reported time on): the count wells.csv and summary.json's
// timeNodes give, where the simulation computed more.
std::size_t reportedTimeNodeCount(const Model& model, const SimulationResult& result);

}  // namespace welltest::app
