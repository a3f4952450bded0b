#include "support/CircleWellEntry.h"

#include <gtest/gtest.h>

#include <map>

#include <welltest/welltest.h>

#include "support/EngineCase.h"

namespace welltest::testing {

using namespace testgeometry;

const CircleWellEntry& circleWellEntry(int boundaryCondition) {
    static std::map<int, CircleWellEntry> cases;
    auto found = cases.find(boundaryCondition);
    if (found != cases.end()) return found->second;
    CircleWellEntry x;
    CircleWithWellLayout layout;
    layout.outerRadius = 300.0;
    layout.refinement.circleSegments = 16;
    x.geometry = circleWithWell(layout);
    x.mesh = meshing::meshGeometryText(x.geometry.text, x.geometry.options);
    WellRecord well = verticalWell(0, 0, 0.1, {{10.0, 20.0}, {10.0, 0.0}});
    well.storageCoefficient = 0.05;
    describeWell(x.geometry, well);
    x.c.wells = {well};
    describeBoundary(x.geometry.outer, x.c.boundary);
    x.c.boundary.condition = boundaryCondition;
    return cases.emplace(boundaryCondition, std::move(x)).first->second;
}

EntryRun runCircleWellEntry(int boundaryCondition, SolverOptions options) {
    const CircleWellEntry& f = circleWellEntry(boundaryCondition);
    SolverCase c = f.c;
    EntryRun r;
    options.report = &r.report;
    ::testing::internal::CaptureStdout();
    singlePhaseSolverNgmeshWithOptions(&options, c.stepsPerDecade, 0, c.firstTime, &c.reservoir, f.mesh.get(),
                                       &c.wells, &c.zones, &c.barriers, &c.segments, &c.boundary, &c.timeSlices,
                                       &c.progressStep, &c.timeNodeCount);
    r.output = withoutWaitLines(::testing::internal::GetCapturedStdout());
    r.timeNodeCount = c.timeNodeCount;
    r.history = c.wells[0].history;
    return r;
}

}  // namespace welltest::testing
