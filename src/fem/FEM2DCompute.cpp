#include "fem/FEM2DCompute.h"

#include <atomic>
#include <chrono>

#include "fem/ElementAssembly.h"
#include "fem/LinearSolve.h"
#include "fem/NeighbourLists.h"
#include "fem/RunLock.h"
#include "fem/SegmentAssembly.h"
#include "fem/StepSystem.h"
#include "fem/SystemBlocks.h"
#include "model/ConsoleMessages.h"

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

    // The blocks carry fixed names: one run of a set at a time, from their
    // creation to their release.
    const std::string set = options.blockSet ? options.blockSet : "";
    RunLock lock(blockName(kRunLockName, set), options.lockTimeoutSeconds, options.cancel);
    if (!lock.held()) {
        statistics.lockTimedOut = lock.timedOut();
        statistics.cancelled = lock.cancelled();
        return;
    }
    const int nnz = createSharedBlocks(*this, lists, nodeCount, set);
    BlocksInUse blocks{*this};
    statistics.entryCount = nnz;

    for (int k = 0; k < nodeCount; ++k) pData[k] = pressureHistory[0][k + 1];
    statistics.setupSeconds = secondsSince(runStart);

    for (int j = 1; j < timeNodeCount; ++j) {
        if (options.cancel && std::atomic_ref<const int>(*options.cancel).load(std::memory_order_relaxed) != 0) {
            statistics.cancelled = true;
            break;
        }
        if (progressStep) std::atomic_ref<int>(*progressStep).store(j, std::memory_order_relaxed);
        const auto stepStart = Clock::now();
        const double dt = timeTable[j] - timeTable[j - 1];
        const double t = timeTable[j];

        assembleElements(model, lists, system, pData, bData, dt, t);
        assembleSegments(model, lists, system, workingSegments, pData, bData, dt, t);
        const double assembly = secondsSince(stepStart);

        const SolveOutcome outcome = solveStep(*this, system, nodeCount);
        if (outcome.emptyRowNode != 0) {
            writeFormattedLine("Time step %d: the linear system is singular (node %d belongs to no triangle) "
                               "and was not solved; the step keeps the pressures of the previous step.",
                               j, outcome.emptyRowNode);
        } else if (outcome.status != 0) {
            writeFormattedLine("Time step %d: the linear solve failed (dgssv status %d); "
                               "the step keeps the pressures of the previous step.",
                               j, outcome.status);
        }
        if (!outcome.solved()) ++statistics.failedSolves;

        std::vector<double>& row = pressureHistory[j];
        for (int k = 0; k < nodeCount; ++k) row[k + 1] = pData[k];

        const double total = secondsSince(stepStart);
        statistics.assemblySeconds += assembly;
        statistics.factorisationSeconds += outcome.factorisationSeconds;
        if (outcome.emptyRowNode == 0) ++statistics.factorisations;
        statistics.otherSeconds += total - assembly - outcome.factorisationSeconds;
        ++statistics.stepCount;
    }
}

}  // namespace welltest
