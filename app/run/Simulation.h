// One run of the library's solver entry on a meshed model.
#pragma once

#include <string>
#include <vector>

#include <welltest/records.h>

#include "mesh/MeshedModel.h"
#include "model/Model.h"

namespace welltest::app {

struct SimulationResult {
    SolverRecords records;           // as the library left them: nodes tagged, histories filled
    ReservoirParams reservoir;       // after the call (a gas run writes its gas properties here)
    std::vector<TimeSlice> slices;   // pressure of every node at every time node
    int timeNodeCount = 0;
    std::vector<std::string> libraryLines;  // what the library wrote, banner included
    double seconds = 0.0;
};

ReservoirParams reservoirParams(const Model& model);

// Runs the liquid or the gas entry. `progress`: draw a progress bar on
// standard error. The library's standard output is captured into
// libraryLines, never shown here.
SimulationResult simulate(const Model& model, const MeshedModel& meshed, bool progress);

// Throws std::runtime_error (ModelError where a field is to blame) when the
// library reported a problem or left results that cannot be right: a
// schedule it refused, too many neighbours, production nodes other than
// expected, missing or non-finite pressures. Returns the library's lines
// that are neither its banner nor a problem, for display as notes.
std::vector<std::string> checkSimulation(const SimulationResult& result, const MeshedModel& meshed);

}  // namespace welltest::app
