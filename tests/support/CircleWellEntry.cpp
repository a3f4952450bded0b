/*
 * Builds a circular reservoir with one well, meshes it, and runs the solver's mesh entry on it,
 * collecting report, printed output and well history. Meshed cases are kept per boundary condition
 * for the life of the program, while each run works on its own copy of the case.
 */
#include "support/CircleWellEntry.h"

#include <gtest/gtest.h>

#include <map>

#include <welltest/welltest.h>

#include "support/EngineCase.h"

namespace welltest::testing {

using namespace testgeometry;

CircleWellEntry makeCircleWellEntry(int boundaryCondition, std::initializer_list<Period> periods, double storage) {
    CircleWellEntry x;
    CircleWithWellLayout layout;
    layout.outerRadius = 300.0;
    layout.refinement.circleSegments = 16;
    x.geometry = circleWithWell(layout);
    x.mesh = meshing::meshGeometryText(x.geometry.text, x.geometry.options);
    WellRecord well = verticalWell(0, 0, 0.1, periods);
    well.storageCoefficient = storage;
    describeWell(x.geometry, well);
    // The list takes a copy, so the record has to be complete by now.
    x.c.wells = {well};
    describeBoundary(x.geometry.outer, x.c.boundary);
    // Set after describeBoundary so that the caller's condition is the one that stands.
    x.c.boundary.condition = boundaryCondition;
    return x;
}

const CircleWellEntry& circleWellEntry(int boundaryCondition) {
    static std::map<int, CircleWellEntry> cases;
    auto found = cases.find(boundaryCondition);
    if (found != cases.end()) return found->second;
    // References into a std::map survive later insertions, so those handed out earlier stay valid.
    return cases.emplace(boundaryCondition, makeCircleWellEntry(boundaryCondition, {{10.0, 20.0}, {10.0, 0.0}}, 0.05))
        .first->second;
}

// The case and options are taken by value: the solver gets pointers into them, and the caller's
// originals stay unchanged.
EntryRun runOnMesh(const meshing::NetgenMesh& mesh, SolverCase c, SolverOptions options) {
    EntryRun r;
    options.report = &r.report;
    ::testing::internal::CaptureStdout();
    singlePhaseSolverNgmeshWithOptions(&options, c.stepsPerDecade, 0, c.firstTime, &c.reservoir, mesh.get(), &c.wells,
                                       &c.zones, &c.barriers, &c.segments, &c.boundary, &c.timeSlices, &c.progressStep,
                                       &c.timeNodeCount);
    r.output = withoutWaitLines(::testing::internal::GetCapturedStdout());
    r.timeNodeCount = c.timeNodeCount;
    // Reads the first well only, so the case must have at least one.
    r.history = c.wells[0].history;
    return r;
}

EntryRun runCircleWellEntry(int boundaryCondition, SolverOptions options) {
    const CircleWellEntry& f = circleWellEntry(boundaryCondition);
    return runOnMesh(f.mesh, f.c, options);
}

}  // namespace welltest::testing
