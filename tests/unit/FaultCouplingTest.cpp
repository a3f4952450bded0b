// Fault couplings through the library's entry: pairs out of range are
// refused before anything is computed, and couplings between nodes that
// share no triangle (the copies of a split node do not) or that reach a
// constant-pressure node keep the fast solve's symmetric positive-definite
// form, equal to the exact solve within 1e-10. The physics (a split mesh
// against the image and leaky-fault solutions) is checked on whole runs of
// the program (tests/app/FaultLineTest.cpp, DefaultAccuracy.SealingFault…).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <welltest/welltest.h>

#include "meshing/NetgenMesh.h"
#include "support/CircleWellEntry.h"
#include "support/EngineCase.h"
#include "support/ModelRecords.h"
#include "support/TestGeometries.h"

using namespace welltest;
using namespace welltest::testing;
using namespace welltest::testgeometry;

namespace {

struct Fixture {
    CircleWellEntry entry;
    int boundaryNode = 0, farNode = 0, nearNode = 0;  // on the circle, at ~150 m, at ~20 m
};

// A well in a constant-pressure circle of 300 m, producing 10 h.
Fixture& fixture() {
    static Fixture f = [] {
        Fixture x{makeCircleWellEntry(0, {{10.0, 20.0}}, 0.0)};
        nglib::Ng_Mesh* mesh = x.entry.mesh.get();
        double bestFar = 1e300, bestNear = 1e300;
        for (int n = 1; n <= nglib::Ng_GetNP_2D(mesh); ++n) {
            double p[2];
            nglib::Ng_GetPoint_2D(mesh, n, p);
            const double r = std::hypot(p[0], p[1]);
            if (std::fabs(r - 300.0) < 1e-6 && x.boundaryNode == 0) x.boundaryNode = n;
            if (std::fabs(r - 150.0) < bestFar) bestFar = std::fabs(r - 150.0), x.farNode = n;
            if (std::fabs(r - 20.0) < bestNear) bestNear = std::fabs(r - 20.0), x.nearNode = n;
        }
        return x;
    }();
    return f;
}

struct CoupledRun {
    std::vector<double> pressures;
    RunReport report;
    std::string output;
    int timeNodeCount = 0;
};

CoupledRun run(const std::vector<int>& nodes, const std::vector<double>& conductances, LinearSolver solver) {
    SolverOptions options;
    options.solver = solver;
    options.timeScheme = TimeScheme::bdf2;
    options.faultCouplings = {nodes.data(), conductances.data(), static_cast<int>(conductances.size())};
    const EntryRun e = runOnMesh(fixture().entry.mesh, fixture().entry.c, options);
    CoupledRun r{{}, e.report, e.output, e.timeNodeCount};
    for (const DataPoint& d : e.history) r.pressures.push_back(d.y);
    return r;
}

}  // namespace

TEST(FaultCouplings, FastSolveEqualsTheExactSolveWithPairsAcrossTheMeshAndAtFixedNodes) {
    const Fixture& f = fixture();
    // A short circuit from near the well to far out, and one to the circle.
    const std::vector<int> nodes{f.nearNode, f.farNode, f.farNode, f.boundaryNode};
    const std::vector<double> conductances{5.0, 2.0};
    const CoupledRun fast = run(nodes, conductances, LinearSolver::cholesky);
    const CoupledRun exact = run(nodes, conductances, LinearSolver::exactLU);
    const CoupledRun none = run({}, {}, LinearSolver::exactLU);
    EXPECT_EQ(fast.report.solverUsed, LinearSolver::cholesky);
    ASSERT_EQ(fast.pressures.size(), exact.pressures.size());
    ASSERT_GT(fast.pressures.size(), 10u);
    double worst = 0.0, moved = 0.0;
    for (std::size_t j = 1; j < fast.pressures.size(); ++j) {
        const double drop = std::fabs(exact.pressures[0] - exact.pressures[j]);
        worst = std::max(worst, std::fabs(fast.pressures[j] - exact.pressures[j]) / drop);
        moved = std::max(moved, std::fabs(none.pressures[j] - exact.pressures[j]) / drop);
    }
    EXPECT_LT(worst, 1e-10);
    EXPECT_GT(moved, 1e-3);  // the couplings carry flow
}

TEST(FaultCouplings, PairsOutOfRangeAreRefusedBeforeAnythingIsComputed) {
    const int np = nglib::Ng_GetNP_2D(fixture().entry.mesh.get());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        std::vector<int> nodes;
        double conductance;
        std::string why;
    } cases[] = {
        {{0, 5}, 1.0, "joins nodes 0 and 5; it needs two different nodes of 1 … " + std::to_string(np)},
        {{5, np + 1}, 1.0, "joins nodes 5 and " + std::to_string(np + 1) + "; it needs two different nodes of 1 … " + std::to_string(np)},
        {{7, 7}, 1.0, "joins nodes 7 and 7; it needs two different nodes of 1 … " + std::to_string(np)},
        {{5, 7}, -1.0, "has conductance -1; it must be zero or positive and finite"},
        {{5, 7}, nan, "has conductance nan; it must be zero or positive and finite"},
    };
    for (const auto& k : cases) {
        const CoupledRun r = run(k.nodes, {k.conductance}, LinearSolver::cholesky);
        EXPECT_EQ(r.output, "singlePhaseSolverNgMesh\nwelltest: fault coupling 1 " + k.why + "\n");
        EXPECT_EQ(r.timeNodeCount, 0) << k.why;
        EXPECT_TRUE(r.pressures.empty()) << k.why;
    }
}
