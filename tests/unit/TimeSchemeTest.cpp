// Variable-step BDF2 against backward Euler: the order of each, measured on
// a field with a smooth history, the steps that restart with backward
// Euler, and the default that stays backward Euler.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "fem/FEM2DCompute.h"
#include "fem/StepScheme.h"
#include "support/EngineCase.h"
#include "support/FeatureCases.h"

using namespace welltest;
using namespace welltest::testing;

namespace {

PressureHistory runWith(const EngineCase& c, TimeScheme scheme, const std::vector<double>* initial = nullptr,
                        RunStatistics* statistics = nullptr) {
    FemDriver driver;
    driver.options.timeScheme = scheme;
    ::testing::internal::CaptureStdout();
    PressureHistory h = c.run(nullptr, &driver, initial);
    ::testing::internal::GetCapturedStdout();
    if (statistics) *statistics = driver.statistics;
    return h;
}

void uniformTimes(EngineCase& c, double end, int steps) {
    c.timeTable.clear();
    for (int k = 0; k <= steps; ++k) c.timeTable.push_back(end * k / steps);
}

// Largest |difference| over all nodes at the last time node.
double finalError(const PressureHistory& h, const PressureHistory& reference) {
    double worst = 0.0;
    for (std::size_t k = 1; k < h.back().size(); ++k)
        worst = std::max(worst, std::fabs(h.back()[k] - reference.back()[k]));
    return worst;
}

// Errors at the end of the run for n, 2n and 4n equal steps, against the
// same scheme with 32n steps.
std::vector<double> errorsAsStepsHalve(EngineCase c, TimeScheme scheme, double end, int n,
                                       const std::vector<double>* initial = nullptr) {
    uniformTimes(c, end, 32 * n);
    const PressureHistory reference = runWith(c, scheme, initial);
    std::vector<double> errors;
    for (int steps : {n, 2 * n, 4 * n}) {
        uniformTimes(c, end, steps);
        errors.push_back(finalError(runWith(c, scheme, initial), reference));
    }
    return errors;
}

}  // namespace

// A cosine mode decaying in a closed square (no source): the error ratio
// when the steps halve is 4 for BDF2 and 2 for backward Euler.
TEST(TimeScheme, Bdf2IsSecondOrderAndBackwardEulerFirst) {
    EngineCase c = gridCase(16, 16, 160.0, 160.0);
    c.diffusivity = 50.0;
    c.anisotropyRatio = 2.0;
    std::vector<double> initial(c.nodeCount() + 1, 30.0);
    for (int n = 1; n <= c.nodeCount(); ++n)
        initial[n] = 30.0 + std::cos(std::numbers::pi * c.nodeTable[n].x / 160.0) *
                                std::cos(std::numbers::pi * c.nodeTable[n].y / 160.0);
    const std::vector<double> bdf2 = errorsAsStepsHalve(c, TimeScheme::bdf2, 100.0, 20, &initial);
    const std::vector<double> euler = errorsAsStepsHalve(c, TimeScheme::backwardEuler, 100.0, 20, &initial);
    for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(bdf2[k] / bdf2[k + 1], 4.0, 0.4) << "BDF2, " << (20 << k) << " → " << (40 << k) << " steps";
        EXPECT_NEAR(euler[k] / euler[k + 1], 2.0, 0.2) << "backward Euler, " << (20 << k) << " steps";
    }
    EXPECT_LT(bdf2[2], 0.05 * euler[2]);
}

// The same with every term of the system in play (storage well, wings,
// conductive segment, zones, barrier, constant-pressure and no-flow edges,
// anisotropy) and a build-up after the drawdown: the restart at the rate
// change and the first step are backward Euler, and second order survives.
TEST(TimeScheme, Bdf2StaysSecondOrderWithEveryTermAndARateChange) {
    // Smooth from the start: the rate sets in after an initial period of
    // no flow, and the field starts uniform.
    EngineCase c = everythingOverADrawdownAndBuildUp();
    const std::vector<double> bdf2 = errorsAsStepsHalve(c, TimeScheme::bdf2, 12.0, 12);
    // 4.3 and 5.2 here: still above 4 where the restarts' own errors are
    // not yet negligible (24 → 96 steps give 5.2 and 4.5).
    for (int k = 0; k < 2; ++k) {
        EXPECT_GT(bdf2[k] / bdf2[k + 1], 3.5) << (12 << k) << " → " << (24 << k) << " steps";
        EXPECT_LT(bdf2[k] / bdf2[k + 1], 5.6) << (12 << k) << " → " << (24 << k) << " steps";
    }
}

TEST(TimeScheme, RestartsAndStepRatiosChooseTheScheme) {
    struct Case {
        TimeScheme scheme;
        double dt, previousDt;
        bool restart;
        bool secondOrder;
    };
    const Case cases[] = {
        {TimeScheme::backwardEuler, 1.0, 1.0, false, false},
        {TimeScheme::bdf2, 1.0, 0.0, false, false},           // no step before
        {TimeScheme::bdf2, 1.0, 1.0, true, false},            // rate change, first step, failed step
        {TimeScheme::bdf2, 1.0, 1.0, false, true},
        {TimeScheme::bdf2, 1.8, 1.0, false, true},            // 5 nodes per decade: 1.58
        {TimeScheme::bdf2, 1.9, 1.0, false, false},           // past the stable ratio
        {TimeScheme::bdf2, 1.0, 1e-14, false, false},         // after a node just before a period end
    };
    for (const Case& k : cases) {
        const StepScheme s = chooseStepScheme(k.scheme, k.dt, k.previousDt, k.restart);
        EXPECT_EQ(s.secondOrder, k.secondOrder) << k.dt << " after " << k.previousDt;
        if (!s.secondOrder) {
            EXPECT_EQ(s.effectiveDt, k.dt);
            EXPECT_EQ(s.currentWeight, 1.0);
            EXPECT_EQ(s.previousWeight, 0.0);
        }
    }
    // Equal steps: 3/2 pⁿ⁺¹ − 2 pⁿ + ½ pⁿ⁻¹.
    const StepScheme equal = chooseStepScheme(TimeScheme::bdf2, 0.3, 0.3, false);
    EXPECT_DOUBLE_EQ(equal.alpha0, 1.5);
    EXPECT_DOUBLE_EQ(equal.effectiveDt, 0.2);
    EXPECT_DOUBLE_EQ(equal.currentWeight, 4.0 / 3.0);
    EXPECT_DOUBLE_EQ(equal.previousWeight, 1.0 / 3.0);
}

// On the library's schedule with a build-up, the steps that begin a period
// are backward Euler, the others BDF2; constant-pressure nodes keep their
// value to the last bit under either scheme.
TEST(TimeScheme, Bdf2RestartsAtEveryPeriodAndKeepsConstantPressureExact) {
    const EngineCase c = featureCase("everything").engine;
    RunStatistics statistics;
    const PressureHistory h = runWith(c, TimeScheme::bdf2, nullptr, &statistics);
    // The first step and the first step of the build-up.
    EXPECT_EQ(statistics.secondOrderSteps, statistics.stepCount - 2);
    for (int r : c.boundary.edges[0].nodes)
        for (std::size_t j = 1; j < h.size(); ++j) ASSERT_EQ(h[j][r], c.initialPressure) << "node " << r;
}
