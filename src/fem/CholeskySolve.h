// The fast solve of one run: the system in its symmetric positive-definite
// form, ordered and analysed once, numeric Cholesky factorisations (CHOLMOD,
// supernodal) that the steps around reuse as the preconditioner of
// conjugate gradients, through a simplicial copy of the factor.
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
    int factorisations = 0;    // numeric factorisations made
};

// How a factorisation may serve other steps: never (a fresh one every
// step), or as the preconditioner of conjugate gradients; the engine
// decides when a factor has stopped serving (see FactorWindow: a step at or
// after the factor's own that took more than refactoriseAfter iterations),
// and a step that has not converged by twice that factorises at once.
//
// Measured (bench/EngineBenchmark.cpp, 200 time nodes at 40 per decade): at
// 20000 nodes a fresh factorisation every step makes 199 factorisations; the
// reuse makes 8 and 829 iterations (4 a step), each a pair of triangular
// solves and a product with A, and the well pressures stay within 6e-12
// relative of the fresh factorisations'. Before factors were made of a later
// step's system and the iteration stopped on its predicted error, it made 12
// and 1001. A threshold of 5 makes more factorisations for fewer
// iterations, 8 the other way round, at about the same cost (on the
// 50000-node whole run 22 / 1529, 17 / 1676 at 6, 17 / 1752 at 8, one
// factorisation costing about 22 iterations).
struct FactorReuse {
    bool enabled = true;
    int refactoriseAfter = 6;
    // The iteration stops when the error left in any value, as the last
    // updates predict it, is at most this times the largest value.
    double relativeUpdate = 1e-12;
};

// The fast solve's choices that are the engine's, not the caller's: fixed
// by measurement (bench/EngineBenchmark.cpp), open to the benchmark.
struct CholeskyTuning {
    // From this many nodes on METIS orders the factor better than AMD by
    // more than its extra cost once per run.
    int metisFromNodes = 20000;
    FactorReuse reuse;
    // The levels the first guess of an iteration is extrapolated from,
    // through the polynomial in t that passes through them: 1 (the last
    // level as it is), 2, 3 (quadratic, the engine's) or 4 (cubic), fewer
    // after a change of rate. Measured side by side (bench/EngineBenchmark.cpp,
    // variants fastLevels1, 2, 4 against fast; 200 time nodes at 40 a
    // decade, 5000 to 55000 nodes): 4.85, 4.6, 4.2 and 3.8 iterations a step,
    // the well pressures within 1e-11 relative of fresh factorisations' at
    // every one. The cubic's 9 % fewer iterations did not show in the time
    // of a step on a machine loaded to 20–24 (±30 % from run to run), nor
    // has it been tried on coarse schedules: the engine keeps 3.
    int guessLevels = 3;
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
    // factor starts from guess, or from x where there is none. When this
    // step factorises and factorValues is given, the factor is made of that
    // system instead (one of the same pattern, a later step's), and this
    // step too iterates on it; where that does not converge, the step
    // factorises A itself.
    CholeskyOutcome solve(const double* values, const double* b, double* x, const double* guess = nullptr,
                          const double* factorValues = nullptr);

    // Whether the next solve will factorise (no factor yet, none reused, or
    // the last iteration took more than refactoriseAfter).
    bool factorisationDue() const;

    // Has the next solve factorise, whatever the last iteration took (a step
    // too far from the factor's for the iteration to pay).
    void retireFactor();

    // Entries of the factor L (0 before the first analysis).
    double factorEntries() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace welltest
