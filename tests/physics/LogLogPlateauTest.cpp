// The log-log derivative of a simulated vertical-well test shows the
// radial-flow plateau ½ · 1.866 q μ B / (k h), in the drawdown against ln t
// and in the build-up after it against the superposition time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <welltest/welltest.h>

#include "meshing/NetgenMesh.h"
#include "support/ModelRecords.h"
#include "support/TestGeometries.h"

using namespace welltest;

namespace {

constexpr double kRate = 50.0;        // m³/d, then shut in
constexpr double kFlowTime = 100.0;   // h of each period
constexpr double kPlateauTolerance = 0.02;
constexpr int kCircleSegments = 64;

struct Deviation {
    double worst = 0.0;     // largest |z / plateau − 1| over the window
    double atTime = 0.0;    // elapsed time where it occurs (h)
    int records = 0;        // records inside the window
    int skipped = 0;        // of those, records after a vanishing step
};

// Records whose elapsed time lies in [from, to], except those that follow
// their predecessor by a step in X below 1 % of the schedule's logarithmic
// step: the schedule may put a node a rounding error before a period end
// and then the end itself, and a difference quotient across such a step
// measures rounding and the implicit scheme's lag, not the reservoir.
Deviation deviationFromPlateau(const std::vector<DataPoint>& points, double plateau, double from,
                               double to, double smallestStep) {
    Deviation d;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const DataPoint& p = points[k];
        if (p.x < from || p.x > to) continue;
        ++d.records;
        if (k > 0 && p.extra.at(1) - points[k - 1].extra.at(1) < smallestStep) {
            ++d.skipped;
            continue;
        }
        const double e = std::fabs(p.z / plateau - 1.0);
        if (e > d.worst) d.worst = e, d.atTime = p.x;
    }
    return d;
}

class LogLogPlateau : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testgeometry::CircleWithWellLayout layout;
        layout.outerRadius = 1000.0;  // the boundary is felt after about 1800 h
        layout.wellRadius = 0.1;
        // With 32 edges around the circles and 10 nodes per decade the
        // build-up derivative comes out about 2.3 % low near Δt = 30 h; 64
        // edges and 20 nodes per decade bring that to about 1.3 %.
        layout.refinement.circleSegments = kCircleSegments;
        geometry_ = testgeometry::circleWithWell(layout);
        welltest::testing::SolverCase& c = case_;
        WellRecord well = welltest::testing::verticalWell(0, 0, layout.wellRadius,
                                                          {{kFlowTime, kRate}, {kFlowTime, 0.0}});
        testgeometry::describeWell(geometry_, well);
        c.wells.push_back(well);
        testgeometry::describeBoundary(geometry_.outer, c.boundary);
        c.boundary.condition = 1;  // no flow
        c.stepsPerDecade = 20;
        c.firstTime = 0.001;

        meshing::NetgenMesh mesh = meshing::meshGeometryText(geometry_.text, geometry_.options);
        nodeCount_ = mesh.nodeCount();
        singlePhaseSolverNgmesh(c.stepsPerDecade, 0, c.firstTime, &c.reservoir, mesh.get(), &c.wells,
                                &c.zones, &c.barriers, &c.segments, &c.boundary, &c.timeSlices,
                                &c.progressStep, &c.timeNodeCount);
    }

    // ½ · 1.866 q μ B / (k h), less the share of the rate that the inscribed
    // polygon of the well circle's mesh edges does not deliver.
    static double plateau() {
        const ReservoirParams& r = case_.reservoir;
        return 0.5 * 1.866 * kRate * r.viscosity * r.volumeFactor / (r.permeability * r.thickness) *
               testgeometry::inscribedPerimeterRatio(kCircleSegments);
    }

    static double smallestStep() { return 0.01 * std::log(10.0) / case_.stepsPerDecade; }

    static std::vector<DataPoint> analyse(int period, bool& ok) {
        const WellRecord& w = case_.wells[0];
        std::vector<DataPoint> points;
        ok = logLogPre(&w.history, &period, w.periodDurations.data(), w.periodRates.data(),
                       w.periodCount, &points);
        return points;
    }

    static inline testgeometry::CircleWithWell geometry_;
    static inline welltest::testing::SolverCase case_;
    static inline int nodeCount_ = 0;
};

TEST_F(LogLogPlateau, DrawdownDerivativeReachesTheRadialPlateau) {
    const std::vector<DataPoint>& history = case_.wells[0].history;
    ASSERT_GT(history.size(), 50u) << "no simulated history";
    bool ok = false;
    const std::vector<DataPoint> points = analyse(1, ok);
    ASSERT_TRUE(ok);
    // Every history point after time 0 up to the end of the drawdown.
    const auto inDrawdown = std::count_if(history.begin() + 1, history.end(),
                                          [](const DataPoint& p) { return p.x <= kFlowTime; });
    EXPECT_EQ(static_cast<long>(points.size()), inDrawdown);
    EXPECT_EQ(points.back().x, kFlowTime);

    const Deviation d = deviationFromPlateau(points, plateau(), 0.1, kFlowTime, smallestStep());
    std::printf("drawdown: %d nodes, plateau %.6f MPa, %d records in [0.1, 100] h (%d skipped), "
                "worst %.3f %% at %.4g h\n",
                nodeCount_, plateau(), d.records, d.skipped, 100 * d.worst, d.atTime);
    EXPECT_GE(d.records, 50);
    EXPECT_LE(d.skipped, 1) << "more than the period-end node pair";
    EXPECT_LT(d.worst, kPlateauTolerance) << "at " << d.atTime << " h";
}

TEST_F(LogLogPlateau, BuildUpDerivativeShowsThePlateauThroughSuperpositionTime) {
    const std::vector<DataPoint>& history = case_.wells[0].history;
    ASSERT_GT(history.size(), 50u) << "no simulated history";
    bool ok = false;
    const std::vector<DataPoint> points = analyse(2, ok);
    ASSERT_TRUE(ok);

    // The schedule placed a node exactly at the shut-in: it is the reference,
    // not a record.
    const auto shutIn = std::find_if(history.begin(), history.end(),
                                     [](const DataPoint& p) { return p.x == kFlowTime; });
    ASSERT_NE(shutIn, history.end());
    const DataPoint& first = *(shutIn + 1);
    EXPECT_EQ(points.front().x, first.x - kFlowTime);
    EXPECT_EQ(points.front().y, std::fabs(first.y - shutIn->y));
    // X is the logarithm of Agarwal's equivalent time.
    for (const DataPoint& p : points)
        EXPECT_NEAR(p.extra.at(1), std::log(kFlowTime * p.x / (kFlowTime + p.x)), 1e-12);

    const Deviation d = deviationFromPlateau(points, plateau(), 0.1, kFlowTime, smallestStep());
    std::printf("build-up: plateau %.6f MPa, %d records in [0.1, 100] h (%d skipped), "
                "worst %.3f %% at %.4g h\n",
                plateau(), d.records, d.skipped, 100 * d.worst, d.atTime);
    EXPECT_GE(d.records, 50);
    EXPECT_LE(d.skipped, 1) << "more than the period-end node pair";
    EXPECT_LT(d.worst, kPlateauTolerance) << "at " << d.atTime << " h";
}

}  // namespace
