// Meshes a bundled geometry with Netgen, runs the liquid entry on a vertical
// well in it (drawdown then build-up) and prints the time schedule, the
// tagged node counts and the well pressure.
#include <cstdio>
#include <string>
#include <vector>

#include <welltest/welltest.h>

#include "meshing/NetgenMesh.h"

using namespace welltest;

int main(int argc, char** argv) {
    const std::string geometry = argc > 1 ? argv[1] : "examples/vertical-well.in2d";
    meshing::NetgenMesh mesh = meshing::meshGeometryFile(geometry, {50.0, 0.3});
    std::printf("mesh: %d nodes, %d elements\n", mesh.nodeCount(), mesh.elementCount());

    ReservoirParams reservoir{30.0, 10.0, 10.0, 1.0, 1.0, 0.2, 0.001, 1.0};
    // The solver appends to and rewrites this record in place, and the reference below stays valid
    // only while the vector is not resized.
    std::vector<WellRecord> wells(1);
    WellRecord& well = wells[0];
    well.type = 0;
    well.radius = 0.1;
    well.storageCoefficient = 0.01;
    // Only the first two slots of the fixed-size arrays count: 24 h at 50 m³/d, then 24 h at rate
    // 0, so the schedule covers 48 h.
    well.periodCount = 2;
    well.periodDurations[0] = 24;
    well.periodRates[0] = 50;
    well.periodDurations[1] = 24;
    well.periodRates[1] = 0;

    OuterBoundary boundary;
    boundary.shape = 1;
    // The corners run counter-clockwise around a 1000 m square. A geometry named on the command
    // line needs the same outline for its nodes to be found on these edges.
    const double c[4][2] = {{-500, -500}, {500, -500}, {500, 500}, {-500, 500}};
    for (int i = 0; i < 4; ++i) {
        EdgeRecord e;
        e.start.x = c[i][0];
        e.start.y = c[i][1];
        // The modulo closes the chain: for i = 3 the end is corner 0, so the last edge runs from
        // (-500, 500) back to (-500, -500).
        e.end.x = c[(i + 1) % 4][0];
        e.end.y = c[(i + 1) % 4][1];
        // Edge 0, the side at y = -500, holds constant pressure; the other three are no-flow.
        e.condition = i == 0 ? 0 : 1;
        boundary.edges.push_back(e);
    }
    std::vector<ZoneRecord> zones;
    std::vector<SegmentFeature> barriers, segments;
    std::vector<TimeSlice> slices;
    int progress = 0, timeNodes = 0;

    // Everything printed below is filled by this call. The empty zones, barriers and segments mean
    // a uniform reservoir without inner features.
    singlePhaseSolverNgmesh(10, 0, 0.001, &reservoir, mesh.get(), &wells, &zones, &barriers,
                            &segments, &boundary, &slices, &progress, &timeNodes);

    std::printf("production nodes of the well: %zu\n", well.nodes.size());
    for (std::size_t i = 0; i < boundary.edges.size(); ++i)
        std::printf("boundary edge %zu (%s): %zu nodes\n", i + 1,
                    boundary.edges[i].condition == 0 ? "constant pressure" : "no flow",
                    boundary.edges[i].nodes.size());
    std::printf("time nodes: %d\n%10s %12s\n", timeNodes, "t (h)", "p_w (MPa)");
    for (const DataPoint& p : well.history) std::printf("%10.5g %12.6f\n", p.x, p.y);
    return 0;
}
