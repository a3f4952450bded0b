/*
 * Solves one time step's sparse linear system by LU factorisation in SuperLU. solveStep puts the
 * assembled coefficients into the driver's value block and hands the driver's blocks to
 * solveSystem, which works on copies and writes the pressures back only after success. packRows
 * brings in the coefficients alone, so the driver's column indices, row pointers and right-hand
 * side must be filled before solveStep is called.
 */
#include "fem/LinearSolve.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <slu_ddefs.h>

namespace welltest {

void abortSolve(const char* text, int line) {
    char message[256];
    std::snprintf(message, sizeof message, "%s at line %d in file %s\n", text, line, "FEM2DCompute");
    superlu_abort_and_exit(message);
    std::exit(-1);  // superlu_abort_and_exit does not return
}

namespace {

// Everything SuperLU owns for one solve, released in the library's order.
struct SolverObjects {
    int* rowPermutation = nullptr;
    int* columnPermutation = nullptr;
    // A null Store marks a matrix that was never created; the destructor relies on this zero
    // initialisation to decide what to release.
    SuperMatrix a{};
    SuperMatrix b{};
    double* rhs = nullptr;
    SuperMatrix l{};
    SuperMatrix u{};
    SuperLUStat_t statistics{};
    // StatFree releases arrays that StatInit allocates, so it may run only once StatInit has.
    bool statisticsInitialised = false;

    SolverObjects() = default;
    SolverObjects(const SolverObjects&) = delete;
    SolverObjects& operator=(const SolverObjects&) = delete;
    ~SolverObjects() {
        if (rowPermutation) SUPERLU_FREE(rowPermutation);
        if (columnPermutation) SUPERLU_FREE(columnPermutation);
        // Also frees the value, column and row arrays given to dCreate_CompRow_Matrix, which is
        // why they have no members here. Destroying b frees only its header, so rhs is released
        // separately.
        if (a.Store) Destroy_CompRow_Matrix(&a);
        if (b.Store) Destroy_SuperMatrix_Store(&b);
        if (rhs) SUPERLU_FREE(rhs);
        // dgssv leaves L and U unset when it stops before factorising.
        if (l.Store) Destroy_SuperNode_Matrix(&l);
        if (u.Store) Destroy_CompCol_Matrix(&u);
        if (statisticsInitialised) StatFree(&statistics);
    }
};

}  // namespace

SolveOutcome solveSystem(double* pData, int nodeCount, const double* aData, const int* asubData,
                         const int* rowPointers, const double* bData, int entryCount) {
    SolveOutcome outcome;
    // The default outcome counts as solved, with pData untouched.
    if (nodeCount <= 0) return outcome;  // no unknown, nothing to solve
    for (int i = 0; i < nodeCount; ++i)
        if (rowPointers[i + 1] == rowPointers[i]) {
            // Stored 1-based, so that 0 can mean that no row is empty.
            outcome.emptyRowNode = i + 1;
            return outcome;
        }

    SolverObjects s;
    double* values = doubleMalloc(entryCount);
    int* columns = intMalloc(entryCount);
    int* rows = intMalloc(nodeCount + 1);
    if (!rows) abortSolve("Malloc fails for xa[].", __LINE__);
    s.rhs = doubleMalloc(nodeCount);
    if (!s.rhs) abortSolve("Malloc fails for rhs[].", __LINE__);
    if (entryCount > 0) {
        std::memcpy(values, aData, sizeof(double) * entryCount);
        std::memcpy(columns, asubData, sizeof(int) * entryCount);
    }
    std::memcpy(rows, rowPointers, sizeof(int) * (nodeCount + 1));
    std::memcpy(s.rhs, bData, sizeof(double) * nodeCount);

    // SLU_NR marks the arrays as rows. dgssv takes them as the columns of the transpose and solves
    // the transposed system, so no conversion is needed.
    dCreate_CompRow_Matrix(&s.a, nodeCount, nodeCount, entryCount, values, columns, rows, SLU_NR, SLU_D,
                           SLU_GE);
    dCreate_Dense_Matrix(&s.b, nodeCount, 1, s.rhs, nodeCount, SLU_DN, SLU_D, SLU_GE);
    s.rowPermutation = intMalloc(nodeCount);
    s.columnPermutation = intMalloc(nodeCount);

    superlu_options_t options;
    set_default_options(&options);
    StatInit(&s.statistics);
    s.statisticsInitialised = true;

    const auto start = std::chrono::steady_clock::now();
    // The solution overwrites b, whose storage is s.rhs.
    dgssv(&options, &s.a, s.columnPermutation, s.rowPermutation, &s.l, &s.u, &s.b, &s.statistics,
          &outcome.status);
    outcome.factorisationSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // After a failed factorisation B still holds the right-hand side, not a
    // solution: the pressures stay as they were.
    if (outcome.status == 0) std::memcpy(pData, s.rhs, sizeof(double) * nodeCount);
    return outcome;
}

void packRows(FemDriver& driver, const StepSystem& system) {
    // The rows are held row after row already, in the order of the column
    // indices: packing is one copy.
    if (!system.matrixRows.empty())
        std::memcpy(driver.aData, system.matrixRows.data(), sizeof(double) * system.matrixRows.size());
}

SolveOutcome solveStep(FemDriver& driver, const StepSystem& system, int nodeCount) {
    packRows(driver, system);
    // xaData holds the entry count at index 1 and the row pointers from index 2 on.
    return solveSystem(driver.pData, nodeCount, driver.aData, driver.asubData, driver.xaData + 2,
                       driver.bData, driver.xaData[1]);
}

}  // namespace welltest
