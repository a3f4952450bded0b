/*
 * Decides whether a least-squares fit has converged by asking how much a full Gauss-Newton step
 * could still gain. The residuals and Jacobian at a point are reduced to a GaussNewtonGain, which
 * goes to StoppingRule: start() first, then accepted() or refused() after each step. Both end in
 * judge(), which weighs the latest point in current_ against the fixed reference in start_ and
 * stores the verdict with its wording.
 */
#include "match/StoppingRule.h"

#include <algorithm>
#include <cmath>

#include <Eigen/Dense>

#include "output/NumberText.h"

namespace welltest::app {

namespace {

// The gradient falling by this factor from the start is a minimum whatever
// the cost does (rule (b)).
constexpr double kVanishedGradient = 1e-10;
// Singular values of J below this share of the largest are directions the
// data do not see: no gain is counted along them.
constexpr double kUnseenDirection = 1e-10;


}  // namespace

const char* stopName(MatchStop stop) {
    switch (stop) {
        case MatchStop::converged: return "converged";
        case MatchStop::iterationLimit: return "iteration limit";
        case MatchStop::runLimit: return "run limit";
        case MatchStop::atBound: return "at bound";
        case MatchStop::noAcceptedStep: return "no accepted step";
        case MatchStop::stalled: return "stalled";
        case MatchStop::noFit: return "no fit";
        case MatchStop::failed: return "failed";
    }
    // Reached only by a value outside the enumerators; with no default case, a compiler can warn
    // when a new one is left out.
    return "?";
}

GaussNewtonGain gaussNewtonGain(const std::vector<std::vector<double>>& jacobian, const std::vector<double>& residuals,
                                const std::vector<double>& u, const std::vector<double>& lower,
                                const std::vector<double>& upper) {
    GaussNewtonGain out;
    const int n = static_cast<int>(residuals.size());
    const int P = static_cast<int>(u.size());
    Eigen::VectorXd r(n);
    for (int i = 0; i < n; ++i) r[i] = residuals[i];
    out.cost = 0.5 * r.squaredNorm();
    // The cost is already set here, so these early returns give a valid cost with gain and
    // gradient at zero.
    if (n == 0 || P == 0 || static_cast<int>(jacobian.size()) != n) return out;

    // The free unknowns: one at a bound stays there when the gradient
    // pushes it outward (a descent step would be projected back).
    std::vector<int> free;
    std::vector<double> g(P, 0.0);
    for (int j = 0; j < P; ++j) {
        for (int i = 0; i < n; ++i) g[j] += jacobian[i][j] * r[i];
        const double near = 1e-9 * std::max(1.0, std::fabs(u[j]));
        // Descent moves against g, so a positive g pushes u[j] down into its lower bound and a
        // negative one up into its upper bound.
        const bool heldLow = u[j] - lower[j] <= near && g[j] > 0.0;
        const bool heldHigh = upper[j] - u[j] <= near && g[j] < 0.0;
        if (!heldLow && !heldHigh) free.push_back(j);
    }
    // With every unknown held, the gradient stays 0, which satisfies rule (b) if the start had a
    // nonzero one.
    if (free.empty()) return out;
    Eigen::MatrixXd J(n, static_cast<int>(free.size()));
    for (int i = 0; i < n; ++i)
        for (std::size_t k = 0; k < free.size(); ++k) J(i, static_cast<int>(k)) = jacobian[i][free[k]];
    for (int j : free) out.gradientMax = std::max(out.gradientMax, std::fabs(g[j]));

    // With J = U Σ Vᵀ, gᵀ (JᵀJ)⁺ g = |Uᵀ r|² over the directions seen.
    const Eigen::JacobiSVD<Eigen::MatrixXd> svd(J, Eigen::ComputeThinU);
    const Eigen::VectorXd& sigma = svd.singularValues();
    const Eigen::VectorXd projected = svd.matrixU().transpose() * r;
    // Eigen sorts singular values in decreasing order, so sigma[0] is the largest. The strict
    // comparison below counts nothing when J is all zero.
    double seen = 0.0;
    for (int k = 0; k < sigma.size(); ++k)
        if (sigma[k] > kUnseenDirection * sigma[0]) seen += projected[k] * projected[k];
    out.gain = 0.5 * seen;
    return out;
}

void StoppingRule::start(const GaussNewtonGain& at) {
    start_ = current_ = at;
    // max(1, dof_) keeps the length from collapsing to 0 when there are no more data than
    // unknowns. Example: 50 degrees of freedom, gain 0.02 and cost 10 give √0.1 ≈ 0.32.
    current_.standardErrors = at.cost > 0.0 ? std::sqrt(std::max(1, dof_) * at.gain / at.cost) : 0.0;
}

bool StoppingRule::accepted(const GaussNewtonGain& at) {
    // Must be read before current_ is overwritten, since the fall is measured from the previous
    // point.
    const double before = current_.cost;
    current_ = at;
    current_.standardErrors = at.cost > 0.0 ? std::sqrt(std::max(1, dof_) * at.gain / at.cost) : 0.0;
    // Written as a negation so that a NaN cost also returns false.
    if (!(at.cost < before)) return false;  // not a step that lowered the cost
    ++accepted_;
    return judge(before > 0.0 ? (before - at.cost) / before : 0.0, false);
}

// Judges the unchanged current_ with a fall of 0, so the remaining gain or the gradient decides.
bool StoppingRule::refused() { return accepted_ > 0 && judge(0.0, true); }

bool StoppingRule::judge(double fall, bool afterRefusal) {
    const GaussNewtonGain& c = current_;
    // Tested first because the wording below divides by the cost.
    if (c.cost == 0.0) {
        converged_ = true;
        reason_ = "the misfit is zero";
        return true;
    }
    // Both must be small: with tolerance 0.002 and cost 10, a last step from 10.01 passes the
    // first test, but a remaining gain above 0.02 still keeps the fit going.
    if (fall <= tolerance_ && c.gain <= tolerance_ * c.cost) {
        converged_ = true;
        reason_ = std::string("the misfit stopped falling: ") +
                  (afterRefusal ? "the last step was refused" : "the last step lowered it by " + significant(fall, 2)) +
                  " of itself, a full Gauss-Newton step would by " + significant(c.gain / c.cost, 2) + " (tolerance " +
                  significant(tolerance_, 2) + "), moving the parameters by " + significant(c.standardErrors, 2) +
                  " standard errors; gradient " + significant(start_.gradientMax > 0.0 ? c.gradientMax / start_.gradientMax : 0.0, 2) +
                  " of its start";
        return true;
    }
    if (start_.gradientMax > 0.0 && c.gradientMax <= kVanishedGradient * start_.gradientMax) {
        converged_ = true;
        reason_ = "the gradient vanished: " + significant(c.gradientMax / start_.gradientMax, 2) + " of its start";
        return true;
    }
    return false;
}

std::string StoppingRule::remainingGain() const {
    const GaussNewtonGain& c = current_;
    // Guards the division by the cost; a zero or NaN cost gives an empty text.
    if (!(c.cost > 0.0)) return "";
    return "a Gauss-Newton step would still lower the misfit by " + significant(100.0 * c.gain / c.cost, 2) +
           " % of itself (a step of " + significant(c.standardErrors, 2) + " standard errors)";
}

}  // namespace welltest::app
