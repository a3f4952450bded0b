// The fast solve of one run: the system in its symmetric positive-definite
// form, ordered and analysed once, numeric Cholesky factorisations (CHOLMOD,
// supernodal) that later steps reuse as the preconditioner of conjugate
// gradients.
//
// Rows whose only coefficient is the diagonal (the constant-pressure nodes)
// are known values, x_r = b_r / a_rr, and leave the system: their columns
// move to the right-hand side of the other rows,
//
//     A_ff x_f = b_f − A_fc x_c,
//
// and what remains, A_ff, is symmetric and positive definite for every
// feature of the model with counter-clockwise triangles and positive
// multipliers. Each step checks that: a system that is not (a constant-
// pressure node that a line feature reaches, a clockwise triangle) is
// reported back, and so is one the factorisation must never see (a node of
// no triangle, a coefficient that is not a number).
#pragma once

#include <memory>
#include <vector>

namespace welltest {

enum class CholeskyOrdering {
    amd,
    metis,
};

struct CholeskyOutcome {
    enum class Kind {
        solved,
        emptyRow,            // a node of no triangle: not handed over
        notFinite,           // a coefficient that is not a finite number: not handed over
        notSymmetric,        // the free rows are not symmetric
        notPositiveDefinite  // the factorisation broke down
    };
    Kind kind = Kind::solved;
    int node = 0;              // 1-based node of the fault, where there is one
    bool analysed = false;     // this step ordered and analysed the pattern (again)
    double analysisSeconds = 0.0;
    double factorisationSeconds = 0.0;  // numeric factorisation and triangular solves
    int iterations = 0;        // conjugate-gradient iterations (reuse of a factor)
    bool factorised = false;   // a numeric factorisation was made
};

// How a factorisation may serve later steps: never (a fresh one every step),
// or as the preconditioner of conjugate gradients until a step takes more
// than refactoriseAfter iterations (the next step then factorises afresh; a
// step that has not converged by twice that factorises at once).
//
// Measured (bench/EngineBenchmark.cpp, 200 time nodes at 40 per decade): at
// 20000 nodes a fresh factorisation every step makes 199 factorisations; the
// reuse makes 12 and 1001 iterations (5 a step), each a pair of triangular
// solves and a product with A, and the well pressures stay within 3e-13
// relative of the fresh factorisations'. A threshold of 3 makes 100
// factorisations and 402 iterations, 10 makes 7 and 1384: 6 costs least at
// a factorisation's cost of 10 to 15 iterations. A looser tolerance saves
// little (1e-10: 9 factorisations, 910 iterations, 5e-11 off).
struct FactorReuse {
    bool enabled = true;
    int refactoriseAfter = 6;
    // The iteration stops when an update moves no value by more than this
    // times the largest value.
    double relativeUpdate = 1e-12;
};

// The fast solve's choices that are the engine's, not the caller's: fixed
// by measurement (bench/EngineBenchmark.cpp), open to the benchmark.
struct CholeskyTuning {
    // From this many nodes on METIS orders the factor better than AMD by
    // more than its extra cost once per run.
    int metisFromNodes = 20000;
    FactorReuse reuse;
};

class CholeskySolver {
public:
    // The pattern of a run: rowPointers (n + 1) and 0-based columns, rows
    // in any order of their entries. The pattern must be symmetric, as the
    // neighbour lists make it.
    CholeskySolver(int nodeCount, const int* rowPointers, const int* columns, CholeskyOrdering ordering,
                   FactorReuse reuse = {});
    ~CholeskySolver();
    CholeskySolver(const CholeskySolver&) = delete;
    CholeskySolver& operator=(const CholeskySolver&) = delete;

    // Solves A x = b for the values of A aligned with the pattern; x is
    // written only when the outcome is solved. An iteration on a reused
    // factor starts from guess, or from x where there is none.
    CholeskyOutcome solve(const double* values, const double* b, double* x, const double* guess = nullptr);

    // Entries of the factor L (0 before the first analysis).
    double factorEntries() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace welltest
