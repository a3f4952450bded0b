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

#include "support/CircleWellEntry.h"
#include "support/EngineCase.h"
#include "support/ModelRecords.h"
#include "support/TestGeometries.h"

using namespace welltest;
using namespace welltest::testing;
using namespace welltest::testgeometry;

namespace {

// The well in a constant-pressure circle (its fixed nodes carry matrix too).
struct DoublePorosityRun {
    std::vector<double> pressures;
    RunReport report;
    std::string output;
    int timeNodeCount = 0;
};

DoublePorosityRun run(const std::vector<DoublePorosity>& rocks, LinearSolver solver, TimeScheme scheme) {
    SolverOptions options;
    options.solver = solver;
    options.timeScheme = scheme;
    options.doublePorosity.subdomains = rocks.empty() ? nullptr : rocks.data();
    options.doublePorosity.count = static_cast<int>(rocks.size());
    EntryRun e = runCircleWellEntry(0, options);
    DoublePorosityRun r{{}, e.report, std::move(e.output), e.timeNodeCount};
    for (const DataPoint& d : e.history) r.pressures.push_back(d.y);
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
    const DoublePorosityRun single = run({}, LinearSolver::exactLU, TimeScheme::backwardEuler);
    for (MatrixShape shape : {MatrixShape::pseudoSteady, MatrixShape::slabs, MatrixShape::spheres})
        for (TimeScheme scheme : {TimeScheme::backwardEuler, TimeScheme::bdf2}) {
            const std::string what = "shape " + std::to_string(static_cast<int>(shape)) +
                                     (scheme == TimeScheme::bdf2 ? ", BDF2" : ", backward Euler");
            const std::vector<DoublePorosity> rocks = {{0.05, 1e-6, shape}};
            const DoublePorosityRun exact = run(rocks, LinearSolver::exactLU, scheme);
            const DoublePorosityRun fast = run(rocks, LinearSolver::cholesky, scheme);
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
        const DoublePorosityRun none = run({}, LinearSolver::exactLU, scheme);
        const DoublePorosityRun unit = run({{1.0, 0.0, MatrixShape::spheres}, {1.0, 5.0, MatrixShape::slabs}}, LinearSolver::exactLU,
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
        const DoublePorosityRun r = run({{}, k.rock}, LinearSolver::cholesky, TimeScheme::backwardEuler);
        EXPECT_EQ(r.output, std::string("singlePhaseSolverNgMesh\nwelltest: double porosity of sub-domain 2: ") + k.why +
                                "\n");
        EXPECT_EQ(r.timeNodeCount, 0) << k.why;
        EXPECT_TRUE(r.pressures.empty()) << k.why;
    }
}
