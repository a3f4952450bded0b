// The FEM engine: steps a Galerkin discretisation of the pressure-diffusion
// equation through a time schedule.
//
// The equation. On the sub-domains d of the mesh (main reservoir, zones,
// barriers), with η the reservoir diffusivity (m²/h), k_d and s_d the
// permeability and storage multipliers and Λ = diag(√r, 1/√r), r = kx/ky:
//
//     (s_d / η) ∂p/∂t − ∇·(k_d Λ ∇p) = 0,
//
// wells drawing their rates along their production edges, line features
// (fractures, wings, conductive segments) conducting along mesh edges, and
// constant-pressure nodes on the outer boundary.
//
// Space: linear triangles (ElementAssembly) and two-node line elements
// (SegmentAssembly) on the same nodes; with NearWellElements::logPolar the
// triangles near a flowing vertical well are linear in its (ln ρ, θ) instead
// (LogPolarElements), their A, b, c taken in that plane and their capacity
// integrated with the Jacobian ρ². Per step the system's terms are
//
//   K   stiffness   Σ_triangles k_d A (√r bᵢbⱼ + cᵢcⱼ/√r)
//                 + Σ_line elements ℓF/L [1 −1; −1 1]                 (no Δt)
//   M   capacity    Σ_triangles s_d A/(12η) [2 1 1; 1 2 1; 1 1 2]  (consistent)
//                 + Σ_line elements ℓF/η_f [1/3 1/6; 1/6 1/3], η_f = Fη/ω
//   W   storage     per well edge of length L: ½ L C_w at each end;
//                   per line-element end at a production node: ℓF C_w
//   q   rates       per well edge: ½ L q_w(t) at each end; per line-element
//                   end at a production node: ℓF q_w(t)
//
// with C_w, q_w the well's storage and rate terms (WellCoefficients) and the
// rates of the period active at the end t of the step. The capacity of a
// line element does not scale with L, as the reference engine has it.
//
// Time, backward Euler (the default; the reference engine's), Δt = tₙ₊₁ − tₙ:
//
//     (K + (M + W)/Δt) pⁿ⁺¹ = ((M + W)/Δt) pⁿ − q                        (1)
//
// Time, variable-step BDF2 (TimeScheme::bdf2), ω = Δtₙ₊₁/Δtₙ:
//
//     (K + α₀(M + W)/Δt) pⁿ⁺¹ = ((M + W)/Δt)(α₁ pⁿ − α₂ pⁿ⁻¹) − q,
//     α₀ = (1 + 2ω)/(1 + ω),  α₁ = 1 + ω,  α₂ = ω²/(1 + ω)  (α₀ = α₁ − α₂).
//
// Dividing by α₀ shows it is (1) with the step Δt/α₀ taken from the level
//
//     p̃ = (α₁ pⁿ − α₂ pⁿ⁻¹)/α₀,                                          (2)
//
// so both schemes share one assembly: every capacity and storage term (the
// triangles' M, the line elements' M, the wells' W alike) takes Δt/α₀ and
// the right-hand side's capacity product takes p̃. A step is backward Euler
// (α₀ = 1, p̃ = pⁿ) when it is the first, when it begins at a change of rate
// of any well (the solution's time derivative jumps there), after a failed
// solve, and when ω exceeds kMaxBdf2StepRatio (StepScheme.h).
//
// Constant-pressure nodes: their rows are replaced by pⁿ⁺¹_r = pⁿ_r (1 on
// the diagonal and in the capacity row, so the product gives p̃_r, and p̃_r
// is set to pⁿ_r exactly under BDF2 too); a well rate already in their
// right-hand side stays, and line features reached afterwards add their
// terms on top (SegmentAssembly runs after the rows are fixed).
//
// Solve. Exact: dgssv on the system as assembled, a fresh COLAMD ordering
// and LU every step (LinearSolve). Fast (LinearSolver::cholesky): the rows
// that hold only a diagonal are known values, x_c = b_c/a_cc, and leave the
// system,
//
//     A_ff x_f = b_f − A_fc x_c,                                          (3)
//
// where A_ff is symmetric (K, M, W and the line terms are) and positive
// definite (K ≥ 0, M > 0 for counter-clockwise triangles and positive
// multipliers); one ordering and symbolic analysis per run, and a numeric
// Cholesky factorisation that later steps reuse as the preconditioner of
// conjugate gradients on (3) until one needs more than a few iterations
// (CholeskySolve). A system that is not of that form falls back to the
// exact solve (see CholeskySolve.h).
//
// Double porosity (SolverOptions::doublePorosity): a fissured sub-domain's
// triangles carry ω s_d in M, and each of its nodes a chain of matrix cells
// solved inside the step and eliminated (MatrixFlow): a positive term on the
// diagonal and one on the right-hand side, added after the line features,
// so K + α₀(M + W)/Δt keeps its pattern and its symmetric positive-definite
// form. A factor made ahead for a later step carries the matrix's terms at
// that step's length, as it carries the capacity terms.
//
// Changing wellbore storage (SolverOptions::changingStorage): the storage
// W acts on p_w + P(t), P a known redistribution pressure, so the step adds
// −(W/Δt)(P(tₙ₊₁) − P̃) to the right-hand side at the well's nodes and
// nothing to the matrix (StorageChange).
//
// Rate-dependent skin (SolverOptions::rateDependentSkin): the storage acts
// on p_sf − Δ, Δ = a D q_sf|q_sf| the turbulent drop between the sand face
// and the wellbore, so the step adds (W/Δt)(Δⁿ⁺¹ − Δ̃) to the right-hand
// side, Δⁿ⁺¹ from the predicted sand-face rate (NonDarcySkin).
//
// Steps (SolverOptions::timeSteps): one from each time node to the next, or
// (TimeSteps::adaptive) the engine's own, of lengths chosen by an estimate
// of their local error, the time nodes reported from them (StepControl.h).
//
// The shared blocks hold (K + α₀(M + W)/Δt) and its right-hand side as
// assembled, whichever solve runs, and the solution.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include <welltest/options.h>
#include <welltest/records.h>

#include "fem/CholeskySolve.h"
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
    int secondOrderSteps = 0; // steps taken by BDF2 (the others by backward Euler)
    TimeSteps timeSteps = TimeSteps::schedule;
    int rejectedSteps = 0;    // adaptive steps taken again shorter (not in stepCount)
    int timeNodesReached = 1; // rows 0 … timeNodesReached − 1 of the history are the run's
    double assemblySeconds = 0.0;       // element and segment assembly
    double factorisationSeconds = 0.0;  // dgssv (ordering, LU, solves), or the numeric Cholesky and its solves
    double otherSeconds = 0.0;          // everything else of the steps: packing, copies, buffers
    double setupSeconds = 0.0;          // adjacency, blocks, and the ordering and analysis of the fast solve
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

    // The fast solve's ordering and its reuse of a factorisation across
    // steps as the preconditioner of conjugate gradients: fixed by
    // measurement (bench/EngineBenchmark.cpp), open to the benchmark.
    CholeskyTuning fastSolveTuning;

    // Called after step j with j − 4: rows up to that one are never read
    // again (the first guess reads up to four levels back), so a caller may retire them (HistoryKeeping). Rows the history
    // holds empty are sized as the engine writes them. Null: nothing.
    std::function<void(int lastRow)> rowsDone;
    // Rate-dependent skin (options.rateDependentSkin): a·D per well, MPa per
    // (m³/d)², set before runTimeSteps (0 or missing: none); the run leaves
    // the drop Δ of every well at every time node in nonDarcyDrops (empty
    // rows for wells without one), which the well's history subtracts.
    std::vector<double> nonDarcyScales;
    std::vector<std::vector<double>> nonDarcyDrops;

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
