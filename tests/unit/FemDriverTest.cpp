#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "fem/FEM2DCompute.h"
#include "fem/NeighbourLists.h"
#include "support/EngineCase.h"
#include "support/SharedBlockReader.h"

using namespace welltest;
using namespace welltest::testing;

namespace {

// Node (i, j) of a gridCase with nx cells across.
int gridNode(int nx, int i, int j) { return 1 + i + j * (nx + 1); }

// Σ over triangles of A/3 at each of its nodes: the row sums of the
// consistent mass matrix.
std::vector<double> nodeAreas(const EngineCase& c) {
    std::vector<double> m(c.nodeCount() + 1, 0.0);
    for (int e = 1; e <= c.elementCount(); ++e) {
        const auto& n = c.elementTable[e];
        const DataPoint &a = c.nodeTable[n[0]], &b = c.nodeTable[n[1]], &d = c.nodeTable[n[2]];
        const double area = 0.5 * ((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y));
        const double s = c.storageMultipliers[c.elementSubdomains[e - 1] - 1];
        for (int node : n) m[node] += s * area / 3;
    }
    return m;
}

void markPerimeterConstantPressure(EngineCase& c, int nx, int ny) {
    c.boundary.shape = 0;
    c.boundary.condition = 0;
    for (int i = 0; i <= nx; ++i) {
        c.boundary.nodes.push_back(gridNode(nx, i, 0));
        c.boundary.nodes.push_back(gridNode(nx, i, ny));
    }
    for (int j = 1; j < ny; ++j) {
        c.boundary.nodes.push_back(gridNode(nx, 0, j));
        c.boundary.nodes.push_back(gridNode(nx, nx, j));
    }
}

}  // namespace

// Conduction rows sum to zero and the capacity of the right-hand side equals
// that of the matrix, in triangles and line features alike: a uniform field
// solves every step exactly, whatever the zones and the anisotropy.
TEST(FemDriver, UniformFieldStaysUniform) {
    EngineCase c = gridCase(12, 10, 120.0, 100.0);
    c.permeabilityMultipliers = {1.0, 3.0};
    c.storageMultipliers = {1.0, 0.5};
    for (int e = 1; e <= c.elementCount(); e += 3) c.elementSubdomains[e - 1] = 2;
    c.anisotropyRatio = 4.0;
    c.diffusivity = 50.0;
    SegmentFeature fracture;
    fracture.length = 60.0;
    fracture.dimensionlessConductivity = 20.0;
    fracture.storativity = 0.1;
    for (int i = 2; i < 8; ++i) {
        LineElement line;
        line.nodes = {gridNode(12, i, 5), gridNode(12, i + 1, 5)};
        fracture.lineElements.push_back(line);
    }
    c.segments.push_back(fracture);
    c.logarithmicTimes(0.001, 2.0, 16);

    const PressureHistory history = c.run();
    for (std::size_t j = 1; j < history.size(); ++j)
        for (int k = 1; k <= c.nodeCount(); ++k)
            ASSERT_NEAR(history[j][k], c.initialPressure, 1e-12 * c.initialPressure) << "step " << j << " node " << k;
}

TEST(FemDriver, ProgressAndStepCount) {
    EngineCase c = gridCase(3, 3, 30.0, 30.0);
    c.addWell({gridNode(3, 1, 1), gridNode(3, 2, 1)}, 10.0, 0.5);

    c.timeTable = {0.0, 0.25};
    int progress = -7;
    FemDriver driver;
    PressureHistory history = c.run(&progress, &driver);
    EXPECT_EQ(progress, 1);
    EXPECT_EQ(driver.statistics.stepCount, 1);
    EXPECT_LT(history[1][gridNode(3, 1, 1)], c.initialPressure);
    EXPECT_EQ(history[1][0], -1.0) << "column 0 is not written";

    c.logarithmicTimes(0.01, 1.5, 9);
    c.run(&progress, &driver);
    EXPECT_EQ(progress, 8);

    // A single time node: the blocks come and go, nothing is stepped.
    c.timeTable = {0.0};
    progress = -7;
    history = c.run(&progress, &driver);
    EXPECT_EQ(progress, -7);
    EXPECT_EQ(history.size(), 1u);
    EXPECT_EQ(driver.statistics.stepCount, 0);
    EXPECT_EQ(driver.pData, nullptr);
}

// A constant-pressure row is 1 on the diagonal with the previous pressure on
// the right: the solve returns that value to the last bit while a well draws
// the rest of the field down.
TEST(FemDriver, ConstantPressureNodesKeepTheirValueExactly) {
    const int n = 16;
    EngineCase c = gridCase(n, n, 160.0, 160.0);
    c.diffusivity = 20.0;
    c.initialPressure = 27.3;
    const int mid = gridNode(n, n / 2, n / 2);
    c.addWell({mid - 1, mid, mid + 1}, 100.0, 2.0, 0.3);
    markPerimeterConstantPressure(c, n, n);
    c.logarithmicTimes(0.001, 1.6, 30);

    const PressureHistory history = c.run();
    for (std::size_t j = 1; j < history.size(); ++j)
        for (int r : c.boundary.nodes) ASSERT_EQ(history[j][r], 27.3) << "step " << j << " node " << r;
    EXPECT_LT(history.back()[mid], 27.2);
    EXPECT_LT(history.back()[gridNode(n, 1, 1)], 27.3);
}

// Per step, what the capacity of the field loses equals what the well draws:
// Σ_r m_r Δp_r / (η Δt) = −Σ over well edges of L · rate term. The well acts
// up to the end of its period, tolerance 0.000001 h included, and not after.
TEST(FemDriver, WellDrawsItsRateUpToTheEndOfItsPeriod) {
    const int n = 20;
    EngineCase c = gridCase(n, n, 100.0, 100.0);
    c.initialPressure = 0.0;
    const double rate = 3.0, periodEnd = 1.0;
    const int mid = gridNode(n, n / 2, n / 2);
    // Both triangles on either side of each of the two 5 m edges treat it.
    c.addWell({mid - 1, mid, mid + 1}, periodEnd, rate);
    const double drawn = 4 * 5.0 * rate;
    c.timeTable = {0.0, 0.01, 0.1, 0.5, periodEnd, periodEnd + 5e-7, periodEnd + 2.5e-6, 1.5};
    const bool active[] = {true, true, true, true, true, false, false};

    const PressureHistory history = c.run();
    const std::vector<double> m = nodeAreas(c);
    for (std::size_t j = 1; j < history.size(); ++j) {
        const double dt = c.timeTable[j] - c.timeTable[j - 1];
        double balance = 0.0;
        for (int r = 1; r <= c.nodeCount(); ++r) balance += m[r] * (history[j][r] - history[j - 1][r]);
        balance /= c.diffusivity * dt;
        const double expected = active[j - 1] ? -drawn : 0.0;
        EXPECT_NEAR(balance, expected, 1e-6 * drawn) << "step ending at t = " << c.timeTable[j];
    }
}

// The centre of a fan of 45 triangles has 46 entries: the message comes six
// times and the run keeps every coupling, so the rotational symmetry of the
// field and the capacity-weighted total survive.
TEST(FemDriver, OverCapacityNodeStillGetsTheRightAnswer) {
    EngineCase c = fanCase(45);
    c.diffusivity = 0.3;
    c.logarithmicTimes(0.01, 2.0, 12);
    std::vector<double> initial(c.nodeCount() + 1, 0.0);
    initial[1] = 10.0;

    ::testing::internal::CaptureStdout();
    const PressureHistory history = c.run(nullptr, nullptr, &initial);
    const std::string out = withoutWaitLines(::testing::internal::GetCapturedStdout());
    EXPECT_EQ(countOccurrences(out, "\xd6\xdc\xb1\xdf\xcf\xe0\xc1\xda\xbd\xda\xb5\xe3\xb6\xe0\xd3\xda\xc9\xe8\xd6\xc3\xca\xfd\n"), 6);

    const std::vector<double> m = nodeAreas(c);
    double total0 = 0.0;
    for (int r = 1; r <= c.nodeCount(); ++r) total0 += m[r] * initial[r];
    for (std::size_t j = 1; j < history.size(); ++j) {
        double total = 0.0;
        for (int r = 1; r <= c.nodeCount(); ++r) total += m[r] * history[j][r];
        EXPECT_NEAR(total, total0, 1e-12 * total0) << "step " << j;
        for (int r = 3; r <= c.nodeCount(); ++r)
            ASSERT_NEAR(history[j][r], history[j][2], 1e-12 * 10.0) << "step " << j << " rim node " << r;
        EXPECT_LT(history[j][1], history[j - 1][1]);
    }
    // Late on, the field has levelled out at the weighted mean.
    EXPECT_NEAR(history.back()[1], history.back()[2], 1e-3);
}

// A zero permeability multiplier makes every coefficient of its triangles
// NaN: dgssv finds no usable pivot, and the run says so per step and keeps
// the previous pressures.
TEST(FemDriver, FailedSolveKeepsThePreviousPressures) {
    EngineCase c = gridCase(3, 3, 30.0, 30.0);
    c.permeabilityMultipliers = {0.0};
    c.addWell({6, 7}, 10.0, 1.0);
    c.timeTable = {0.0, 0.1, 0.2};

    ::testing::internal::CaptureStdout();
    FemDriver driver;
    const PressureHistory history = c.run(nullptr, &driver);
    const std::string out = withoutWaitLines(::testing::internal::GetCapturedStdout());
    EXPECT_EQ(out,
              "Time step 1: the linear solve failed (dgssv status 1); the step keeps the pressures of the previous step.\n"
              "Time step 2: the linear solve failed (dgssv status 1); the step keeps the pressures of the previous step.\n");
    EXPECT_EQ(driver.statistics.failedSolves, 2);
    for (int j = 1; j <= 2; ++j)
        for (int k = 1; k <= c.nodeCount(); ++k) ASSERT_EQ(history[j][k], c.initialPressure);
}

// A node of no triangle leaves an empty row. SuperLU 5 runs out of bounds on
// such a matrix, so it is reported as singular without being handed over.
TEST(FemDriver, NodeOfNoTriangleMakesEveryStepFailCleanly) {
    EngineCase c;
    c.addNode(0, 0);
    c.addNode(10, 0);
    c.addNode(50, 50);  // in no triangle
    c.addNode(0, 10);
    c.addTriangle(1, 2, 4);
    c.addWell({1, 2}, 10.0, 1.0);
    c.timeTable = {0.0, 0.1, 0.2};

    ::testing::internal::CaptureStdout();
    FemDriver driver;
    const PressureHistory history = c.run(nullptr, &driver);
    const std::string out = withoutWaitLines(::testing::internal::GetCapturedStdout());
    EXPECT_EQ(out,
              "Time step 1: the linear system is singular (node 3 belongs to no triangle) and was not solved; "
              "the step keeps the pressures of the previous step.\n"
              "Time step 2: the linear system is singular (node 3 belongs to no triangle) and was not solved; "
              "the step keeps the pressures of the previous step.\n");
    EXPECT_EQ(driver.statistics.failedSolves, 2);
    for (int j = 1; j <= 2; ++j)
        for (int k = 1; k <= 4; ++k) EXPECT_EQ(history[j][k], c.initialPressure);
}

TEST(FemDriver, EmptyMeshRunsWithoutMappingAnything) {
    EngineCase c;
    c.timeTable = {0.0, 1.0, 2.0};
    int progress = 0;
    FemDriver driver;
    const PressureHistory history = c.run(&progress, &driver);
    EXPECT_EQ(progress, 2);
    EXPECT_EQ(driver.statistics.entryCount, 0);
    EXPECT_EQ(history[2].size(), 1u);
}


// Another observer opens the blocks by name while the run is under way,
// whichever solve the run uses.
TEST(FemDriver, BlocksCanBeReadByNameWhileTheRunLasts) {
  for (LinearSolver solver : {LinearSolver::exactLU, LinearSolver::cholesky}) {
    SCOPED_TRACE(solver == LinearSolver::exactLU ? "exact solve" : "fast solve");
    const int n = 30;
    EngineCase c = gridCase(n, n, 300.0, 300.0);
    c.diffusivity = 10.0;
    const int mid = gridNode(n, n / 2, n / 2);
    c.addWell({mid, mid + 1}, 1000.0, 1.0);
    c.logarithmicTimes(0.001, 1.3, 60);
    NeighbourLists lists;
    buildNeighbourLists(c.elementCount(), c.nodeCount(), c.elementTable, lists);

    int progress = 0;
    std::vector<int> xa, asub;
    std::vector<double> p;
    int seenAt = 0;
    std::thread observer([&] {
        while (std::atomic_ref<int>(progress).load(std::memory_order_relaxed) < 3)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        xa = readBlock("/MYSHARE_XA").as<int>();
        asub = readBlock("/MYSHARE_ASUB").as<int>();
        p = readBlock("/MYSHARE_P").as<double>();
        seenAt = std::atomic_ref<int>(progress).load(std::memory_order_relaxed);
    });
    FemDriver driver;
    driver.options.solver = solver;
    const PressureHistory history = c.run(&progress, &driver);
    observer.join();
    ASSERT_LT(seenAt, 59) << "the run ended before the observer had read the blocks";

    const int np = c.nodeCount(), nnz = lists.entryCount();
    ASSERT_EQ(xa.size(), static_cast<std::size_t>(np + 3));
    EXPECT_EQ(xa[0], np);
    EXPECT_EQ(xa[1], nnz);
    for (int r = 0; r <= np; ++r) ASSERT_EQ(xa[2 + r], lists.rowStart[r + 1]);
    ASSERT_EQ(asub.size(), static_cast<std::size_t>(nnz));
    for (int s = 0; s < nnz; ++s) ASSERT_EQ(asub[s], lists.nodes[s] - 1);
    ASSERT_EQ(p.size(), static_cast<std::size_t>(np));
    EXPECT_LT(p[mid - 1], c.initialPressure);
    EXPECT_GT(p[mid - 1], history.back()[mid]);
  }
}
