// The FEM engine: steps the backward-Euler Galerkin discretisation of the
// pressure-diffusion equation through a time schedule.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <welltest/options.h>
#include <welltest/records.h>

#include "fem/SharedBlock.h"
#include "model/MeshTables.h"

namespace welltest {

// Where the time of one run went, and how large its system was.
struct RunStatistics {
    int nodeCount = 0;
    int entryCount = 0;       // nnz
    int stepCount = 0;        // steps computed: 1 … stepCount have their pressures in the history
    int failedSolves = 0;     // steps whose solve reported a nonzero status
    bool cancelled = false;   // stopped early through the options' cancel flag
    bool lockTimedOut = false;  // the run lock stayed taken past the options' timeout
    LinearSolver solverUsed = LinearSolver::exactLU;
    TimeScheme timeScheme = TimeScheme::backwardEuler;
    int threads = 1;          // threads the factorisation was allowed
    int factorisations = 0;   // numeric factorisations
    int iterations = 0;       // iterations of an iterative solve, all steps
    double assemblySeconds = 0.0;       // element and segment assembly
    double factorisationSeconds = 0.0;  // inside dgssv: ordering, factorisation, triangular solves
    double otherSeconds = 0.0;          // everything else of the steps: packing, copies, buffers
    double setupSeconds = 0.0;          // adjacency and blocks, before the first step
};

class FemDriver {
public:
    // Views of the five blocks of the linear system, valid during a run.
    double* bData = nullptr;    // right-hand side, "MYSHARE_B"
    double* pData = nullptr;    // node pressures, "MYSHARE_P"
    double* aData = nullptr;    // coefficient values, "MYSHARE_A"
    int* asubData = nullptr;    // column indices, "MYSHARE_ASUB"
    int* xaData = nullptr;      // NP, nnz, row pointers, "MYSHARE_XA"
    SharedBlock xaMapping;
    SharedBlock asubMapping;
    SharedBlock aMapping;
    SharedBlock bMapping;
    SharedBlock pMapping;

    RunStatistics statistics;   // of the latest run

    // How the run solves, which names its blocks carry, when it stops; set
    // before runTimeSteps. The defaults are the reference engine's.
    SolverOptions options;

    // Computes rows 1 … n − 1 of pressureHistory (columns 1 … NP) from row 0.
    // Writes j to *progressStep before step j. The caller's records are only
    // read. Runs of the engine with the same block names never overlap, in
    // this process or in another: a run waits for the one under way to
    // release its shared blocks (see options.lockTimeoutSeconds, and
    // statistics.lockTimedOut when it gives up). A nonzero *options.cancel
    // stops the run before its next step.
    void runTimeSteps(const std::vector<std::array<int, 3>>& elementTable,
                      const std::vector<DataPoint>& nodeTable,
                      int elementCount, int nodeCount,
                      const std::vector<WellRecord>& wells, int wellCount,
                      const std::vector<double>& timeTable, int timeNodeCount,
                      PressureHistory& pressureHistory,
                      const std::vector<std::vector<double>>& wellRateTerms,
                      const std::vector<double>& wellStorageTerms,
                      const std::vector<double>& permeabilityMultipliers,
                      const std::vector<double>& storageMultipliers,
                      const std::vector<int>& elementSubdomains,
                      const std::vector<SegmentFeature>& segments,
                      const OuterBoundary& boundary,
                      int* progressStep,
                      double diffusivity, double anisotropyRatio);
};

}  // namespace welltest
