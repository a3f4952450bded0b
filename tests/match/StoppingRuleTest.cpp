// The stopping rule of a match on problems whose minimum is known: linear
// least squares, where a Gauss-Newton step lands on the minimum exactly.
#include <gtest/gtest.h>

#include <vector>

#include "match/StoppingRule.h"

using namespace welltest::app;

namespace {

using Matrix = std::vector<std::vector<double>>;

// r = A u − b.
std::vector<double> residuals(const Matrix& A, const std::vector<double>& b, const std::vector<double>& u) {
    std::vector<double> r(b.size());
    for (std::size_t i = 0; i < b.size(); ++i) {
        r[i] = -b[i];
        for (std::size_t j = 0; j < u.size(); ++j) r[i] += A[i][j] * u[j];
    }
    return r;
}

double cost(const std::vector<double>& r) {
    double c = 0.0;
    for (double v : r) c += 0.5 * v * v;
    return c;
}

const Matrix kA = {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {0.5, -1}};
const std::vector<double> kB = {1.0, 2.1, 2.9, 4.2, -0.4};

}  // namespace

TEST(StoppingRule, GaussNewtonGainIsWhatTheStepToTheMinimumGainsAndHoldsUnknownsAtTheirBounds) {
    // The minimum of this line fit, u* = (AᵀA)⁻¹Aᵀb, by the normal equations.
    const double s11 = 1 + 1 + 1 + 1 + 0.25, s12 = 0 + 1 + 2 + 3 - 0.5, s22 = 0 + 1 + 4 + 9 + 1;
    const double t1 = 1 + 2.1 + 2.9 + 4.2 - 0.2, t2 = 2.1 + 5.8 + 12.6 + 0.4;
    const double det = s11 * s22 - s12 * s12;
    const std::vector<double> best = {(s22 * t1 - s12 * t2) / det, (s11 * t2 - s12 * t1) / det};
    const std::vector<double> lower = {-100, -100}, upper = {100, 100};

    const std::vector<double> start = {3.0, -2.0};
    const GaussNewtonGain far = gaussNewtonGain(kA, residuals(kA, kB, start), start, lower, upper);
    EXPECT_NEAR(far.cost, cost(residuals(kA, kB, start)), 1e-12);
    EXPECT_NEAR(far.gain, far.cost - cost(residuals(kA, kB, best)), 1e-9 * far.cost);
    const GaussNewtonGain there = gaussNewtonGain(kA, residuals(kA, kB, best), best, lower, upper);
    EXPECT_LT(there.gain, 1e-20);
    EXPECT_LT(there.gradientMax, 1e-12);

    // u₂ held at a lower bound of 1.5 above its optimum: the gradient
    // pushes it down, out of the bounds, so only u₁ may move.
    const std::vector<double> held = {3.0, 1.5};
    const std::vector<double> lowHeld = {-100, 1.5};
    const GaussNewtonGain bound = gaussNewtonGain(kA, residuals(kA, kB, held), held, lowHeld, upper);
    double a = 0.0, c = 0.0;  // the best u₁ with u₂ = 1.5
    for (std::size_t i = 0; i < kB.size(); ++i) {
        a += kA[i][0] * kA[i][0];
        c += kA[i][0] * (kB[i] - kA[i][1] * 1.5);
    }
    const double u1 = c / a;
    EXPECT_NEAR(bound.gain, bound.cost - cost(residuals(kA, kB, {u1, 1.5})), 1e-9 * bound.cost);
    // The same point at an upper bound, which the gradient pulls it away
    // from: free, the whole gain to the minimum.
    const GaussNewtonGain pulledAway = gaussNewtonGain(kA, residuals(kA, kB, held), held, lower, {100, 1.5});
    EXPECT_NEAR(pulledAway.gain, pulledAway.cost - cost(residuals(kA, kB, best)), 1e-9 * pulledAway.cost);
    EXPECT_GT(pulledAway.gain, bound.gain + 0.5);
}

TEST(StoppingRule, ConvergesOnlyAfterALoweringStepOnceNoGaussNewtonGainIsLeft) {
    // Costs and Gauss-Newton gains as a fit meets them, tolerance 4e-3.
    struct Step {
        const char* what;
        bool accepted;
        double cost, gain, gradient;
        bool converged;
    };
    const Step damped[] = {
        {"refused steps at the start are no convergence", false, 0, 0, 0, false},
        {"a damped step falls by 1e-3, but 90 % is still to gain", true, 0.999, 0.9, 1.0, false},
        {"a step refused there is no convergence either", false, 0, 0, 0, false},
        {"a large fall to near the minimum", true, 0.1, 1e-5, 0.01, false},
        {"a small fall with nothing left to gain", true, 0.09999, 1e-6, 0.001, true},
    };
    StoppingRule rule(4e-3, 25);
    rule.start({1.0, 0.9, 1.0, 0.0});
    for (const Step& s : damped) {
        const bool stop = s.accepted ? rule.accepted({s.cost, s.gain, s.gradient, 0.0}) : rule.refused();
        EXPECT_EQ(stop, s.converged) << s.what;
        EXPECT_EQ(rule.converged(), s.converged) << s.what;
    }
    EXPECT_NE(rule.reason().find("the misfit stopped falling"), std::string::npos) << rule.reason();

    // Near the minimum a refused step ends it; a vanished gradient does
    // whatever the fall.
    StoppingRule refusedThere(4e-3, 25);
    refusedThere.start({1.0, 0.9, 1.0, 0.0});
    EXPECT_FALSE(refusedThere.accepted({0.1, 1e-6, 0.01, 0.0})) << "fell by 90 %";
    EXPECT_TRUE(refusedThere.refused());
    StoppingRule vanished(4e-3, 25);
    vanished.start({1.0, 0.9, 1.0, 0.0});
    EXPECT_TRUE(vanished.accepted({0.5, 0.1, 1e-11, 0.0}));
    EXPECT_NE(vanished.reason().find("gradient vanished"), std::string::npos) << vanished.reason();
    // A step that raised the cost is no accepted step.
    StoppingRule raised(4e-3, 25);
    raised.start({1.0, 1e-9, 1.0, 0.0});
    EXPECT_FALSE(raised.accepted({1.0, 1e-9, 1.0, 0.0}));
    EXPECT_FALSE(raised.refused());
    EXPECT_EQ(raised.acceptedSteps(), 0);
}
