// Double porosity through the library's entry: the fast solve equals the
// exact one on every matrix form and both time schemes (the eliminated
// matrix keeps the system symmetric positive definite), a record of ω = 1
// changes nothing, and records out of range are refused before anything is
// computed. The physics (the valley against the Laplace-space solutions) is
// checked on whole runs of the program (DefaultAccuracy.DoublePorosity…).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <welltest/welltest.h>

#include "meshing/NetgenMesh.h"
#include "support/EngineCase.h"
#include "support/ModelRecords.h"
#include "support/TestGeometries.h"

using namespace welltest;
using namespace welltest::testing;
using namespace welltest::testgeometry;

namespace {

struct Fixture {
    CircleWithWell geometry;
    meshing::NetgenMesh mesh;
    SolverCase c;
};

// A well with storage in a constant-pressure circle of 300 m (its fixed
// nodes carry matrix too), producing 10 h and shut in 10 h.
Fixture& fixture() {
    static Fixture f = [] {
        Fixture x;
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
        x.c.boundary.condition = 0;
        return x;
    }();
    return f;
}

struct EntryRun {
    std::vector<double> pressures;
    RunReport report;
    std::string output;
    int timeNodeCount = 0;
};

EntryRun run(const std::vector<DoublePorosity>& rocks, LinearSolver solver, TimeScheme scheme) {
    Fixture& f = fixture();
    SolverCase c = f.c;
    SolverOptions options;
    options.solver = solver;
    options.timeScheme = scheme;
    options.doublePorosity.subdomains = rocks.empty() ? nullptr : rocks.data();
    options.doublePorosity.count = static_cast<int>(rocks.size());
    EntryRun r;
    options.report = &r.report;
    ::testing::internal::CaptureStdout();
    singlePhaseSolverNgmeshWithOptions(&options, c.stepsPerDecade, 0, c.firstTime, &c.reservoir, f.mesh.get(),
                                       &c.wells, &c.zones, &c.barriers, &c.segments, &c.boundary, &c.timeSlices,
                                       &c.progressStep, &c.timeNodeCount);
    r.output = withoutWaitLines(::testing::internal::GetCapturedStdout());
    r.timeNodeCount = c.timeNodeCount;
    for (const DataPoint& d : c.wells[0].history) r.pressures.push_back(d.y);
    return r;
}

double worstRelative(const std::vector<double>& a, const std::vector<double>& b) {
    double worst = 0.0;
    for (std::size_t j = 0; j < a.size() && j < b.size(); ++j)
        worst = std::max(worst, std::fabs(a[j] - b[j]) / std::fabs(b[j]));
    return worst;
}

}  // namespace

TEST(DoublePorosity, FastSolveEqualsTheExactSolveOnEveryMatrixForm) {
    // λ = 1e-6 at r_w = 0.1 m: the matrix joins in around 1 h here.
    const EntryRun single = run({}, LinearSolver::exactLU, TimeScheme::backwardEuler);
    for (MatrixShape shape : {MatrixShape::pseudoSteady, MatrixShape::slabs, MatrixShape::spheres})
        for (TimeScheme scheme : {TimeScheme::backwardEuler, TimeScheme::bdf2}) {
            const std::string what = "shape " + std::to_string(static_cast<int>(shape)) +
                                     (scheme == TimeScheme::bdf2 ? ", BDF2" : ", backward Euler");
            const std::vector<DoublePorosity> rocks = {{0.05, 1e-6, shape}};
            const EntryRun exact = run(rocks, LinearSolver::exactLU, scheme);
            const EntryRun fast = run(rocks, LinearSolver::cholesky, scheme);
            EXPECT_EQ(fast.output, "singlePhaseSolverNgMesh\n") << what;
            EXPECT_EQ(fast.report.solverUsed, LinearSolver::cholesky) << what;
            ASSERT_EQ(fast.pressures.size(), exact.pressures.size()) << what;
            ASSERT_GT(exact.pressures.size(), 20u) << what;
            EXPECT_LE(worstRelative(fast.pressures, exact.pressures), 1e-10) << what;
            // The fissures alone deplete faster: the well pressure is lower
            // than in the single-porosity rock.
            const std::size_t mid = exact.pressures.size() / 3;
            EXPECT_LT(exact.pressures[mid], single.pressures[mid] - 1e-3) << what;
        }
}

TEST(DoublePorosity, SinglePorosityRecordsChangeNothing) {
    for (TimeScheme scheme : {TimeScheme::backwardEuler, TimeScheme::bdf2}) {
        const EntryRun none = run({}, LinearSolver::exactLU, scheme);
        const EntryRun unit = run({{1.0, 0.0, MatrixShape::spheres}, {1.0, 5.0, MatrixShape::slabs}}, LinearSolver::exactLU,
                             scheme);
        EXPECT_EQ(unit.pressures, none.pressures);  // bit for bit
    }
}

TEST(DoublePorosity, RecordsOutOfRangeAreRefusedBeforeAnythingIsComputed) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        DoublePorosity rock;
        const char* why;
    } cases[] = {
        {{0.0, 1e-6, MatrixShape::pseudoSteady}, "omega must be above 0 and at most 1"},
        {{1.5, 1e-6, MatrixShape::pseudoSteady}, "omega must be above 0 and at most 1"},
        {{nan, 1e-6, MatrixShape::pseudoSteady}, "omega must be above 0 and at most 1"},
        {{0.1, 0.0, MatrixShape::slabs}, "lambda must be a positive number"},
        {{0.1, std::numeric_limits<double>::infinity(), MatrixShape::slabs}, "lambda must be a positive number"},
        {{0.1, 1e-6, static_cast<MatrixShape>(7)}, "the matrix shape must be pseudoSteady, slabs or spheres"},
    };
    for (const auto& k : cases) {
        const EntryRun r = run({{}, k.rock}, LinearSolver::cholesky, TimeScheme::backwardEuler);
        EXPECT_EQ(r.output, std::string("singlePhaseSolverNgMesh\nwelltest: double porosity of sub-domain 2: ") + k.why +
                                "\n");
        EXPECT_EQ(r.timeNodeCount, 0) << k.why;
        EXPECT_TRUE(r.pressures.empty()) << k.why;
    }
}
