#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "fem/ElementAssembly.h"
#include "fem/LinearSolve.h"
#include "fem/NeighbourLists.h"
#include "fem/RunLock.h"
#include "fem/SystemBlocks.h"
#include "support/EngineCase.h"
#include "support/SharedBlockReader.h"

using namespace welltest;
using namespace welltest::testing;

namespace {

const char* const kAllBlocks[] = {kXaBlockName, kAsubBlockName, kABlockName, kBBlockName, kPBlockName};

// Holds the run lock, as a run does, so that no other run uses the names
// while a test looks at them.
class SystemBlocks : public ::testing::Test {
protected:
    RunLock lock{kRunLockName, -1.0, nullptr};
    FemDriver driver;

    NeighbourLists lists(const std::vector<std::array<int, 3>>& elements, int nodeCount) {
        NeighbourLists l;
        buildNeighbourLists(static_cast<int>(elements.size()) - 1, nodeCount, elements, l);
        return l;
    }
};

}  // namespace

TEST_F(SystemBlocks, OneTriangleReadThroughASecondMapping) {
    EXPECT_EQ(createSharedBlocks(driver, lists({{0, 0, 0}, {1, 2, 3}}, 3), 3), 9);

    const BlockCopy xa = readBlock(kXaBlockName);
    ASSERT_TRUE(xa.exists);
    EXPECT_EQ(xa.bytes, 24u);
    EXPECT_EQ(xa.mode, 0600u);
    EXPECT_EQ(xa.as<int>(), (std::vector<int>{3, 9, 0, 3, 6, 9}));
    const BlockCopy asub = readBlock(kAsubBlockName);
    EXPECT_EQ(asub.bytes, 36u);
    EXPECT_EQ(asub.as<int>(), (std::vector<int>{0, 1, 2, 0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(readBlock(kABlockName).bytes, 72u);
    EXPECT_EQ(readBlock(kBBlockName).bytes, 24u);
    EXPECT_EQ(readBlock(kPBlockName).bytes, 24u);
    for (const char* name : kAllBlocks) EXPECT_EQ(readBlock(name).mode, 0600u) << name;

    releaseSharedBlocks(driver);
    for (const char* name : kAllBlocks) EXPECT_FALSE(readBlock(name).exists) << name << " outlived the run";
    EXPECT_EQ(driver.xaData, nullptr);
    EXPECT_EQ(driver.pData, nullptr);
}

// A run killed part-way leaves its blocks behind with its own sizes and
// contents: the next run neither reads nor resizes them in place.
TEST_F(SystemBlocks, TwoTrianglesOverStaleBlocksOfAKilledRun) {
    leaveStaleBlock(kXaBlockName, 4096, 0xff);
    leaveStaleBlock(kAsubBlockName, 8, 0xff);
    leaveStaleBlock(kPBlockName, 1 << 20, 0xff);

    EXPECT_EQ(createSharedBlocks(driver, lists({{0, 0, 0}, {1, 2, 3}, {2, 4, 3}}, 4), 4), 14);
    const BlockCopy xa = readBlock(kXaBlockName);
    EXPECT_EQ(xa.bytes, 28u);
    EXPECT_EQ(xa.as<int>(), (std::vector<int>{4, 14, 0, 3, 7, 11, 14}));
    EXPECT_EQ(readBlock(kAsubBlockName).as<int>(),
              (std::vector<int>{0, 1, 2, 0, 1, 2, 3, 0, 1, 2, 3, 1, 3, 2}));
    EXPECT_EQ(readBlock(kABlockName).bytes, 112u);
    EXPECT_EQ(readBlock(kPBlockName).bytes, 32u);
    EXPECT_EQ(readBlock(kPBlockName).as<double>(), std::vector<double>(4, 0.0));
    releaseSharedBlocks(driver);
}

// Zero bytes cannot be mapped: the four empty blocks exist by name, size 0,
// with no view, and nothing reads or writes them.
TEST_F(SystemBlocks, MeshWithoutNodesGetsEmptyBlocks) {
    EXPECT_EQ(createSharedBlocks(driver, lists({{0, 0, 0}}, 0), 0), 0);
    EXPECT_EQ(readBlock(kXaBlockName).as<int>(), (std::vector<int>{0, 0, 0}));
    for (const char* name : {kAsubBlockName, kABlockName, kBBlockName, kPBlockName}) {
        const BlockCopy block = readBlock(name);
        EXPECT_TRUE(block.exists) << name;
        EXPECT_EQ(block.bytes, 0u) << name;
    }
    EXPECT_EQ(driver.aData, nullptr);
    EXPECT_EQ(driver.pData, nullptr);
    releaseSharedBlocks(driver);
    for (const char* name : kAllBlocks) EXPECT_FALSE(readBlock(name).exists) << name;
}

// SuperLU works on copies: after the solve A holds the coefficients of the
// step, B its right-hand side, and P a solution of exactly that system.
TEST_F(SystemBlocks, AfterASolveAHoldsTheStepAndPItsSolution) {
    EngineCase c = gridCase(5, 4, 50.0, 40.0);
    c.addWell({8, 9, 10}, 5.0, 1.5, 0.2);
    const EngineModel model = c.model();
    const NeighbourLists l = lists(c.elementTable, c.nodeCount());
    const int nnz = createSharedBlocks(driver, l, c.nodeCount());
    StepSystem system;
    system.prepare(model, nnz);
    const int np = c.nodeCount();
    for (int k = 0; k < np; ++k) driver.pData[k] = 20.0 + 0.01 * k;

    assembleElements(model, l, system, driver.pData, driver.bData, 0.05, 0.05);
    const std::vector<double> rhs(driver.bData, driver.bData + np);
    ASSERT_EQ(solveStep(driver, system, np).status, 0);

    EXPECT_EQ(readBlock(kABlockName).as<double>(), system.matrixRows);
    EXPECT_EQ(readBlock(kBBlockName).as<double>(), rhs);
    const std::vector<double> p = readBlock(kPBlockName).as<double>();
    const std::vector<int> xa = readBlock(kXaBlockName).as<int>();
    const std::vector<int> asub = readBlock(kAsubBlockName).as<int>();
    const std::vector<double> a = readBlock(kABlockName).as<double>();
    ASSERT_EQ(p.size(), static_cast<std::size_t>(np));
    for (int i = 0; i < np; ++i) {
        double sum = 0.0, scale = 0.0;
        for (int s = xa[2 + i]; s < xa[3 + i]; ++s) {
            sum += a[s] * p[asub[s]];
            scale += std::fabs(a[s] * p[asub[s]]);
        }
        EXPECT_NEAR(sum, rhs[i], 1e-13 * scale) << "row " << i;
    }
    EXPECT_LT(p[8], 20.08);  // the well drew it down
    releaseSharedBlocks(driver);
}

// A block that cannot be created (here a directory holds its name) is
// reported with its line; the run goes on in private memory, never touching
// the failed block, and solves the same system.
TEST_F(SystemBlocks, FailedBlockIsReportedAndReplacedByPrivateMemory) {
    EngineCase c = gridCase(4, 4, 40.0, 40.0);
    c.addWell({12, 13}, 5.0, 1.5, 0.2);
    const EngineModel model = c.model();
    const NeighbourLists l = lists(c.elementTable, c.nodeCount());
    const int np = c.nodeCount();
    struct Outcome { std::vector<double> p; bool aShared, bShared, aMapped; };
    auto solveOnce = [&](FemDriver& d) {
        StepSystem system;
        system.prepare(model, createSharedBlocks(d, l, np));
        Outcome o{{}, d.aMapping.isShared(), d.bMapping.isShared(), d.aData != nullptr};
        for (int k = 0; k < np; ++k) d.pData[k] = 20.0;
        assembleElements(model, l, system, d.pData, d.bData, 0.05, 0.05);
        EXPECT_EQ(solveStep(d, system, np).status, 0);
        o.p.assign(d.pData, d.pData + np);
        releaseSharedBlocks(d);
        return o;
    };
    const Outcome expected = solveOnce(driver);
    EXPECT_TRUE(expected.aShared);

    ASSERT_EQ(mkdir("/dev/shm/MYSHARE_A", 0700), 0);
    FemDriver failing;
    ::testing::internal::CaptureStdout();
    const Outcome got = solveOnce(failing);
    const std::string out = ::testing::internal::GetCapturedStdout();
    rmdir("/dev/shm/MYSHARE_A");
    EXPECT_EQ(out, "a CreateFileMapping() failed.\n");
    EXPECT_FALSE(got.aShared);
    EXPECT_TRUE(got.bShared);
    EXPECT_TRUE(got.aMapped);
    EXPECT_EQ(got.p, expected.p);
}

TEST(LinearSolve, BufferFailureEndsTheProcessThroughSuperLUsAbort) {
    EXPECT_EXIT(abortSolve("Malloc fails for xa[].", 77), ::testing::ExitedWithCode(255),
                "^Malloc fails for xa\\[\\]\\. at line 77 in file FEM2DCompute\n");
    EXPECT_EXIT(abortSolve("Malloc fails for rhs[].", 81), ::testing::ExitedWithCode(255),
                "^Malloc fails for rhs\\[\\]\\. at line 81 in file FEM2DCompute\n");
}
