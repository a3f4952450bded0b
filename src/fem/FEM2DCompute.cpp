#include "fem/FEM2DCompute.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

#include <memory>

#include "fem/CholeskySolve.h"
#include "fem/ElementAssembly.h"
#include "fem/FactorWindow.h"
#include "fem/FaultCoupling.h"
#include "fem/LinearSolve.h"
#include "fem/MatrixFlow.h"
#include "fem/NonDarcySkin.h"
#include "fem/NeighbourLists.h"
#include "fem/RunLock.h"
#include "fem/SegmentAssembly.h"
#include "fem/SolverThreads.h"
#include "fem/StepControl.h"
#include "fem/StepScheme.h"
#include "fem/StorageChange.h"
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

    // Fissured sub-domains keep ω of their storage in the fissures; the
    // rest is the matrix's (MatrixFlow).
    const FissuredSubdomains fissured = fissuredSubdomains(options.doublePorosity, permeabilityMultipliers,
                                                           storageMultipliers, diffusivity, wells, wellCount);
    const EngineModel model{elementTable, nodeTable, elementCount, nodeCount, wells, wellCount,
                            wellRateTerms, wellStorageTerms, permeabilityMultipliers,
                            fissured.fissureStorage, elementSubdomains, boundary, diffusivity,
                            anisotropyRatio, options.nearWellElements};

    NeighbourLists lists;
    buildNeighbourLists(elementCount, nodeCount, elementTable, lists);
    addCouplingEntries(options.faultCouplings, lists);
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

    const ScopedSolverThreads threads(options.threads);
    statistics.threads = threads.threads();
    statistics.timeScheme = options.timeScheme;
    std::unique_ptr<CholeskySolver> cholesky;
    if (options.solver == LinearSolver::cholesky && nodeCount > 0)
        cholesky = std::make_unique<CholeskySolver>(nodeCount, xaData + 2, asubData,
                                                    nodeCount >= fastSolveTuning.metisFromNodes
                                                        ? CholeskyOrdering::metis
                                                        : CholeskyOrdering::amd,
                                                    fastSolveTuning.reuse);
    statistics.solverUsed = cholesky ? LinearSolver::cholesky : LinearSolver::exactLU;

    // Second order needs the level before the previous one, and the
    // combined level (2) of the equation; constant-pressure nodes keep
    // theirs exactly.
    const bool bdf2 = options.timeScheme == TimeScheme::bdf2;
    const std::vector<int> fixedNodes = constantPressureNodes(boundary, nodeCount);
    std::vector<double> combinedLevel(bdf2 ? nodeCount : 0);
    MatrixFlow matrixFlow(model, fissured.blocks, fixedNodes, pData);
    const FaultCoupling faultCoupling(options.faultCouplings, lists, fixedNodes, nodeCount);
    // Wells of changing storage: the storage each step puts on their nodes.
    const bool changingStorage = anyChangingStorage(options.changingStorage, wellCount);
    NonDarcySkin nonDarcy(model, nonDarcyScales, timeNodeCount);
    nonDarcyDrops.assign(wellCount, {});
    std::vector<double> firstSolution, secondGuess, dropResponse;
    std::vector<char> fixedNode(changingStorage || nonDarcy.active() ? nodeCount + 1 : 0, 0);
    if (changingStorage || nonDarcy.active()) {
        system.wellStorageAt.assign(nodeCount + 1, 0.0);
        for (int r : fixedNodes) fixedNode[r] = 1;
    }
    bool previousSolved = true;
    std::vector<double> firstGuess;
    // The fast solve's factor, and the system of a later step it is made of.
    FactorWindow window;
    window.refactoriseAfter = fastSolveTuning.reuse.refactoriseAfter;
    std::vector<double> factorValues;

    // Steps of the engine's own (TimeSteps::adaptive): their times, the last
    // four levels, the level where the flow period began, the ladder's
    // rung and the next time node to report.
    const bool adaptive = options.timeSteps == TimeSteps::adaptive && bdf2 && !nonDarcy.active() && timeNodeCount > 1;
    statistics.timeSteps = adaptive ? TimeSteps::adaptive : TimeSteps::schedule;
    std::vector<double> stepTimes;
    std::vector<std::vector<double>> ring;
    std::vector<double> periodStart;
    std::vector<double> breaks;  // changes of rate of any well, and the last time
    int stepLevel = 0, periodStartStep = 0, nextNode = 1;
    double baseLength = 0.0;
    bool shortened = false;      // the step was cut to end on a break
    if (adaptive) {
        stepTimes.assign(1, 0.0);
        ring.assign(4, std::vector<double>(pData, pData + nodeCount));
        periodStart.assign(pData, pData + nodeCount);
        for (int j = 1; j < timeNodeCount; ++j)
            if (j + 1 == timeNodeCount || ratesChangeBetween(wells, wellCount, timeTable[j], timeTable[j + 1]))
                breaks.push_back(timeTable[j]);
        // The schedule's smallest step: the one after its first node.
        baseLength = timeNodeCount > 2 ? timeTable[2] - timeTable[1] : timeTable[1];
    }
    // Level n of the steps: a row of the history, or of the ring.
    const auto levelAt = [&](int n) -> const double* {
        return adaptive ? ring[n % 4].data() : pressureHistory[n].data() + 1;
    };
    const std::vector<double>& times = adaptive ? stepTimes : timeTable;
    statistics.setupSeconds = secondsSince(runStart);

    for (int j = 1;; ++j) {
        if (!adaptive && j >= timeNodeCount) break;
        if (adaptive && !(stepTimes[j - 1] < breaks.back())) break;
        if (options.cancel && std::atomic_ref<const int>(*options.cancel).load(std::memory_order_relaxed) != 0) {
            statistics.cancelled = true;
            break;
        }
        if (progressStep)
            std::atomic_ref<int>(*progressStep)
                .store(adaptive ? std::min(nextNode, timeNodeCount - 1) : j, std::memory_order_relaxed);
        const auto stepStart = Clock::now();
        if (adaptive) {
            // The first step reaches the schedule's first node, as a
            // schedule's does; the others take their rung of the ladder.
            const double from = stepTimes[j - 1];
            const double end = *std::upper_bound(breaks.begin(), breaks.end(), from);
            if (j >= 2 && std::binary_search(breaks.begin(), breaks.end(), from)) {
                // A flow period begins: its first step is backward Euler and
                // the estimate needs three levels of the period, so the
                // ladder restarts six rungs below its foot (an eighth of the
                // schedule's smallest step, never under 1e-5 h, well clear of
                // the 1e-6 h within which a period's end still counts as in it).
                stepLevel = kRestartLevel;
                while (stepLevelLength(baseLength, stepLevel) < 1e-5 && stepLevel < 0) ++stepLevel;
                periodStartStep = j - 1;
                periodStart.assign(levelAt(j - 1), levelAt(j - 1) + nodeCount);
            }
            const double length = j == 1 ? timeTable[1] : stepLevelLength(baseLength, stepLevel);
            const double h = stepTowards(from, length, end);
            shortened = h < length;
            stepTimes.resize(j + 1);
            stepTimes[j] = h == end - from ? end : from + h;
        }
        const double dt = times[j] - times[j - 1];
        const double t = times[j];

        const double* capacityLevel = pData;
        bool secondOrder = false;
        double stepLength = dt;
        double currentWeight = 1.0, previousWeight = 0.0;
        if (bdf2) {
            const bool restart = j == 1 || !previousSolved ||
                                 ratesChangeBetween(wells, wellCount, times[j - 1], t);
            const StepScheme scheme =
                chooseStepScheme(options.timeScheme, dt, j >= 2 ? times[j - 1] - times[j - 2] : 0.0, restart);
            secondOrder = scheme.secondOrder;
            if (scheme.secondOrder) {
                const double* older = levelAt(j - 2);
                for (int k = 0; k < nodeCount; ++k)
                    combinedLevel[k] = scheme.currentWeight * pData[k] - scheme.previousWeight * older[k];
                for (int r : fixedNodes) combinedLevel[r - 1] = pData[r - 1];
                capacityLevel = combinedLevel.data();
                stepLength = scheme.effectiveDt;
                currentWeight = scheme.currentWeight;
                previousWeight = scheme.previousWeight;
                ++statistics.secondOrderSteps;
            }
        }

        assembleElements(model, lists, system, capacityLevel, bData, stepLength, t);
        assembleSegments(model, lists, system, workingSegments, capacityLevel, bData, stepLength, t);
        faultCoupling.assemble(system);
        matrixFlow.assemble(lists, system, bData, stepLength, currentWeight, previousWeight);
        if (changingStorage)
            addRedistribution(system, wells, wellCount, options.changingStorage, fixedNode, bData, t, times[j - 1],
                              j >= 2 ? times[j - 2] : 0.0, currentWeight, previousWeight);
        if (nonDarcy.active())
            nonDarcy.addStep(system, timeTable, j, capacityLevel, fixedNode, bData, stepLength, currentWeight,
                             previousWeight);
        const double assembly = secondsSince(stepStart);

        SolveOutcome outcome;
        double analysis = 0.0;
        bool exact = !cholesky;
        if (cholesky) {
            packRows(*this, system);
            // An iteration on a reused factor starts from the pressures
            // extrapolated from the last three levels (CholeskyTuning::
            // guessLevels; fewer after a rate change), not across a rate
            // change, where the slope breaks.
            const double* guess = nullptr;
            const int levels = fastSolveTuning.guessLevels;
            const bool smooth1 = j >= 2 && !ratesChangeBetween(wells, wellCount, times[j - 1], t);
            const bool smooth2 = smooth1 && j >= 3 &&
                                 !ratesChangeBetween(wells, wellCount, times[j - 2], times[j - 1]);
            const bool smooth3 = smooth2 && j >= 4 &&
                                 !ratesChangeBetween(wells, wellCount, times[j - 3], times[j - 2]);
            if (fastSolveTuning.reuse.enabled && previousSolved && smooth1 && levels >= 2) {
                firstGuess.resize(nodeCount);
                const double* older = levelAt(j - 2);
                const double t2 = times[j - 1], t1 = times[j - 2];
                if (smooth3 && levels >= 4) {
                    // Cubic through the last four levels (Lagrange weights).
                    const double* oldest = levelAt(j - 3);
                    const double* fourth = levelAt(j - 4);
                    const double t0 = times[j - 3], tm = times[j - 4];
                    const double lm = (t - t0) * (t - t1) * (t - t2) / ((tm - t0) * (tm - t1) * (tm - t2));
                    const double l0 = (t - tm) * (t - t1) * (t - t2) / ((t0 - tm) * (t0 - t1) * (t0 - t2));
                    const double l1 = (t - tm) * (t - t0) * (t - t2) / ((t1 - tm) * (t1 - t0) * (t1 - t2));
                    const double l2 = (t - tm) * (t - t0) * (t - t1) / ((t2 - tm) * (t2 - t0) * (t2 - t1));
                    for (int k = 0; k < nodeCount; ++k)
                        firstGuess[k] = l2 * pData[k] + l1 * older[k] + l0 * oldest[k] + lm * fourth[k];
                } else if (smooth2 && levels >= 3) {
                    const double* oldest = levelAt(j - 3);
                    const double t0 = times[j - 3];
                    const double l0 = (t - t1) * (t - t2) / ((t0 - t1) * (t0 - t2));
                    const double l1 = (t - t0) * (t - t2) / ((t1 - t0) * (t1 - t2));
                    const double l2 = (t - t0) * (t - t1) / ((t2 - t0) * (t2 - t1));
                    for (int k = 0; k < nodeCount; ++k)
                        firstGuess[k] = l2 * pData[k] + l1 * older[k] + l0 * oldest[k];
                } else {
                    const double slope = dt / (t2 - t1);
                    for (int k = 0; k < nodeCount; ++k) firstGuess[k] = pData[k] + slope * (pData[k] - older[k]);
                }
                guess = firstGuess.data();
            }
            // A factorisation due is made of the system of a later step,
            // which differs from this one only in its capacity terms.
            const double* ahead = nullptr;
            int target = j;
            double targetLength = stepLength;
            if (fastSolveTuning.reuse.enabled) {
                if (!window.serves(stepLength)) cholesky->retireFactor();
                // Adaptive steps are not known ahead, but the ladder climbs:
                // a factor is of the rung above the step's (the step's own
                // at the start of a period, where the rungs are short lived).
                const bool climbing = adaptive && j - periodStartStep > 3 && !shortened;
                if (cholesky->factorisationDue() && !adaptive)
                    target = window.targetStep(options.timeScheme, wells, wellCount, timeTable, timeNodeCount, j);
                else if (cholesky->factorisationDue() && climbing)
                    target = j + 1;
                if (target > j) {
                    targetLength = adaptive ? stepLength * kStepLevelRatio
                                            : smoothStepLength(options.timeScheme, timeTable, target);
                    const double scale = stepLength / targetLength - 1.0;
                    factorValues.resize(system.matrixRows.size());
                    for (std::size_t k = 0; k < factorValues.size(); ++k)
                        factorValues[k] = system.matrixRows[k] +
                                          scale * (system.capacityRows[k] + system.segmentCapacityRows[k]);
                    matrixFlow.addDiagonalChange(lists, factorValues.data(), stepLength, targetLength);
                    ahead = factorValues.data();
                }
            }
            const CholeskyOutcome fast = cholesky->solve(aData, bData, pData, guess, ahead);
            analysis = fast.analysisSeconds;
            outcome.factorisationSeconds = fast.factorisationSeconds;
            statistics.iterations += fast.iterations;
            statistics.factorisations += fast.factorisations;
            if (window.record(fast.factorisations, fast.iterations, j, target, targetLength, stepLength, !smooth1))
                cholesky->retireFactor();
            using Kind = CholeskyOutcome::Kind;
            if (fast.kind == Kind::notSymmetric || fast.kind == Kind::notPositiveDefinite) {
                writeFormattedLine("welltest: the system of time step %d is not %s (node %d); the run goes on "
                                   "with the exact LU solve.",
                                   j, fast.kind == Kind::notSymmetric ? "symmetric" : "positive definite", fast.node);
                cholesky.reset();
                statistics.solverUsed = LinearSolver::exactLU;
                exact = true;
            } else if (fast.kind != Kind::solved) {
                // A node of no triangle, a coefficient that is not a number:
                // the exact solve reports them as it always has.
                exact = true;
            }
        }
        if (exact) {
            const double before = outcome.factorisationSeconds;
            outcome = solveStep(*this, system, nodeCount);
            outcome.factorisationSeconds += before;
            if (outcome.emptyRowNode == 0) ++statistics.factorisations;
        }
        // A rate-dependent skin: a second solve with the second trial's drop,
        // the step's pressures the exact combination of the two.
        if (nonDarcy.active() && outcome.solved()) {
            firstSolution.assign(pData, pData + nodeCount);
            if (nonDarcy.secondTrial(system, fixedNode, bData, firstSolution.data())) {
                bool solved = false;
                if (cholesky && !exact) {
                    // Started from the first solution moved by the last step's
                    // response to a unit drop (it changes slowly with the
                    // step), so that the conjugate gradients have little to do
                    // and the factor's reuse is not cut short.
                    secondGuess = firstSolution;
                    if (dropResponse.size() == firstSolution.size())
                        for (int k = 0; k < nodeCount; ++k) secondGuess[k] += nonDarcy.trialChange() * dropResponse[k];
                    const CholeskyOutcome second = cholesky->solve(aData, bData, pData, secondGuess.data(), nullptr);
                    statistics.iterations += second.iterations;
                    statistics.factorisations += second.factorisations;
                    outcome.factorisationSeconds += second.factorisationSeconds;
                    solved = second.kind == CholeskyOutcome::Kind::solved;
                } else {
                    const SolveOutcome second = solveStep(*this, system, nodeCount);
                    outcome.factorisationSeconds += second.factorisationSeconds;
                    if (second.emptyRowNode == 0) ++statistics.factorisations;
                    solved = second.solved();
                }
                if (solved) {
                    dropResponse.resize(nodeCount);
                    for (int k = 0; k < nodeCount; ++k)
                        dropResponse[k] = (pData[k] - firstSolution[k]) / nonDarcy.trialChange();
                    nonDarcy.combine(system, fixedNode, bData, firstSolution.data(), pData, nodeCount);
                } else {
                    nonDarcy.keepFirst(system, fixedNode, bData);
                    std::copy(firstSolution.begin(), firstSolution.end(), pData);
                }
            }
        }
        if (outcome.emptyRowNode != 0) {
            writeFormattedLine("Time step %d: the linear system is singular (node %d belongs to no triangle) "
                               "and was not solved; the step keeps the pressures of the previous step.",
                               j, outcome.emptyRowNode);
        } else if (outcome.status != 0) {
            writeFormattedLine("Time step %d: the linear solve failed (dgssv status %d); "
                               "the step keeps the pressures of the previous step.",
                               j, outcome.status);
        }
        if (adaptive && outcome.solved() && secondOrder && j - 3 >= std::max(periodStartStep, 1) && !shortened) {
            // The estimate (StepControl.h) from the three levels before,
            // all of this flow period and past the run's first step.
            // A period of no flow has no change to measure against: a change
            // of √ε of the pressures is the least the estimate refers to.
            double stepChange = 0.0, periodChange = 0.0, largest = 0.0;
            for (int k = 0; k < nodeCount; ++k) {
                stepChange = std::max(stepChange, std::fabs(pData[k] - levelAt(j - 1)[k]));
                periodChange = std::max(periodChange, std::fabs(pData[k] - periodStart[k]));
                largest = std::max(largest, std::fabs(pData[k]));
            }
            const double elapsed = t - times[periodStartStep];
            const double scale = std::max({stepChange, kPeriodChangeShare * periodChange * dt / elapsed, 1.5e-8 * largest});
            const double ratio = stepErrorEstimate(t, times[j - 1], times[j - 2], times[j - 3], pData, levelAt(j - 1),
                                                   levelAt(j - 2), levelAt(j - 3), nodeCount, scale) /
                                 options.stepTolerance;
            const int next = nextStepLevel(stepLevel, ratio);
            if (ratio > kStepRejection && next < stepLevel) {
                // Taken again shorter, from the level before.
                std::copy(levelAt(j - 1), levelAt(j - 1) + nodeCount, pData);
                stepLevel = next;
                ++statistics.rejectedSteps;
                const double total = secondsSince(stepStart) - analysis;
                statistics.setupSeconds += analysis;
                statistics.assemblySeconds += assembly;
                statistics.factorisationSeconds += outcome.factorisationSeconds;
                statistics.otherSeconds += total - assembly - outcome.factorisationSeconds;
                --j;
                continue;
            }
            stepLevel = next;
        }
        previousSolved = outcome.solved();
        matrixFlow.finish(pData, previousSolved);
        if (nonDarcy.active() && !previousSolved) nonDarcy.failedStep(j);
        if (!previousSolved) ++statistics.failedSolves;

        if (!adaptive) {
            std::vector<double>& row = pressureHistory[j];
            row.resize(nodeCount + 1);  // whole already unless the caller retires rows
            for (int k = 0; k < nodeCount; ++k) row[k + 1] = pData[k];
            if (rowsDone && j >= 4) rowsDone(j - 4);
            statistics.timeNodesReached = j + 1;
        } else {
            // The time nodes up to the step's end, from its level and the
            // one or two before it, as the step's scheme has them.
            ring[j % 4].assign(pData, pData + nodeCount);
            const double* before = levelAt(j - 1);
            const double* older = secondOrder ? levelAt(j - 2) : before;
            for (; nextNode < timeNodeCount && timeTable[nextNode] <= t; ++nextNode) {
                const NodeWeights w =
                    nodeWeights(timeTable[nextNode], secondOrder ? times[j - 2] : 0.0, times[j - 1], t, secondOrder);
                std::vector<double>& row = pressureHistory[nextNode];
                row.resize(nodeCount + 1);
                for (int k = 0; k < nodeCount; ++k)
                    row[k + 1] = w.end * pData[k] + w.before * before[k] + w.older * older[k];
                if (rowsDone && nextNode >= 4) rowsDone(nextNode - 4);
            }
            statistics.timeNodesReached = nextNode;
        }

        const double total = secondsSince(stepStart) - analysis;
        statistics.setupSeconds += analysis;
        statistics.assemblySeconds += assembly;
        statistics.factorisationSeconds += outcome.factorisationSeconds;
        statistics.otherSeconds += total - assembly - outcome.factorisationSeconds;
        ++statistics.stepCount;
    }
    if (nonDarcy.active()) nonDarcyDrops[nonDarcy.well()] = nonDarcy.drops();
}

}  // namespace welltest
