// Options of a simulation, for the entries that take them
// (singlePhaseSolverNgmeshWithOptions, singlePhaseGasSolverNgmeshWithOptions
// in welltest.h). Every field's default is the behaviour of the plain
// entries, so a default-constructed SolverOptions changes nothing.
#pragma once

#include <cstddef>

namespace welltest {

// How the linear system of every time step is solved.
enum class LinearSolver : int {
    // SuperLU's dgssv with its default options: a fresh ordering and a full LU
    // factorisation at every step. The reference; the plain entries use it.
    exactLU = 0,
    // The same system in its symmetric positive-definite form (the
    // constant-pressure rows moved to the right-hand side), ordered and
    // analysed once per run, one numeric Cholesky factorisation per step
    // (CHOLMOD). Well pressures agree with exactLU to rounding. Systems that
    // are not symmetric fall back to exactLU, with one line.
    cholesky = 1,
};

// How the storage (time-derivative) terms are discretised.
enum class TimeScheme : int {
    // First order; the plain entries use it.
    backwardEuler = 0,
    // Variable-step BDF2, second order. The first step and the first step
    // after every change of rate of any well are backward-Euler steps.
    bdf2 = 1,
};

// What a run reports back when SolverOptions::report points somewhere.
struct RunReport {
    int nodeCount = 0;
    int entryCount = 0;          // stored coefficients (nnz)
    int timeNodeCount = 0;       // of the schedule
    int stepsComputed = 0;       // time steps actually computed
    bool cancelled = false;      // stopped early through SolverOptions::cancel
    bool lockTimedOut = false;   // refused: the run lock stayed taken past lockTimeoutSeconds
    int failedSolves = 0;        // steps that kept the previous pressures
    LinearSolver solverUsed = LinearSolver::exactLU;
    TimeScheme timeScheme = TimeScheme::backwardEuler;
    int threads = 1;             // threads the factorisation was allowed
    int factorisations = 0;      // numeric factorisations performed
    int iterations = 0;          // iterative-solver iterations, all steps together
    double setupSeconds = 0.0;   // adjacency, blocks, ordering and analysis
    double assemblySeconds = 0.0;
    double solveSeconds = 0.0;   // factorisations and solves
    double otherSeconds = 0.0;   // the rest of the steps: packing and copies
};

// Receives every line the library writes (without its line end), in place of
// standard output. Lines in Chinese are GBK bytes, as on standard output.
using LineSink = void (*)(void* context, const char* line, std::size_t length);

struct SolverOptions {
    LinearSolver solver = LinearSolver::exactLU;
    TimeScheme timeScheme = TimeScheme::backwardEuler;

    // Threads the factorisation may use; 0 means every core. BLAS and the
    // factorisation's own threads are held to this number for the run.
    int threads = 1;

    // Names of the five shared-memory blocks and of the run lock. Null or
    // empty: the documented names ("/MYSHARE_XA" …, lock "/MYSHARE_LOCK"),
    // and runs wait for each other. Otherwise a private set: each name gets
    // "." and this text appended ("/MYSHARE_XA.batch-3"), and only runs of
    // the same set wait for each other, so runs with distinct sets go side
    // by side. Letters, digits, '-' and '_' only, at most 64 of them; any
    // other text is refused with one line and the run computes nothing.
    const char* blockSet = nullptr;

    // How long a run waits for the run lock, in seconds; negative: as long
    // as it takes. A run that gives up computes nothing, writes one line and
    // sets RunReport::lockTimedOut.
    double lockTimeoutSeconds = -1.0;

    // Polled before every time step (through std::atomic_ref, so another
    // thread or a signal handler may set it): nonzero stops the run. The
    // blocks are released, and the results hold the time nodes computed so
    // far; RunReport::cancelled is set.
    const int* cancel = nullptr;

    // Where the library's lines go; null: standard output.
    LineSink lineSink = nullptr;
    void* lineSinkContext = nullptr;

    // Filled at the end of the run when not null.
    RunReport* report = nullptr;
};

}  // namespace welltest
