// The fast solve (symmetric positive-definite form, one Cholesky
// factorisation per step) against the exact one (dgssv): well pressures
// within 1e-10 relative for every feature, on hand meshes and on Netgen
// meshes through the library's entry; systems that are not of that form
// fall back or are reported exactly as the exact solve reports them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <welltest/welltest.h>

#include "fem/FEM2DCompute.h"
#include "meshing/NetgenMesh.h"
#include "support/FeatureCases.h"
#include "support/ModelRecords.h"
#include "support/TestGeometries.h"

using namespace welltest;
using namespace welltest::testing;
using namespace welltest::testgeometry;

namespace {

struct EngineRun {
    PressureHistory history;
    RunStatistics statistics;
    std::string output;
};

EngineRun runWith(const EngineCase& c, LinearSolver solver, TimeScheme scheme = TimeScheme::backwardEuler,
                  bool reuseFactors = true) {
    FemDriver driver;
    driver.options.solver = solver;
    driver.fastSolveTuning.reuse.enabled = reuseFactors;
    driver.options.timeScheme = scheme;
    ::testing::internal::CaptureStdout();
    EngineRun r;
    r.history = c.run(nullptr, &driver);
    r.output = withoutWaitLines(::testing::internal::GetCapturedStdout());
    r.statistics = driver.statistics;
    return r;
}

void expectClose(const std::vector<double>& fast, const std::vector<double>& exact, double relative,
                 const std::string& what) {
    ASSERT_EQ(fast.size(), exact.size()) << what;
    double worst = 0.0;
    for (std::size_t j = 0; j < fast.size(); ++j)
        worst = std::max(worst, std::fabs(fast[j] - exact[j]) / std::fabs(exact[j]));
    EXPECT_LE(worst, relative) << what;
}

}  // namespace

// Both time schemes (the fast solve sees the system the scheme assembles),
// with factorisations reused across steps as the engine runs, and fresh
// every step.
TEST(FastSolve, AgreesWithTheExactSolveOnEveryFeature) {
    struct Variant {
        TimeScheme scheme;
        bool reuse;
        const char* name;
    };
    const Variant variants[] = {{TimeScheme::backwardEuler, true, ", backward Euler"},
                                {TimeScheme::bdf2, true, ", BDF2"},
                                {TimeScheme::backwardEuler, false, ", a fresh factorisation every step"}};
    for (const FeatureCase& f : featureCases())
        for (const Variant& v : variants) {
            const std::string what = f.name + v.name;
            const EngineRun exact = runWith(f.engine, LinearSolver::exactLU, v.scheme);
            const EngineRun fast = runWith(f.engine, LinearSolver::cholesky, v.scheme, v.reuse);
            EXPECT_EQ(fast.output, "") << what;
            EXPECT_EQ(fast.statistics.solverUsed, LinearSolver::cholesky) << what;
            EXPECT_GE(fast.statistics.factorisations, 1) << what;
            if (v.reuse)
                EXPECT_LT(fast.statistics.factorisations, fast.statistics.stepCount / 2) << what;
            else
                EXPECT_EQ(fast.statistics.factorisations, fast.statistics.stepCount) << what;
            EXPECT_EQ(fast.statistics.failedSolves, 0) << what;
            expectClose(wellPressures(f.engine, fast.history), wellPressures(f.engine, exact.history), 1e-10, what);
        }
}

// A constant-pressure node on a line feature keeps the feature's terms on
// top of its fixed row: the row is no longer a known value and the system
// is not symmetric. A clockwise triangle turns its terms negative: not
// positive definite. Either way the run says so once and goes on exactly.
TEST(FastSolve, SystemsOfAnotherFormFallBackToTheExactSolveOnce) {
    struct Case {
        std::string name;
        EngineCase engine;
        std::string line;
    };
    std::vector<Case> cases;
    {
        EngineCase c = featureCase("conductive segment").engine;
        c.boundary = OuterBoundary{};
        c.boundary.shape = 0;
        c.boundary.condition = 0;
        // The segment's west end.
        c.boundary.nodes = {c.segments[0].lineElements.front().nodes[0]};
        cases.push_back({"constant pressure on a segment", c,
                         "welltest: the system of time step 1 is not symmetric (node " +
                             std::to_string(c.boundary.nodes[0]) + "); the run goes on with the exact LU solve.\n"});
    }
    {
        EngineCase c = featureCase("zones").engine;
        std::swap(c.elementTable[7][1], c.elementTable[7][2]);
        cases.push_back({"clockwise triangle", c, "positive definite"});
    }
    for (const Case& k : cases) {
        const EngineRun exact = runWith(k.engine, LinearSolver::exactLU);
        const EngineRun fast = runWith(k.engine, LinearSolver::cholesky);
        EXPECT_EQ(countOccurrences(fast.output, "the run goes on with the exact LU solve"), 1) << k.name << fast.output;
        EXPECT_NE(fast.output.find(k.line), std::string::npos) << k.name << ": " << fast.output;
        EXPECT_EQ(fast.statistics.solverUsed, LinearSolver::exactLU) << k.name;
        EXPECT_EQ(fast.statistics.failedSolves, 0) << k.name;
        expectClose(wellPressures(k.engine, fast.history), wellPressures(k.engine, exact.history), 1e-10, k.name);
    }
}

// What the exact solve reports as a failed step (a NaN system, a node of no
// triangle) the fast one reports in the same words, never factorising it.
TEST(FastSolve, FailuresAreReportedAsTheExactSolveReportsThem) {
    std::vector<EngineCase> cases;
    {
        EngineCase c = gridCase(3, 3, 30.0, 30.0);
        c.permeabilityMultipliers = {0.0};  // every coefficient NaN
        c.addWell({6, 7}, 10.0, 1.0);
        c.timeTable = {0.0, 0.1, 0.2};
        cases.push_back(c);
    }
    {
        EngineCase c;
        c.addNode(0, 0);
        c.addNode(10, 0);
        c.addNode(50, 50);  // in no triangle
        c.addNode(0, 10);
        c.addTriangle(1, 2, 4);
        c.addWell({1, 2}, 10.0, 1.0);
        c.timeTable = {0.0, 0.1, 0.2};
        cases.push_back(c);
    }
    for (const EngineCase& c : cases) {
        const EngineRun exact = runWith(c, LinearSolver::exactLU);
        const EngineRun fast = runWith(c, LinearSolver::cholesky);
        ASSERT_NE(exact.output, "");
        EXPECT_EQ(fast.output, exact.output);
        EXPECT_EQ(fast.statistics.failedSolves, 2);
        EXPECT_EQ(fast.history, exact.history);
    }
}

// Through the library's entry on Netgen meshes: a vertical well with storage
// in a constant-pressure circle, a fractured well (two wings) and a
// multi-fractured well (three fractures on a wellbore path), each with a
// build-up after the drawdown.
TEST(FastSolve, AgreesWithTheExactSolveThroughTheLibraryEntry) {
    struct Case {
        std::string name;
        std::string geometryText;
        meshing::MeshingOptions meshing;
        SolverCase c;
    };
    std::vector<Case> cases;
    const std::initializer_list<Period> periods = {{10.0, 20.0}, {10.0, 0.0}};
    RadialRefinement coarse;
    coarse.circleSegments = 16;
    {
        CircleWithWellLayout layout;
        layout.outerRadius = 300.0;
        layout.refinement = coarse;
        const CircleWithWell g = circleWithWell(layout);
        Case k{"vertical well with storage, constant-pressure circle", g.text, g.options, {}};
        WellRecord well = verticalWell(0, 0, 0.1, periods);
        well.storageCoefficient = 0.05;
        describeWell(g, well);
        k.c.wells = {well};
        describeBoundary(g.outer, k.c.boundary);
        k.c.boundary.condition = 0;
        cases.push_back(k);
    }
    {
        FracturedWellLayout layout;
        layout.outerRadius = 300.0;
        layout.halfLength = 30.0;
        layout.wingSegments = 10;
        layout.refinement = coarse;
        const CircleWithFracturedWell g = circleWithFracturedWell(layout);
        Case k{"fractured well", g.text, g.options, {}};
        WellRecord well = verticalWell(0, 0, 0.1, periods);
        describeWell(g, well);
        for (SegmentFeature& wing : well.wings) wing.conductivity = 100.0 * 10.0 * 30.0, wing.storativity = 1e-4;
        k.c.wells = {well};
        describeBoundary(g.outer, k.c.boundary);
        k.c.boundary.condition = 1;
        cases.push_back(k);
    }
    {
        MultiFracturedWellLayout layout;
        layout.outerRadius = 300.0;
        layout.wellboreLength = 60.0;
        layout.fractureHalfLength = 15.0;
        layout.fractureSegments = 6;
        layout.refinement = coarse;
        const CircleWithMultiFracturedWell g = circleWithMultiFracturedWell(layout);
        Case k{"multi-fractured well", g.text, g.options, {}};
        WellRecord well = verticalWell(0, 0, 0.1, periods);
        describeWell(g, well);
        for (SegmentFeature& f : well.fractures) f.conductivity = 50.0 * 10.0 * 15.0, f.storativity = 1e-4;
        k.c.wells = {well};
        describeBoundary(g.outer, k.c.boundary);
        k.c.boundary.condition = 1;
        cases.push_back(k);
    }
    for (Case& k : cases) {
        const meshing::NetgenMesh mesh = meshing::meshGeometryText(k.geometryText, k.meshing);
        std::vector<double> pressures[2];
        for (LinearSolver solver : {LinearSolver::exactLU, LinearSolver::cholesky}) {
            SolverCase c = k.c;
            SolverOptions options;
            options.solver = solver;
            RunReport report;
            options.report = &report;
            ::testing::internal::CaptureStdout();
            singlePhaseSolverNgmeshWithOptions(&options, c.stepsPerDecade, 0, c.firstTime, &c.reservoir, mesh.get(),
                                               &c.wells, &c.zones, &c.barriers, &c.segments, &c.boundary,
                                               &c.timeSlices, &c.progressStep, &c.timeNodeCount);
            EXPECT_EQ(withoutWaitLines(::testing::internal::GetCapturedStdout()), "singlePhaseSolverNgMesh\n")
                << k.name;
            EXPECT_EQ(report.solverUsed, solver) << k.name;
            EXPECT_EQ(report.threads, 1) << k.name;
            for (const DataPoint& d : c.wells[0].history) pressures[solver == LinearSolver::cholesky].push_back(d.y);
        }
        ASSERT_GT(pressures[0].size(), 20u) << k.name;
        EXPECT_LT(pressures[0][pressures[0].size() / 2], k.c.reservoir.initialPressure - 0.01) << k.name;
        expectClose(pressures[1], pressures[0], 1e-10, k.name);
    }
}
