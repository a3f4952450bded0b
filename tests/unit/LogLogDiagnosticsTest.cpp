/*
 * Checks logLogPre, which turns one flow period of a pressure history into records appended to the
 * caller's list, and superpositionTime. A record holds the time since the period's start in x, the
 * pressure change from a reference point in y, the derivative with respect to X in z, and the
 * pressure and X in extra. The run helper captures standard output along with the result, so
 * refusals can be checked by message and by what they leave in the list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <welltest/welltest.h>

#include "diagnostics/SuperpositionTime.h"

using welltest::DataPoint;

namespace {

// Kept as byte escapes so that the comparison is byte for byte, whatever encoding the source file
// is read in.
const std::string kBadPeriodNumber = "\xc1\xf7\xb6\xaf\xb6\xce\xb1\xe0\xba\xc5\xb4\xed\xce\xf3\n";
std::string equalRatesLine(int period) {
    return "welltest: flow period " + std::to_string(period) +
           " has the rate of the period before it, so it has no superposition time\n";
}

DataPoint sample(double t, double p) {
    DataPoint d;
    d.x = t;
    d.y = p;
    return d;
}

std::vector<DataPoint> history(const std::vector<double>& t, const std::vector<double>& p) {
    std::vector<DataPoint> h;
    for (std::size_t i = 0; i < t.size(); ++i) h.push_back(sample(t[i], p[i]));
    return h;
}

struct Outcome {
    bool ok = false;
    std::string out;  // what went to standard output
    std::vector<DataPoint> points;
};

// The number of periods is taken from durations, so rates must be at least as long. Whatever is
// passed as points is already in the list when logLogPre starts.
Outcome run(const std::vector<DataPoint>& h, int period, const std::vector<double>& durations,
        const std::vector<double>& rates, std::vector<DataPoint> points = {}) {
    Outcome r;
    r.points = std::move(points);
    testing::internal::CaptureStdout();
    r.ok = logLogPre(&h, &period, durations.data(), rates.data(),
                     static_cast<int>(durations.size()), &r.points);
    r.out = testing::internal::GetCapturedStdout();
    return r;
}

// The shut-in after 10 h at 100 m³/d.
const std::vector<double> kTimes = {0, 2, 5, 10, 11, 12, 15, 20};
// The value 26 at 10 h ends the first period and is the reference for the second, which leaves the
// last four points as the records of the shut-in.
const std::vector<double> kPressures = {30, 28, 27, 26, 27.5, 28, 28.6, 29};
const std::vector<double> kDurations = {10, 10};
const std::vector<double> kRates = {100, 0};

// Exact comparison on purpose: the records must be identical, not merely close.
void expectSame(const DataPoint& a, const DataPoint& b, const std::string& what) {
    EXPECT_EQ(a.x, b.x) << what;
    EXPECT_EQ(a.y, b.y) << what;
    EXPECT_EQ(a.z, b.z) << what;
    EXPECT_EQ(a.extra, b.extra) << what;
}

}  // namespace

TEST(LogLogPre, WorkedShutIn) {
    const Outcome r = run(history(kTimes, kPressures), 2, kDurations, kRates);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(r.points.size(), 4u);
    const double dt[] = {1, 2, 5, 10};
    const double dp[] = {1.5, 2, 2.6, 3};
    const double p[] = {27.5, 28, 28.6, 29};
    // X is ln(10·dt / (10 + dt)) for a shut-in after 10 h: dt = 2 gives 20/12 = 5/3 and dt = 5
    // gives 50/15 = 10/3.
    const double X[] = {std::log(10.0 / 11), std::log(5.0 / 3), std::log(10.0 / 3), std::log(5.0)};
    // The first record takes its own pressure change as derivative. The second uses its two
    // neighbours, (2.6 − 1.5) over ln(10/3) − ln(10/11) = ln(11/3). The third uses the step from
    // the record before it, (2.6 − 2) / ln 2.
    const double z[] = {1.5, 1.1 / std::log(11.0 / 3), 0.6 / std::log(2.0),
                        0.4 / std::log(1.5)};  // the last one: backward difference
    for (int k = 0; k < 4; ++k) {
        const DataPoint& d = r.points[k];
        EXPECT_DOUBLE_EQ(d.x, dt[k]) << k;
        EXPECT_DOUBLE_EQ(d.y, dp[k]) << k;
        ASSERT_EQ(d.extra.size(), 2u) << k;
        // The pressure is copied from the history unchanged, so it can be compared exactly.
        EXPECT_EQ(d.extra[0], p[k]) << k;
        EXPECT_DOUBLE_EQ(d.extra[1], X[k]) << k;
        // Δp = 28.6 − 26 carries the rounding of its operands.
        EXPECT_NEAR(d.z, z[k], 1e-14 * std::fabs(z[k])) << k;
    }
}

TEST(LogLogPre, PeriodNumberOutOfRange) {
    struct Case { int period, count; };
    // Valid numbers run from 1 to count. The rows try zero, a negative number, one past the end of
    // a short and of a long schedule, and period 1 of an empty schedule.
    const Case cases[] = {{0, 2}, {-1, 2}, {3, 2}, {1, 0}, {200, 199}};
    const std::vector<DataPoint> h = history(kTimes, kPressures);
    for (const Case& c : cases) {
        const std::vector<double> durations(c.count, 10.0), rates(c.count, 100.0);
        const Outcome r = run(h, c.period, durations, rates);
        EXPECT_FALSE(r.ok) << c.period << " of " << c.count;
        EXPECT_EQ(r.out, kBadPeriodNumber) << c.period << " of " << c.count;
        EXPECT_TRUE(r.points.empty()) << c.period << " of " << c.count;
    }
}

// Which history points make up the period, and which one is the reference.
TEST(LogLogPre, PeriodBounds) {
    struct Case {
        const char* what;
        std::vector<double> times, durations, rates;
        int period;
        std::vector<int> inside;  // indices of the history points in the period
        int reference;
    };
    // In doubles 0.1 + 0.2 is slightly more than 0.3. The history point at 0.3 therefore still
    // lies before period 3, and the point at ts is its reference. A bound computed in another way
    // could shift both by one.
    const double ts = 0.1 + 0.2;  // the schedule's breakpoint, 0.30000000000000004
    const Case cases[] = {
        {"first period: point 0 is the reference, its end point is in, the next is out",
         kTimes, kDurations, kRates, 1, {1, 2, 3}, 0},
        {"second period: the point at its start is the reference, not a record",
         kTimes, kDurations, kRates, 2, {4, 5, 6, 7}, 3},
        {"bounds are the running sums: 0.3 and the breakpoint 0.1 + 0.2 are before period 3",
         {0, 0.1, 0.2, 0.3, ts, 0.4, ts + 0.3, 0.7}, {0.1, 0.2, 0.3}, {10, 20, 5}, 3, {5, 6}, 4},
        {"points past the last period are out", {0, 1, 2, 3, 4}, {2}, {50}, 1, {1, 2}, 0},
    };
    for (const Case& c : cases) {
        std::vector<double> p;
        // The pressure drop grows with j, so choosing the wrong reference or the wrong point
        // changes the result. The values are multiples of 0.5 and exact in a double, which permits
        // the exact comparison below.
        for (std::size_t j = 0; j < c.times.size(); ++j) p.push_back(40.0 - 0.5 * j * j);
        const Outcome r = run(history(c.times, p), c.period, c.durations, c.rates);
        // Success needs at least two records in the period.
        EXPECT_EQ(r.ok, c.inside.size() >= 2) << c.what;
        ASSERT_EQ(r.points.size(), c.inside.size()) << c.what;
        double start = 0.0;
        // Summed in schedule order, so that the start carries the same rounding as the expected
        // bounds and x can be compared exactly.
        for (int i = 0; i + 1 < c.period; ++i) start += c.durations[i];
        for (std::size_t k = 0; k < c.inside.size(); ++k) {
            const int j = c.inside[k];
            EXPECT_EQ(r.points[k].x, c.times[j] - start) << c.what << ", record " << k;
            EXPECT_EQ(r.points[k].y, std::fabs(p[j] - p[c.reference])) << c.what << ", record " << k;
            EXPECT_EQ(r.points[k].extra.at(0), p[j]) << c.what << ", record " << k;
        }
    }
}

// The derivative rules on short periods: ln t for the first period, the
// backward difference for the last two records, 0 for a zero step in X.
TEST(LogLogPre, DerivativeOfShortPeriods) {
    struct Case {
        const char* what;
        std::vector<double> times, pressures;
        int period;
        std::vector<double> X, z;
    };
    const double l2 = std::log(2.0), l5 = std::log(5.0), l10 = std::log(10.0);
    // This is the superposition time for rates 100 then 0: the single weight is (100 − 0) / (0 −
    // 100) = −1, so ln dt − ln((10 + dt) / 10) becomes one logarithm.
    const auto agarwal = [](double dt) { return std::log(10 * dt / (10 + dt)); };
    const double a1 = agarwal(1), a2 = agarwal(2), a4 = agarwal(4);
    // In the last row three records share 11 h. The second and third have a zero step in X and get
    // 0 instead of a division by zero; the fourth gets (3 − 2) / (a4 − a1).
    const Case cases[] = {
        {"three points of the first period, X = ln t", kTimes, kPressures, 1,
         {l2, l5, l10}, {2, 1 / (l5 - l2), 1 / (l10 - l5)}},
        {"two points", {0, 10, 11, 12}, {30, 26, 27, 27.5}, 2, {a1, a2}, {1, 0.5 / (a2 - a1)}},
        {"repeated times: zero steps in X give 0", {0, 10, 11, 11, 11, 14}, {30, 26, 27, 27.5, 28, 29},
         2, {a1, a1, a1, a4}, {1, 0, 0, 1 / (a4 - a1)}},
    };
    for (const Case& c : cases) {
        const Outcome r = run(history(c.times, c.pressures), c.period, kDurations, kRates);
        EXPECT_TRUE(r.ok) << c.what;
        ASSERT_EQ(r.points.size(), c.X.size()) << c.what;
        for (std::size_t k = 0; k < c.X.size(); ++k) {
            ASSERT_EQ(r.points[k].extra.size(), 2u) << c.what << ", record " << k;
            EXPECT_NEAR(r.points[k].extra[1], c.X[k], 1e-14) << c.what << ", record " << k;
            EXPECT_NEAR(r.points[k].z, c.z[k], 1e-12) << c.what << ", record " << k;
        }
    }
}

TEST(LogLogPre, FewerThanTwoPoints) {
    const std::vector<DataPoint> empty;
    const Outcome none = run(empty, 1, kDurations, kRates);
    EXPECT_FALSE(none.ok);
    EXPECT_TRUE(none.points.empty());

    // Period 2 covers 10 h to 20 h, and both history points lie outside it.
    const Outcome outside = run(history({0, 30}, {30, 29}), 2, kDurations, kRates);
    EXPECT_FALSE(outside.ok);
    EXPECT_TRUE(outside.points.empty());

    const Outcome one = run(history({0, 10, 12, 30}, {30, 26, 28, 29}), 2, kDurations, kRates);
    // A false return does not mean an empty list: the single record stays, with no message
    // printed. Callers must look at the return value.
    EXPECT_FALSE(one.ok);
    EXPECT_EQ(one.out, "");
    ASSERT_EQ(one.points.size(), 1u);
    EXPECT_EQ(one.points[0].x, 2);
    EXPECT_EQ(one.points[0].y, 2);
    // Only the pressure is in extra. X is added only when there are enough records for a
    // derivative.
    EXPECT_EQ(one.points[0].extra, std::vector<double>{28});
}

TEST(LogLogPre, EqualNeighbouringRatesAreRefused) {
    struct Case { std::vector<double> rates; int period; bool refused; };
    // The weights are divided by the change of rate into the chosen period. For 100, 50, 50 that
    // is 50 − 50 = 0 in period 3 but 50 − 100 in period 2, so only period 3 is refused.
    const Case cases[] = {
        {{100, 50, 50}, 3, true},
        {{0, 0, 100}, 2, true},
        {{100, 50, 50}, 2, false},
        {{0, 0, 100}, 1, false},  // the first period has no weights at all
    };
    const std::vector<DataPoint> h =
        history({0, 5, 10, 15, 20, 25, 30}, {30, 29, 28.5, 28.2, 28, 27.9, 27.8});
    for (const Case& c : cases) {
        const Outcome r = run(h, c.period, {10, 10, 10}, c.rates);
        const std::string what = "period " + std::to_string(c.period);
        EXPECT_EQ(r.ok, !c.refused) << what;
        EXPECT_EQ(r.out, c.refused ? equalRatesLine(c.period) : "") << what;
        EXPECT_EQ(r.points.empty(), c.refused) << what;
        // A zero divisor that slipped through would show up here as infinity or NaN.
        for (const DataPoint& d : r.points) EXPECT_TRUE(std::isfinite(d.z)) << what;
    }
}

TEST(LogLogPre, AppendsAfterRecordsAlreadyInTheList) {
    const std::vector<DataPoint> h = history(kTimes, kPressures);
    const Outcome fresh = run(h, 2, kDurations, kRates);
    // The earlier records carry values in z and extra so that a derivative pass starting at the
    // front of the list, not at the first new record, would be noticed.
    std::vector<DataPoint> earlier = {sample(1, 2), sample(3, 4), sample(5, 6)};
    earlier[1].z = 7;
    earlier[2].extra = {8, 9};
    const Outcome r = run(h, 2, kDurations, kRates, earlier);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.points.size(), earlier.size() + fresh.points.size());
    for (std::size_t k = 0; k < earlier.size(); ++k)
        expectSame(r.points[k], earlier[k], "earlier record " + std::to_string(k));
    // Matching a run into an empty list also shows that the differences use neighbours among the
    // new records only, not the last earlier one.
    for (std::size_t k = 0; k < fresh.points.size(); ++k)
        expectSame(r.points[earlier.size() + k], fresh.points[k], "new record " + std::to_string(k));
}

TEST(SuperpositionTime, ThreeRates) {
    const std::vector<double> durations = {5, 10, 20}, rates = {100, 40, 0};
    const welltest::FlowPeriodTable table = welltest::makeFlowPeriodTable(durations, rates);
    // Weights (100 − 0)/(0 − 40) and (40 − 100)/(0 − 40) on ln(t/15) and ln((t − 5)/10).
    const double t = 20;
    // t counts from the start of the schedule. Period 3 begins at 5 + 10 = 15 h, so t = 20 is 5 h
    // into it and gives the ln 5 term.
    EXPECT_NEAR(welltest::superpositionTime(table, 3, t),
                std::log(5.0) - 2.5 * std::log(20.0 / 15) + 1.5 * std::log(15.0 / 10), 1e-14);
    EXPECT_EQ(welltest::superpositionTime(table, 1, 2.5), std::log(2.5));
}
