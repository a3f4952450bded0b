// The liquid entry as a host calls it: its sequence, its outputs, and the
// calls it refuses.
#include <gtest/gtest.h>

#include <cmath>

#include <welltest/welltest.h>

#include "meshing/NetgenMesh.h"
#include "model/Capacities.h"
#include "support/ModelRecords.h"
#include "support/SquareMeshes.h"

using namespace welltest;
using namespace welltest::testing;
using welltest::meshing::NetgenMesh;

namespace {

// The case's records go in by address and serve as both input and output, so a second call on the
// same case starts from whatever the first one left in them.
int run(SolverCase& c, const NetgenMesh& mesh) {
    return singlePhaseSolverNgmesh(c.stepsPerDecade, 0, c.firstTime, &c.reservoir, mesh.get(), &c.wells,
                                   &c.zones, &c.barriers, &c.segments, &c.boundary, &c.timeSlices,
                                   &c.progressStep, &c.timeNodeCount);
}

// A 200 m square with a 0.1 m well at its centre; its four edges are
// constant pressure (edge 1) and no flow.
SolverCase squareWithWell() {
    SolverCase c;
    // Two periods, 10 h at rate 100 and then 10 h shut in, so the run ends at 20 h with a rate
    // change at 10 h.
    c.wells.push_back(verticalWell(0, 0, 0.1, {{10, 100}, {10, 0}}));
    c.boundary.shape = 1;
    // The edges run counter-clockwise, each starting where the one before ends. Only the first
    // passes a fifth argument, which makes it the constant-pressure one.
    c.boundary.edges = {edge(-100, -100, 100, -100, 0), edge(100, -100, 100, 100),
                        edge(100, 100, -100, 100), edge(-100, 100, -100, -100)};
    return c;
}

// Counts from the mesh geometry alone, so the solver's own tagging can be checked against it. The
// test compares squared radii: 0.1² = 0.01, and 1e-12 on the square allows about 5e-12 m on the
// radius.
int nodesOnWellCircle(const NetgenMesh& mesh) {
    int count = 0;
    // Netgen numbers its points from 1, so the loop includes nodeCount() itself.
    for (int i = 1; i <= mesh.nodeCount(); ++i) {
        double x[2];
        nglib::Ng_GetPoint_2D(mesh.get(), i, x);
        if (std::fabs(x[0] * x[0] + x[1] * x[1] - 0.01) < 1e-12) ++count;
    }
    return count;
}

}  // namespace

TEST(LiquidEntry, TagsTheModelAndReturnsOneSlicePerTimeNode) {
    SolverCase c = squareWithWell();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(run(c, squareMesh()), 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // rfind with position 0 can match only at the very start, which makes this a prefix test. The
    // search from position 1 then finds any repeat.
    EXPECT_EQ(out.rfind("singlePhaseSolverNgMesh\n", 0), 0u) << "the banner comes first";
    EXPECT_EQ(out.find("singlePhaseSolverNgMesh", 1), std::string::npos) << "and only once";

    const int np = squareMesh().nodeCount();
    EXPECT_EQ(static_cast<int>(c.wells[0].nodes.size()), nodesOnWellCircle(squareMesh()));
    int boundaryNodes = 0;
    for (const auto& e : c.boundary.edges) boundaryNodes += static_cast<int>(e.nodes.size());
    EXPECT_GT(boundaryNodes, 20);

    // 0.001 h to 20 h at 10 per decade, with a restart at 10 h.
    EXPECT_GT(c.timeNodeCount, 40);
    ASSERT_EQ(static_cast<int>(c.timeSlices.size()), c.timeNodeCount);
    // Row 0 is the initial state at time 0, ahead of the first time step. The last row must land
    // exactly on the sum of the periods, 10 + 10.
    EXPECT_EQ(c.timeSlices.front().time, 0.0);
    EXPECT_EQ(c.timeSlices.back().time, 20.0);
    for (const auto& slice : c.timeSlices) ASSERT_EQ(static_cast<int>(slice.pressures.size()), np);
    // squareWithWell sets no initial pressure, so 30 is the value a fresh SolverCase carries.
    for (double p : c.timeSlices[0].pressures) ASSERT_EQ(p, 30.0);
    ASSERT_EQ(static_cast<int>(c.wells[0].history.size()), c.timeNodeCount);
    EXPECT_EQ(c.wells[0].history[0].y, 30.0);

    // A second call with the same records: circle and boundary nodes are
    // listed twice; the outputs are replaced.
    const auto wellNodes = c.wells[0].nodes.size();
    // Both counts are copied before the second call, because that call appends to these same
    // vectors.
    const auto edge1Nodes = c.boundary.edges[0].nodes.size();
    ::testing::internal::CaptureStdout();
    run(c, squareMesh());
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(c.wells[0].nodes.size(), 2 * wellNodes);
    EXPECT_EQ(c.boundary.edges[0].nodes.size(), 2 * edge1Nodes);
    EXPECT_EQ(static_cast<int>(c.timeSlices.size()), c.timeNodeCount);
    EXPECT_EQ(static_cast<int>(c.wells[0].history.size()), c.timeNodeCount);
}

TEST(LiquidEntry, RefusedCallsSayWhyAndLeaveNoResults) {
    struct Case {
        const char* what;
        void (*spoil)(SolverCase&);
        const char* expected;
    };
    // NaN has its own row because every ordered comparison with it is false: a check written as
    // firstTime <= 0 would let it through.
    const Case cases[] = {
        {"zero first time", [](SolverCase& c) { c.firstTime = 0.0; }, "first time of the schedule must be positive"},
        {"negative first time", [](SolverCase& c) { c.firstTime = -1.0; }, "first time of the schedule must be positive"},
        {"NaN first time", [](SolverCase& c) { c.firstTime = NAN; }, "first time of the schedule must be positive"},
        {"zero steps per decade", [](SolverCase& c) { c.stepsPerDecade = 0; }, "time steps per decade must be positive"},
    };
    for (const Case& k : cases) {
        SolverCase c = squareWithWell();
        // Stale rows are planted first, so that finding the vectors empty afterwards proves the
        // refusal cleared them.
        c.timeSlices.resize(3);
        c.wells[0].history.resize(4);
        k.spoil(c);
        ::testing::internal::CaptureStdout();
        // A refused call also returns 0, so a host recognises it by the printed message and a time
        // node count of zero.
        EXPECT_EQ(run(c, squareMesh()), 0);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(k.expected), std::string::npos) << k.what << ": " << out;
        EXPECT_EQ(c.timeNodeCount, 0) << k.what;
        EXPECT_TRUE(c.timeSlices.empty()) << k.what;
        EXPECT_TRUE(c.wells[0].history.empty()) << k.what;
        // Refusal comes before tagging, so a corrected call on the same records does not list the
        // nodes twice.
        EXPECT_TRUE(c.wells[0].nodes.empty()) << k.what << ": nothing tagged";
    }
}

TEST(LiquidEntry, MeshesOverTheCapacityAreRefused) {
    // 60000 nodes in a row of thin triangles: one node more than fits.
    const NetgenMesh big = rowPastThePlainCapacity();
    // The message expected below spells out 60000 and 59999, so a change of kMaxNodeNumber must be
    // carried into that text too.
    ASSERT_EQ(big.nodeCount(), kMaxNodeNumber + 1);

    SolverCase c = squareWithWell();
    c.timeSlices.resize(2);
    ::testing::internal::CaptureStdout();
    run(c, big);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("the mesh has 60000 nodes; at most 59999"), std::string::npos) << out;
    EXPECT_EQ(c.timeNodeCount, 0);
    EXPECT_TRUE(c.timeSlices.empty());
    EXPECT_TRUE(c.wells[0].nodes.empty());
}

TEST(LiquidEntry, MultiFracturedWellWithoutFractureIsReportedAndRuns) {
    SolverCase c = squareWithWell();
    WellRecord bare;
    // Type 2 with a wellbore path but no wings is the combination under test. The ordinary well
    // from squareWithWell stays in the case as well 1.
    bare.type = 2;
    bare.wellbore = {edge(-50, 0, 50, 0)};
    setPeriods(bare, {{5, 10}});
    c.wells.push_back(bare);
    ::testing::internal::CaptureStdout();
    run(c, squareMesh());
    const std::string out = ::testing::internal::GetCapturedStdout();
    // The message counts wells from 1, so "well 2" is wells[1].
    EXPECT_NE(out.find("well 2 has flow periods and a wellbore path but no fracture"), std::string::npos) << out;
    EXPECT_GT(c.timeNodeCount, 1);
    // The bare well's only period lasts 5 h while the other well runs to 20 h, yet its history
    // still has one row per time node of the whole run.
    EXPECT_EQ(static_cast<int>(c.wells[1].history.size()), c.timeNodeCount);
}
