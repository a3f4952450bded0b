// A well with storage at the centre of a circle of 300 m, producing 10 h and
// shut in 10 h, run through the library's options entry: the fixture of the
// tests that compare the fast and exact solves of a model the options
// select (changing storage, double porosity).
#pragma once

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

// The case whose circle has this condition (1 no flow, 0 constant pressure),
// meshed once for the test program.
const CircleWellEntry& circleWellEntry(int boundaryCondition);

struct EntryRun {
    std::vector<DataPoint> history;  // the well's
    RunReport report;
    std::string output;  // what the run printed, without lines of waiting
    int timeNodeCount = 0;
};

// The case run with these options (their report is the run's own).
EntryRun runCircleWellEntry(int boundaryCondition, SolverOptions options);

}  // namespace welltest::testing
