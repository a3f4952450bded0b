/*
 * Checks the time nodes that buildTimeSchedule derives from the wells' periods: 0 first, then
 * times growing by a constant factor, restarted at a rate change and cut at the end of the longest
 * well. Each test describes wells by pairs of duration and rate, and a helper sums the durations
 * into the end time the builder needs. The index of the last node comes back with the times, and 0
 * there means that the schedule was refused.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/Capacities.h"
#include "model/ConsoleMessages.h"
#include "model/TimeSchedule.h"
#include "support/ModelRecords.h"

using namespace welltest;
using welltest::testing::Period;
using welltest::testing::verticalWell;

namespace {

struct Schedule {
    std::vector<double> times;
    // An index, not a count: a schedule of 49 nodes has last = 48.
    int last = 0;
};

// The end time is the largest total duration among the wells, and 0 without wells. Periods of 12 h
// and 88 h give 100 h.
Schedule build(const std::vector<WellRecord>& wells, double perDecade, double firstTime) {
    double longest = 0;
    for (const auto& w : wells) {
        double t = 0;
        for (int p = 0; p < w.periodCount; ++p) t += w.periodDurations[p];
        longest = std::max(longest, t);
    }
    Schedule s;
    s.last = buildTimeSchedule(s.times, static_cast<int>(wells.size()), wells, perDecade, firstTime, longest);
    return s;
}

WellRecord wellWith(std::initializer_list<Period> periods) { return verticalWell(0, 0, 0.1, periods); }

}  // namespace

TEST(TimeSchedule, TenPerDecadeFromAThousandthOfAnHour) {
    const Schedule s = build({wellWith({{50, 100}})}, 10, 0.001);
    ASSERT_EQ(s.last, 48) << "49 nodes";
    EXPECT_EQ(s.times[0], 0.0);
    EXPECT_EQ(s.times[1], 0.001);
    for (int i = 1; i < 48; ++i)
        EXPECT_NEAR(s.times[i], std::pow(10.0, -3 + (i - 1) / 10.0), 1e-12 * std::pow(10.0, (i - 1) / 10.0)) << i;
    // Node 48 would lie at 10^1.7 ≈ 50.12 h, past the end, so it is set to 50 h exactly.
    EXPECT_EQ(s.times[48], 50.0) << "the node that passes the end becomes the end";
}

TEST(TimeSchedule, EveryRateChangeRestartsTheGrowth) {
    const Schedule s = build({wellWith({{12, 100}, {88, 0}})}, 10, 0.01);
    int at12 = -1;
    for (int i = 0; i <= s.last; ++i) if (s.times[i] == 12.0) at12 = i;
    ASSERT_GT(at12, 0) << "the period end is a node";
    // The next node of the growth would be 10^1.1 ≈ 12.59 h, so the period end takes its place
    // right after 10 h.
    EXPECT_NEAR(s.times[at12 - 1], 10.0, 1e-9);
    // After the change the steps are those of a fresh schedule without its first 0.01 h: 10^−1.9 −
    // 0.01 ≈ 0.0026 h.
    EXPECT_NEAR(s.times[at12 + 1] - 12.0, std::pow(10.0, -2 + 0.1) - 0.01, 1e-12);
    for (int m = 1; at12 + m < s.last; ++m)
        EXPECT_NEAR(s.times[at12 + m], 12.0 + std::pow(10.0, -2 + m / 10.0) - 0.01, 1e-9) << m;
    EXPECT_EQ(s.times[s.last], 100.0);
    for (int i = 1; i <= s.last; ++i) EXPECT_LT(s.times[i - 1], s.times[i]);
}

TEST(TimeSchedule, EdgeCases) {
    // Two wells ending together give the same schedule as one of them.
    const Schedule one = build({wellWith({{5, 1}, {5, 0}})}, 10, 0.01);
    // The second well adds no new period end, since its 10 h equal the first well's 5 h + 5 h.
    const Schedule two = build({wellWith({{5, 1}, {5, 0}}), wellWith({{10, 2}})}, 10, 0.01);
    EXPECT_EQ(one.last, two.last);

    // No duration at all: [0, 0].
    Schedule none = build({}, 10, 0.001);
    EXPECT_EQ(none.last, 1);
    EXPECT_EQ(none.times[1], 0.0);

    // The end equal to the first node: [0, f].
    Schedule atFirst = build({wellWith({{0.01, 1}})}, 10, 0.01);
    EXPECT_EQ(atFirst.last, 1);
    EXPECT_EQ(atFirst.times[1], 0.01);

    // firstTime 0.005 gives node 1 at 0.01, so a period end at 0.005 is no node;
    // firstTime 50 gives node 1 at 10.
    Schedule early = build({wellWith({{0.005, 1}, {1, 0}})}, 10, 0.005);
    EXPECT_EQ(early.times[1], 0.01);
    for (int i = 0; i <= early.last; ++i) EXPECT_NE(early.times[i], 0.005);
    EXPECT_EQ(build({wellWith({{100, 1}})}, 10, 50).times[1], 10.0);
}

TEST(TimeSchedule, OverAThousandNodesIsRefusedWithTheMessage) {
    ::testing::internal::CaptureStdout();
    // Eleven decades from 1e-5 h to 1e6 h at 150 nodes each need about 1650 nodes.
    const Schedule s = build({wellWith({{1000000, 1}})}, 150, 0.00001);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(s.last, 0);
    EXPECT_EQ(out, std::string(kTooManyTimeNodesMessage) + "\n");
    // GBK bytes of the message, checked against iconv.
    EXPECT_EQ(out.substr(0, 4), "\xcb\xf9\xd0\xe8");

    // Node i lies at 10^(−3 + (i − 1)/10): an end between nodes 998 and 999
    // needs exactly 1000 nodes, which fit; one beyond node 999 does not.
    ::testing::internal::CaptureStdout();
    const Schedule fits = build({wellWith({{std::pow(10.0, 96.75), 1}})}, 10, 0.001);
    const Schedule over = build({wellWith({{std::pow(10.0, 96.85), 1}})}, 10, 0.001);
    const std::string boundaryOut = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(fits.last, 999);
    EXPECT_EQ(over.last, 0);
    EXPECT_EQ(boundaryOut, std::string(kTooManyTimeNodesMessage) + "\n") << "one message, for the refused one";
}
