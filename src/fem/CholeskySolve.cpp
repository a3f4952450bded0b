#include "fem/CholeskySolve.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include <cholmod.h>

namespace welltest {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Two assembled coefficients that should be equal, (r, c) and (c, r), are
// summed from the same element terms in the same order but with their
// factors multiplied in another order: they may differ in the last bits.
// Anything beyond rounding, measured against the two diagonals, is a
// system that is not symmetric.
constexpr double kSymmetryTolerance = 1e-12;

}  // namespace

struct CholeskySolver::State {
    int n = 0;
    std::vector<int> rowPointers, columns;
    std::vector<int> diagonalSlot;    // per row, the slot of (r, r); −1 when the row has none
    std::vector<int> transposeSlot;   // per slot (r, c), the slot of (c, r)
    int firstEmptyRow = -1;
    CholeskyOrdering ordering;
    FactorReuse reuse;

    cholmod_common common{};
    bool started = false;

    // The elimination the analysis was made for.
    bool analysed = false;
    std::vector<char> fixed;          // per row: a known value, out of the system
    std::vector<int> freeIndex;       // per row: its index among the free rows, −1 for a fixed one
    std::vector<int> freeNode;        // per free index: the row
    std::vector<int> gatherSlot;      // per entry of a (upper part, by columns): the slot it is read from
    struct Coupling {
        int freeRow;
        int slot;
        int fixedRow;
    };
    std::vector<Coupling> couplings;  // free-row coefficients of fixed columns

    cholmod_sparse* a = nullptr;
    cholmod_sparse* factorMatrix = nullptr;  // the system a factorisation is made of, when not a itself
    cholmod_factor* factor = nullptr;        // supernodal: the analysis and the numeric factorisations
    // The same factor in simplicial form for the triangular solves. A mesh's
    // factor has thousands of supernodes of a few columns each (8186 of 6.8
    // on average at 55000 nodes), and the supernodal solve makes two BLAS
    // calls for each, whose overhead then costs more than the arithmetic:
    // the simplicial one is a plain loop over the entries.
    cholmod_factor* solveFactor = nullptr;
    cholmod_dense* rhs = nullptr;
    cholmod_dense* solution = nullptr;
    cholmod_dense* workY = nullptr;
    cholmod_dense* workE = nullptr;
    // Conjugate gradients on a reused factor.
    cholmod_dense* residual = nullptr;
    cholmod_dense* product = nullptr;
    cholmod_dense* preconditioned = nullptr;
    bool factorValid = false;
    bool factorStale = false;  // retired by the engine (retireFactor): factorise next
    std::vector<double> direction;
    std::vector<double> knownValues;  // per row, x of the fixed rows

    ~State() { release(); }

    void freeDense(cholmod_dense*& d) {
        if (d) cholmod_free_dense(&d, &common);
    }
    void releaseAnalysis() {
        if (!started) return;
        if (a) cholmod_free_sparse(&a, &common);
        if (factorMatrix) cholmod_free_sparse(&factorMatrix, &common);
        if (factor) cholmod_free_factor(&factor, &common);
        if (solveFactor) cholmod_free_factor(&solveFactor, &common);
        freeDense(rhs);
        freeDense(solution);
        freeDense(workY);
        freeDense(workE);
        freeDense(residual);
        freeDense(product);
        freeDense(preconditioned);
        analysed = false;
        factorValid = false;
    }
    void release() {
        releaseAnalysis();
        if (started) cholmod_finish(&common);
        started = false;
    }

    void start() {
        cholmod_start(&common);
        started = true;
        // The library writes its own lines; CHOLMOD's would go to standard
        // output past the caller's sink.
        common.print = 0;
        common.error_handler = nullptr;
        common.nmethods = 1;
        common.method[0].ordering = ordering == CholeskyOrdering::metis ? CHOLMOD_METIS : CHOLMOD_AMD;
        common.postorder = 1;
        common.supernodal = CHOLMOD_SUPERNODAL;
    }

    // Orders and analyses the free rows of the current elimination.
    void analyse() {
        releaseAnalysis();
        freeIndex.assign(n, -1);
        freeNode.clear();
        for (int r = 0; r < n; ++r)
            if (!fixed[r]) {
                freeIndex[r] = static_cast<int>(freeNode.size());
                freeNode.push_back(r);
            }
        const int m = static_cast<int>(freeNode.size());
        couplings.clear();
        if (m == 0) {  // every row a known value: nothing to factorise
            analysed = true;
            return;
        }

        // The upper triangle by columns: column j holds the rows i ≤ j, read
        // from row j of the pattern (the system is symmetric).
        std::vector<std::vector<std::pair<int, int>>> byColumn(m);
        couplings.clear();
        for (int j = 0; j < m; ++j) {
            const int r = freeNode[j];
            for (int s = rowPointers[r]; s < rowPointers[r + 1]; ++s) {
                const int c = columns[s];
                if (fixed[c]) {
                    couplings.push_back({j, s, c});
                } else if (freeIndex[c] <= j) {
                    byColumn[j].push_back({freeIndex[c], s});
                }
            }
        }
        std::size_t entries = 0;
        for (auto& column : byColumn) {
            std::sort(column.begin(), column.end());
            entries += column.size();
        }
        a = cholmod_allocate_sparse(m, m, entries, 1, 1, 1, CHOLMOD_REAL, &common);
        if (!a) throw std::bad_alloc();
        auto* p = static_cast<int*>(a->p);
        auto* i = static_cast<int*>(a->i);
        gatherSlot.resize(entries);
        std::size_t k = 0;
        p[0] = 0;
        for (int j = 0; j < m; ++j) {
            for (const auto& [row, slot] : byColumn[j]) {
                i[k] = row;
                gatherSlot[k] = slot;
                ++k;
            }
            p[j + 1] = static_cast<int>(k);
        }
        factor = cholmod_analyze(a, &common);
        if (!factor) throw std::bad_alloc();
        rhs = cholmod_zeros(m, 1, CHOLMOD_REAL, &common);
        residual = cholmod_zeros(m, 1, CHOLMOD_REAL, &common);
        product = cholmod_zeros(m, 1, CHOLMOD_REAL, &common);
        if (!rhs || !residual || !product) throw std::bad_alloc();
        analysed = true;
    }

    void gather(const double* values, cholmod_sparse* into) {
        auto* x = static_cast<double*>(into->x);
        for (std::size_t k = 0; k < gatherSlot.size(); ++k) x[k] = values[gatherSlot[k]];
    }

    // b_f − A_fc x_c into rhs; knownValues holds x of the fixed rows.
    void reduceRightHandSide(const double* values, const double* b) {
        auto* y = static_cast<double*>(rhs->x);
        for (int r = 0; r < n; ++r)
            if (fixed[r]) knownValues[r] = b[r] / values[diagonalSlot[r]];
        for (std::size_t j = 0; j < freeNode.size(); ++j) y[j] = b[freeNode[j]];
        for (const Coupling& k : couplings) y[k.freeRow] -= values[k.slot] * knownValues[k.fixedRow];
    }

    // Factorises the system (values null) or another one of the same
    // pattern and elimination.
    bool factorise(const double* values) {
        factorStale = false;
        cholmod_sparse* matrix = a;
        if (values) {
            if (!factorMatrix) factorMatrix = cholmod_copy_sparse(a, &common);
            if (!factorMatrix) throw std::bad_alloc();
            gather(values, factorMatrix);
            matrix = factorMatrix;
        }
        cholmod_factorize(matrix, factor, &common);
        factorValid = common.status == CHOLMOD_OK && factor->minor == factor->n;
        if (!factorValid) return false;
        if (solveFactor) cholmod_free_factor(&solveFactor, &common);
        solveFactor = cholmod_copy_factor(factor, &common);
        if (!solveFactor ||
            !cholmod_change_factor(CHOLMOD_REAL, /*to_ll=*/1, /*to_super=*/0, /*to_packed=*/1,
                                   /*to_monotonic=*/1, solveFactor, &common))
            throw std::bad_alloc();
        return true;
    }

    void directSolve() {
        cholmod_solve2(CHOLMOD_A, solveFactor, rhs, nullptr, &solution, nullptr, &workY, &workE, &common);
    }

    double norm(const cholmod_dense* d) const {
        const auto* v = static_cast<const double*>(d->x);
        double s = 0.0;
        for (std::size_t k = 0; k < d->nrow; ++k) s += v[k] * v[k];
        return std::sqrt(s);
    }

    // Conjugate gradients on A_ff, preconditioned by the factor of a nearby
    // step, from a first guess. The error falls by a factor of 10 to 60 an
    // iteration (the spectrum of the preconditioned system lies between 1
    // and the ratio of the two steps' Δt), so the updates shrink
    // geometrically: one that is q times the one before leaves an error of
    // about q / (1 − q) times itself. The iteration stops once that, or the
    // update itself, is within the tolerance times the largest pressure.
    // Returns the iterations, or −1 when they did not get there within the
    // limit.
    int iterate(const double* guess) {
        const int m = static_cast<int>(freeNode.size());
        if (!solution) solution = cholmod_zeros(m, 1, CHOLMOD_REAL, &common);
        auto* x = static_cast<double*>(solution->x);
        double largest = 0.0;
        for (int j = 0; j < m; ++j) {
            x[j] = guess[freeNode[j]];
            largest = std::max(largest, std::fabs(x[j]));
        }
        double one[2] = {1, 0}, minusOne[2] = {-1, 0}, zero[2] = {0, 0};
        // r = b − A x
        std::copy_n(static_cast<double*>(rhs->x), m, static_cast<double*>(residual->x));
        cholmod_sdmult(a, 0, minusOne, one, solution, residual, &common);
        const double target = reuse.relativeUpdate * largest;
        auto* r = static_cast<double*>(residual->x);
        direction.resize(m);
        double rz = 0.0;
        double previousMoved = 0.0;
        for (int it = 1; it <= 2 * reuse.refactoriseAfter; ++it) {
            cholmod_solve2(CHOLMOD_A, solveFactor, residual, nullptr, &preconditioned, nullptr, &workY, &workE,
                           &common);
            const auto* z = static_cast<const double*>(preconditioned->x);
            double rzNew = 0.0;
            for (int j = 0; j < m; ++j) rzNew += r[j] * z[j];
            if (it == 1) {
                std::copy_n(z, m, direction.data());
            } else {
                const double beta = rzNew / rz;
                for (int j = 0; j < m; ++j) direction[j] = z[j] + beta * direction[j];
            }
            rz = rzNew;
            // product = A d, through a dense view of the direction
            cholmod_dense view = *product;
            view.x = direction.data();
            cholmod_sdmult(a, 0, one, zero, &view, product, &common);
            const auto* q = static_cast<const double*>(product->x);
            double dq = 0.0;
            for (int j = 0; j < m; ++j) dq += direction[j] * q[j];
            if (!(dq > 0.0)) return rz == 0.0 ? it : -1;  // converged to the last bit, or broken down
            const double alpha = rz / dq;
            double moved = 0.0;
            for (int j = 0; j < m; ++j) {
                const double update = alpha * direction[j];
                x[j] += update;
                moved = std::max(moved, std::fabs(update));
                r[j] -= alpha * q[j];
            }
            if (moved <= target) return it;
            const double shrink = moved / previousMoved;  // +inf on the first iteration
            if (shrink < 0.5 && moved * shrink / (1.0 - shrink) <= target) return it;
            previousMoved = moved;
        }
        return -1;
    }
};

CholeskySolver::CholeskySolver(int nodeCount, const int* rowPointers, const int* columns,
                               CholeskyOrdering ordering, FactorReuse reuse)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.n = nodeCount;
    s.ordering = ordering;
    s.reuse = reuse;
    const int nnz = nodeCount > 0 ? rowPointers[nodeCount] : 0;
    s.rowPointers.assign(rowPointers, rowPointers + nodeCount + 1);
    s.columns.assign(columns, columns + nnz);
    s.diagonalSlot.assign(nodeCount, -1);
    s.transposeSlot.assign(nnz, -1);
    for (int r = 0; r < nodeCount; ++r) {
        if (rowPointers[r + 1] == rowPointers[r] && s.firstEmptyRow < 0) s.firstEmptyRow = r;
        for (int k = rowPointers[r]; k < rowPointers[r + 1]; ++k)
            if (columns[k] == r) s.diagonalSlot[r] = k;
    }
    // The transpose of every slot, by a scan of each row's partner row.
    for (int r = 0; r < nodeCount; ++r)
        for (int k = rowPointers[r]; k < rowPointers[r + 1]; ++k) {
            const int c = columns[k];
            for (int t = rowPointers[c]; t < rowPointers[c + 1]; ++t)
                if (columns[t] == r) {
                    s.transposeSlot[k] = t;
                    break;
                }
        }
    s.fixed.assign(nodeCount, 0);
    s.knownValues.assign(nodeCount, 0.0);
    s.start();
}

CholeskySolver::~CholeskySolver() = default;

double CholeskySolver::factorEntries() const {
    const State& s = *state_;
    if (!s.factor) return 0.0;
    return s.factor->is_super ? static_cast<double>(s.factor->xsize) : static_cast<double>(s.factor->nzmax);
}

bool CholeskySolver::factorisationDue() const {
    const State& s = *state_;
    return !s.reuse.enabled || !s.factorValid || s.factorStale;
}

void CholeskySolver::retireFactor() { state_->factorStale = true; }

CholeskyOutcome CholeskySolver::solve(const double* values, const double* b, double* x, const double* guess,
                                      const double* factorValues) {
    State& s = *state_;
    CholeskyOutcome outcome;
    const int n = s.n;
    if (n <= 0) return outcome;
    using Kind = CholeskyOutcome::Kind;
    if (s.firstEmptyRow >= 0) {
        outcome.kind = Kind::emptyRow;
        outcome.node = s.firstEmptyRow + 1;
        return outcome;
    }
    const int nnz = s.rowPointers[n];
    for (int k = 0; k < nnz; ++k)
        if (!std::isfinite(values[k])) {
            outcome.kind = Kind::notFinite;
            outcome.node = static_cast<int>(std::upper_bound(s.rowPointers.begin(), s.rowPointers.end(), k) -
                                            s.rowPointers.begin());
            return outcome;
        }

    // Which rows are known values this step.
    bool sameElimination = s.analysed;
    for (int r = 0; r < n; ++r) {
        const int d = s.diagonalSlot[r];
        bool known = d >= 0 && values[d] != 0.0;
        for (int k = s.rowPointers[r]; known && k < s.rowPointers[r + 1]; ++k)
            if (k != d && values[k] != 0.0) known = false;
        if (static_cast<bool>(s.fixed[r]) != known) sameElimination = false;
        s.fixed[r] = known;
    }

    // The free rows must be symmetric, with positive diagonals.
    for (int r = 0; r < n; ++r) {
        if (s.fixed[r]) continue;
        const int d = s.diagonalSlot[r];
        if (d < 0 || !(values[d] > 0.0)) {
            outcome.kind = Kind::notPositiveDefinite;
            outcome.node = r + 1;
            return outcome;
        }
        for (int k = s.rowPointers[r]; k < s.rowPointers[r + 1]; ++k) {
            const int c = s.columns[k];
            if (c >= r || s.fixed[c]) continue;
            // |a_rc − a_cr| > tol √(a_rr a_cc), squared: no root per entry at
            // every step (a twentieth of a small run's solve).
            const int t = s.transposeSlot[k];
            if (t < 0) {
                outcome.kind = Kind::notSymmetric;
                outcome.node = r + 1;
                return outcome;
            }
            const double gap = values[k] - values[t];
            if (gap * gap > kSymmetryTolerance * kSymmetryTolerance * (values[d] * values[s.diagonalSlot[c]])) {
                outcome.kind = Kind::notSymmetric;
                outcome.node = r + 1;
                return outcome;
            }
        }
    }

    if (!sameElimination) {
        const auto start = Clock::now();
        s.analyse();
        outcome.analysed = true;
        outcome.analysisSeconds = secondsSince(start);
    }

    const auto start = Clock::now();
    if (s.freeNode.empty()) {
        for (int r = 0; r < n; ++r) x[r] = b[r] / values[s.diagonalSlot[r]];
        return outcome;
    }
    s.gather(values, s.a);
    s.reduceRightHandSide(values, b);
    const auto iterateOnFactor = [&] {
        const int iterations = s.iterate(guess ? guess : x);
        outcome.iterations += iterations >= 0 ? iterations : 2 * s.reuse.refactoriseAfter;
        return iterations >= 0;
    };
    bool solved = false;
    if (s.reuse.enabled && s.factorValid && !s.factorStale && !outcome.analysed) solved = iterateOnFactor();
    if (!solved && s.reuse.enabled && factorValues) {
        ++outcome.factorisations;
        solved = s.factorise(factorValues) && iterateOnFactor();
    }
    if (!solved) {
        ++outcome.factorisations;
        if (!s.factorise(nullptr)) {
            outcome.kind = Kind::notPositiveDefinite;
            const std::size_t minor = s.factor->minor;
            const int* perm = static_cast<const int*>(s.factor->Perm);
            outcome.node = (perm && minor < s.freeNode.size()) ? s.freeNode[perm[minor]] + 1 : 0;
            outcome.factorisationSeconds = secondsSince(start);
            return outcome;
        }
        s.directSolve();
    }
    const auto* y = static_cast<const double*>(s.solution->x);
    for (std::size_t j = 0; j < s.freeNode.size(); ++j) x[s.freeNode[j]] = y[j];
    for (int r = 0; r < n; ++r)
        if (s.fixed[r]) x[r] = s.knownValues[r];
    outcome.factorisationSeconds = secondsSince(start);
    return outcome;
}

}  // namespace welltest
