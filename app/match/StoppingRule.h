// When a least-squares fit of cost C(u) = ½ Σ r(u)² has reached its
// minimum, judged after each iteration of the minimiser from the residuals
// r and their Jacobian J at the accepted point, in the scaled unknowns u:
//
//   g = Jᵀr                         the gradient, on the free unknowns (an
//                                   unknown at a bound that the gradient
//                                   pushes outward is held there)
//   G = ½ gᵀ (JᵀJ)⁺ g               the gain a full, undamped Gauss–Newton
//                                   step from the point would still make
//   d = √((n − P) · G / C)          that step's length in standard errors
//                                   (Mahalanobis: δᵀ Cov(u)⁻¹ δ, with
//                                   Cov(u) = s² (JᵀJ)⁻¹, s² = 2C / (n − P))
//   f = (C_before − C) / C_before   the fall of the cost by the last step
//
// Converged, only after a first accepted step that lowered the cost, when
//   (a) f ≤ tol and G ≤ tol·C: the misfit stopped falling and no step of
//       any length is left that would lower it by more (with the default
//       tol = 0.1 / (n − P): a change of χ² by 0.1, d ≤ 0.32); a refused
//       step at such a point counts as f = 0, or
//   (b) |g|∞ ≤ 10⁻¹⁰ of its value at the start: the gradient vanished.
// A damped step that barely lowers the cost passes neither while the
// Gauss–Newton gain is large: the minimiser's own relative-cost test alone
// took such a step for convergence.
#pragma once

#include <string>
#include <vector>

namespace welltest::app {

// How a match ended. Only `converged` is a fit to report as one; every
// other stop is a warning, and `welltest match` exits with
// kUnconvergedExitStatus after writing its results.
enum class MatchStop {
    converged,
    iterationLimit,  // maxIterations reached
    runLimit,        // another iteration would pass maxRuns
    atBound,         // a parameter ended at one of its bounds
    noAcceptedStep,  // no step lowered the misfit from the start
    stalled,         // the minimiser could make no step before the misfit was seen to stop falling
    noFit,           // converged, but the model does not reproduce the data
    failed,          // a forward run failed
};

const char* stopName(MatchStop stop);

// The exit status of a match that wrote its results without a fit to be
// trusted (any stop but `converged` and `failed`).
constexpr int kUnconvergedExitStatus = 3;

// What a Gauss–Newton step from a point would still do.
struct GaussNewtonGain {
    double cost = 0.0;           // C = ½ Σ r²
    double gain = 0.0;           // G = ½ gᵀ (JᵀJ)⁺ g on the free unknowns
    double gradientMax = 0.0;    // |g|∞ on the free unknowns
    double standardErrors = 0.0; // d, the step's length in standard errors
};

// `jacobian`: n rows of P; `lower`, `upper`: the bounds of u.
GaussNewtonGain gaussNewtonGain(const std::vector<std::vector<double>>& jacobian, const std::vector<double>& residuals,
                                const std::vector<double>& u, const std::vector<double>& lower,
                                const std::vector<double>& upper);

class StoppingRule {
public:
    // `tolerance` on the relative fall of the cost and on G / C;
    // `degreesOfFreedom` n − P, for d.
    StoppingRule(double tolerance, int degreesOfFreedom) : tolerance_(tolerance), dof_(degreesOfFreedom) {}

    // The start point.
    void start(const GaussNewtonGain& at);
    // An accepted step to a point; true when the fit has converged.
    bool accepted(const GaussNewtonGain& at);
    // A refused step (the point stays); true when the fit has converged.
    bool refused();

    bool converged() const { return converged_; }
    int acceptedSteps() const { return accepted_; }
    // "the misfit stopped falling: …", once converged.
    const std::string& reason() const { return reason_; }
    // The state at the last accepted point, for a stop of another kind:
    // "a Gauss–Newton step would still lower the misfit by 12 % (2.3
    // standard errors)".
    std::string remainingGain() const;
    // d at the last accepted point: the Gauss–Newton step's length in
    // standard errors.
    double remainingStandardErrors() const { return current_.standardErrors; }

private:
    bool judge(double fall, bool afterRefusal);

    double tolerance_;
    int dof_;
    GaussNewtonGain start_, current_;
    int accepted_ = 0;
    bool converged_ = false;
    std::string reason_;
};

}  // namespace welltest::app
