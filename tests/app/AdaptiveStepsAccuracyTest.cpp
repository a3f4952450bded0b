// Steps chosen by their error (schedule.timeSteps "adaptive") through the
// whole program against the analytical solution of the validation cases:
// the high skin behind storage, whose hump the schedule of 50 steps a decade
// leaves 0.7 % low in the derivative, within the targets at no more steps,
// the reported times those of the schedule to the last bit.
#include <gtest/gtest.h>

#include <cstdio>

#include "validation/ValidationCases.h"

using namespace welltest::validation;

namespace {

const Case& highSkinCase() {
    static const std::vector<Case> all = cases();
    for (const Case& c : all)
        if (c.family == "high skin") return c;
    throw std::runtime_error("no high-skin case");
}

}  // namespace

TEST(AdaptiveStepsAccuracy, HighSkinWithStorageWithinTargetsAtNoMoreStepsOnTheScheduledTimes) {
    const Case& c = highSkinCase();
    RunOptions adaptive;
    adaptive.patch = {{"schedule", {{"timeSteps", "adaptive"}}}};
    const Outcome fixed = runCase(c, std::nullopt);
    const Outcome chosen = runCase(c, std::nullopt, adaptive);
    ASSERT_TRUE(fixed.failure.empty()) << fixed.failure;
    ASSERT_TRUE(chosen.failure.empty()) << chosen.failure;
    std::printf("steps: schedule %d, adaptive %d\n", fixed.steps, chosen.steps);
    EXPECT_LE(chosen.steps, fixed.steps);
    // Every reported time is the schedule's own.
    EXPECT_EQ(chosen.times, chosen.plannedTimes);
    EXPECT_EQ(chosen.times, fixed.times);
    for (std::size_t w = 0; w < chosen.windows.size(); ++w) {
        const Errors& e = chosen.windows[w];
        std::printf("from %g h: Δp %.2f %% (schedule %.2f %%), derivative %.2f %% (schedule %.2f %%)\n", kWindows[w],
                    100.0 * e.change, 100.0 * fixed.windows[w].change, 100.0 * e.derivative,
                    100.0 * fixed.windows[w].derivative);
        ASSERT_GT(e.compared, 0);
        EXPECT_LT(e.change, 0.003) << "from " << kWindows[w] << " h";
        EXPECT_LT(e.derivative, 0.01) << "from " << kWindows[w] << " h";
    }
}
