// The linear solve of one time step with SuperLU's simple driver dgssv, on
// copies of the shared blocks, with the library's default options (a fresh
// COLAMD ordering and a full factorisation every step).
#pragma once

#include "fem/FEM2DCompute.h"
#include "fem/StepSystem.h"

namespace welltest {

struct SolveOutcome {
    int status = 0;                     // dgssv's info: 0 = solved
    int emptyRowNode = 0;               // a node whose equation has no coefficient: not solved
    double factorisationSeconds = 0.0;  // time spent inside dgssv
    bool solved() const { return status == 0 && emptyRowNode == 0; }
};

// Copies matrixRows into the value block, aData.
void packRows(FemDriver& driver, const StepSystem& system);

// Packs matrixRows into aData and solves. On success pData holds the new
// pressures; otherwise pData is left as it was.
SolveOutcome solveStep(FemDriver& driver, const StepSystem& system, int nodeCount);

// Solves the NP × NP system given in compressed rows (rowPointers: NP + 1
// values) with right-hand side bData, writing the solution to pData only when
// dgssv reports success. The blocks are copied; they are never handed to
// SuperLU themselves. A system with an empty row (a node of no triangle) is
// singular and is not handed to dgssv at all: SuperLU 5 reads and writes out
// of bounds when a column of its factor has no candidate pivot.
SolveOutcome solveSystem(double* pData, int nodeCount, const double* aData, const int* asubData,
                         const int* rowPointers, const double* bData, int entryCount);

// Ends the process through SuperLU's abort facility: "<text> at line <line>
// in file FEM2DCompute" on standard error, exit status −1.
[[noreturn]] void abortSolve(const char* text, int line);

}  // namespace welltest
