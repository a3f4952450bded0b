#include "fem/FEM2DCompute.h"

#include <atomic>
#include <chrono>
#include <cstdio>

#include "fem/ElementAssembly.h"
#include "fem/LinearSolve.h"
#include "fem/NeighbourLists.h"
#include "fem/RunLock.h"
#include "fem/SegmentAssembly.h"
#include "fem/StepSystem.h"
#include "fem/SystemBlocks.h"

namespace welltest {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Releases the blocks however the run ends.
struct BlocksInUse {
    FemDriver& driver;
    ~BlocksInUse() { releaseSharedBlocks(driver); }
};

}  // namespace

void FemDriver::runTimeSteps(const std::vector<std::array<int, 3>>& elementTable,
                             const std::vector<DataPoint>& nodeTable, int elementCount, int nodeCount,
                             const std::vector<WellRecord>& wells, int wellCount,
                             const std::vector<double>& timeTable, int timeNodeCount,
                             PressureHistory& pressureHistory,
                             const std::vector<std::vector<double>>& wellRateTerms,
                             const std::vector<double>& wellStorageTerms,
                             const std::vector<double>& permeabilityMultipliers,
                             const std::vector<double>& storageMultipliers,
                             const std::vector<int>& elementSubdomains,
                             const std::vector<SegmentFeature>& segments, const OuterBoundary& boundary,
                             int* progressStep, double diffusivity, double anisotropyRatio) {
    const auto runStart = Clock::now();
    statistics = RunStatistics{};
    statistics.nodeCount = nodeCount;

    const EngineModel model{elementTable, nodeTable, elementCount, nodeCount, wells, wellCount,
                            wellRateTerms, wellStorageTerms, permeabilityMultipliers,
                            storageMultipliers, elementSubdomains, boundary, diffusivity,
                            anisotropyRatio};

    NeighbourLists lists;
    buildNeighbourLists(elementCount, nodeCount, elementTable, lists);
    StepSystem system;
    system.prepare(model, lists.entryCount());
    const std::vector<const SegmentFeature*> workingSegments =
        collectWorkingSegments(segments, wells, wellCount);

    // The blocks carry fixed names: one run at a time, from their creation
    // to their release.
    RunLock lock;
    const int nnz = createSharedBlocks(*this, lists, nodeCount);
    BlocksInUse blocks{*this};
    statistics.entryCount = nnz;

    for (int k = 0; k < nodeCount; ++k) pData[k] = pressureHistory[0][k + 1];
    std::fflush(stdout);
    statistics.setupSeconds = secondsSince(runStart);

    for (int j = 1; j < timeNodeCount; ++j) {
        if (progressStep) std::atomic_ref<int>(*progressStep).store(j, std::memory_order_relaxed);
        const auto stepStart = Clock::now();
        const double dt = timeTable[j] - timeTable[j - 1];
        const double t = timeTable[j];

        assembleElements(model, lists, system, pData, bData, dt, t);
        assembleSegments(model, lists, system, workingSegments, pData, bData, dt, t);
        const double assembly = secondsSince(stepStart);

        const SolveOutcome outcome = solveStep(*this, system, nodeCount);
        if (outcome.emptyRowNode != 0) {
            std::printf("Time step %d: the linear system is singular (node %d belongs to no triangle) "
                        "and was not solved; the step keeps the pressures of the previous step.\n",
                        j, outcome.emptyRowNode);
        } else if (outcome.status != 0) {
            std::printf("Time step %d: the linear solve failed (dgssv status %d); "
                        "the step keeps the pressures of the previous step.\n",
                        j, outcome.status);
        }
        if (!outcome.solved()) {
            std::fflush(stdout);
            ++statistics.failedSolves;
        }

        std::vector<double>& row = pressureHistory[j];
        for (int k = 0; k < nodeCount; ++k) row[k + 1] = pData[k];

        const double total = secondsSince(stepStart);
        statistics.assemblySeconds += assembly;
        statistics.factorisationSeconds += outcome.factorisationSeconds;
        statistics.otherSeconds += total - assembly - outcome.factorisationSeconds;
        ++statistics.stepCount;
    }
}

}  // namespace welltest
