// A well with storage at the centre of a circle of 300 m, producing 10 h and
// shut in 10 h, run through the library's options entry: the fixture of the
// tests that compare the fast and exact solves of a model the options
// select (changing storage, double porosity).
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include <welltest/options.h>
#include <welltest/records.h>

#include "meshing/NetgenMesh.h"
#include "support/ModelRecords.h"
#include "support/TestGeometries.h"

namespace welltest::testing {

struct CircleWellEntry {
    testgeometry::CircleWithWell geometry;
    meshing::NetgenMesh mesh;
    SolverCase c;
};

// A well of radius 0.1 m with this storage (m³/MPa) and these flow periods
// at the centre of a circle of 300 m (16 segments) with this condition (1 no
// flow, 0 constant pressure), meshed.
CircleWellEntry makeCircleWellEntry(int boundaryCondition, std::initializer_list<Period> periods, double storage);

// The case of the storage tests: storage 0.05, producing 10 h at 20 m³/d and
// shut in 10 h, meshed once for the test program per condition.
const CircleWellEntry& circleWellEntry(int boundaryCondition);

struct EntryRun {
    std::vector<DataPoint> history;  // the well's
    RunReport report;
    std::string output;  // what the run printed, without lines of waiting
    int timeNodeCount = 0;
};

// A case run on its mesh through the options entry (their report is the
// run's own); the history is the first well's.
EntryRun runOnMesh(const meshing::NetgenMesh& mesh, SolverCase c, SolverOptions options);

// circleWellEntry(boundaryCondition) run with these options.
EntryRun runCircleWellEntry(int boundaryCondition, SolverOptions options);

}  // namespace welltest::testing
