// The derivative the program reports: no bias worth the name on the slopes
// of well tests, a value at the first and last records, near-duplicate
// nodes merged, and signed changes for a pressure that goes on falling.
#include <gtest/gtest.h>

#include <cmath>

#include "output/LogLogDerivative.h"

using namespace welltest::app;
using welltest::DataPoint;

namespace {

DataPoint record(double dt, double p, double x) {
    DataPoint d;
    d.x = dt;
    d.y = 0.0;
    d.extra = {p, x};
    return d;
}

// History and logLogPre-like records of a first period from a pressure law.
struct Period {
    std::vector<DataPoint> history, records;
};

Period firstPeriod(const std::function<double(double)>& drawdown, int perDecade, double t0, double t1) {
    Period out;
    DataPoint h0;
    h0.x = 0.0;
    h0.y = 30.0;
    out.history.push_back(h0);
    for (double t = t0; t <= t1 * (1 + 1e-12); t *= std::pow(10.0, 1.0 / perDecade)) {
        DataPoint h;
        h.x = t;
        h.y = 30.0 - drawdown(t);
        out.history.push_back(h);
        out.records.push_back(record(t, h.y, std::log(t)));
    }
    return out;
}

TEST(ReportedDerivative, IsUnbiasedOnTheSlopesOfWellTestsAtEveryRecord) {
    const std::vector<FlowPeriod> periods{{100.0, 50.0}};
    struct Slope {
        double n;  // Δp = t^n: unit slope 1, half slope 0.5, radial flow handled below
    };
    for (double n : {1.0, 0.5, 0.25}) {
        const Period p = firstPeriod([n](double t) { return std::pow(t, n); }, 20, 0.01, 100.0);
        const auto out = reportedLogLog(p.records, p.history, periods, 1, 0.0);
        ASSERT_EQ(out.size(), p.records.size());
        for (const DataPoint& d : out) EXPECT_NEAR(d.z / (n * std::pow(d.x, n)), 1.0, 5e-4) << "slope " << n << " at " << d.x;
    }
    // Radial flow: a constant derivative, exactly, first and last included.
    const Period radial = firstPeriod([](double t) { return 0.7 * std::log(t) + 3.0; }, 20, 0.01, 100.0);
    for (const DataPoint& d : reportedLogLog(radial.records, radial.history, periods, 1, 0.0)) EXPECT_NEAR(d.z, 0.7, 1e-9);
}

TEST(ReportedDerivative, MergesNearDuplicateNodesAndStartsWhereAsked) {
    const std::vector<FlowPeriod> periods{{100.0, 50.0}};
    Period p = firstPeriod([](double t) { return t; }, 10, 0.001, 100.0);
    // A node a rounding error before the end, as the schedule can leave one.
    const double end = p.records.back().x;
    p.records.insert(p.records.end() - 1, record(end * (1 - 2e-15), 30.0 - end, std::log(end * (1 - 2e-15))));
    const auto out = reportedLogLog(p.records, p.history, periods, 1, 0.01);
    ASSERT_GE(out.size(), 2u);
    EXPECT_NEAR(out.front().x, 0.01, 1e-12);
    EXPECT_EQ(out.back().x, end);
    EXPECT_LT(out[out.size() - 2].x, end * (1 - 1e-9));
    EXPECT_NEAR(out.back().z / end, 1.0, 5e-4);
}

TEST(ReportedDerivative, ChangeIsSignedAgainstTheRateStep) {
    // A build-up (rate 50 then 0) at an observation well whose pressure goes
    // on falling after the shut-in before it recovers.
    const std::vector<FlowPeriod> periods{{10.0, 50.0}, {10.0, 0.0}};
    std::vector<DataPoint> history;
    std::vector<DataPoint> records;
    auto add = [&](double t, double p) {
        DataPoint h;
        h.x = t;
        h.y = p;
        history.push_back(h);
    };
    add(0.0, 30.0);
    add(10.0, 29.0);
    for (double dt : {0.5, 1.0, 2.0, 4.0, 8.0, 10.0}) {
        const double p = 29.0 - 0.2 * std::exp(-dt / 2.0) * dt + 0.01 * dt;  // falls, then rises
        add(10.0 + dt, p);
        records.push_back(record(dt, p, std::log(10.0 * dt / (10.0 + dt))));
    }
    const auto out = reportedLogLog(records, history, periods, 2, 0.0);
    ASSERT_EQ(out.size(), records.size());
    EXPECT_LT(out.front().y, 0.0);  // below the shut-in pressure: a negative change
    EXPECT_NEAR(out.front().y, out.front().extra[0] - 29.0, 1e-12);
    EXPECT_GT(out.back().y, 0.0);
}

}  // namespace
