// Vertically fractured wells against the infinite-conductivity fracture
// (half-length x_f = 50 m, dimensionless conductivity 500, in a circle of
// 2000 m that stays out of reach until well after 1000 h).
//
// The reference is the uniform-flux fracture seen at x_D = 0.732. That is
// exact early (half slope, √(π t_D)) and late (radial flow), but between
// t_Dxf ≈ 0.003 and 0.2 it departs from the true infinite-conductivity
// fracture by up to 4 % in pressure and 6 % in derivative, so only the two
// regimes are compared. (Against an integral-equation solution of the
// uniform-pressure fracture the simulated well stays within about 1 % there
// as well.)
#include <gtest/gtest.h>

#include <cmath>

#include "SimulatedWellTest.h"
#include "support/AnalyticalSolutions.h"
#include "support/TestGeometries.h"

using namespace welltest;
using namespace welltest::physics;
using namespace welltest::testgeometry;
namespace analytic = welltest::analytic;

namespace {

constexpr double kRate = 10.0;        // m³/d
constexpr double kHalfLength = 50.0;  // x_f, m
constexpr double kConductivity = 500.0;  // C_fD = k_f w / (k x_f)
constexpr double kStorativity = 1e-5;    // fracture storage, negligible

// Mesh and schedule. 40 mesh edges along each wing or half fracture
// (1.25 m); the mesh further out is graded by rings of 48 edges.
struct FractureFixture {
    double outerRadius = 2000.0;
    int lineSegments = 40;
    int circleSegments = 48;
    int stepsPerDecade = 30;
    double firstTime = 0.0001;  // h
    double duration = 1000.0;   // h
};
constexpr FractureFixture kFracture{};

// Half slope: from 40 first steps on (the start-up of backward Euler has
// died away) to t_Dxf = 0.001; radial flow from t_Dxf = 3 (42 h), where
// the reference has settled; the plateau over the last decade and a third
// (t_Dxf ≥ 28), where it is within 0.2 % of 0.5.
constexpr double kLinearFrom = 0.004, kLinearTo = 0.015;  // h
constexpr double kRadialFrom = 42.0;                      // h
constexpr double kPlateauFrom = 400.0;                    // h

void compareWithInfiniteConductivity(const ReservoirParams& res, const WellResponse& r, double plateauTolerance) {
    auto drawdown = [&](double t) { return analytic::fracturedWellDrawdown(res, kHalfLength, kRate, t); };
    auto derivative = [&](double t) { return analytic::fracturedWellDrawdownDerivative(res, kHalfLength, kRate, t); };
    compareOver(r.time, r.drawdown, drawdown, kLinearFrom, kLinearTo, 0.03, "half slope: drawdown");
    std::vector<double> slope(r.time.size(), std::nan(""));
    for (std::size_t k = 0; k < r.time.size(); ++k) slope[k] = r.derivative[k] / r.drawdown[k];
    compareOver(r.time, slope, [](double) { return 0.5; }, kLinearFrom, kLinearTo, 0.03,
                "half slope: derivative / drawdown");
    compareOver(r.time, r.drawdown, drawdown, kRadialFrom, kFracture.duration, 0.03, "radial flow: drawdown");
    compareOver(r.time, r.derivative, derivative, kRadialFrom, kFracture.duration, 0.03, "radial flow: derivative");
    const double plateau = 0.5 * analytic::pressureScale(res, kRate);
    compareOver(r.time, r.derivative, [&](double) { return plateau; }, kPlateauFrom, kFracture.duration,
                plateauTolerance, "radial plateau 0.5 · 1.866 q μ B / (k h)");
}

}  // namespace

// Type 1: two wings from the well circle (r_w = 0.1 m) to x_f, through the
// two production nodes where they meet the circle.
TEST(FracturedWell, TwoWingsFollowTheInfiniteConductivityFracture) {
    FracturedWellLayout layout;
    layout.outerRadius = kFracture.outerRadius;
    layout.halfLength = kHalfLength;
    layout.wingSegments = kFracture.lineSegments;
    layout.refinement.circleSegments = kFracture.circleSegments;
    const CircleWithFracturedWell geometry = circleWithFracturedWell(layout);
    const meshing::NetgenMesh mesh = meshing::meshGeometryText(geometry.text, geometry.options);

    welltest::testing::SolverCase c;
    c.stepsPerDecade = kFracture.stepsPerDecade;
    c.firstTime = kFracture.firstTime;
    WellRecord well = welltest::testing::verticalWell(0, 0, 0.1, {{kFracture.duration, kRate}});
    describeWell(geometry, well);
    for (SegmentFeature& wing : well.wings) {
        wing.conductivity = kConductivity * c.reservoir.permeability * kHalfLength;
        wing.storativity = kStorativity;
    }
    c.wells = {well};
    describeBoundary(geometry.outer, c.boundary);
    c.boundary.condition = 1;
    const WellResponse r = simulate(c, mesh);
    EXPECT_EQ(c.wells[0].nodes.size(), 2u);
    compareWithInfiniteConductivity(c.reservoir, r, 0.03);
}

// Type 2: the same fracture given as two half-fractures that meet on the
// wellbore path, with no wellbore hole. The production node where they meet
// takes the well terms once from each: the well reaches the same radial
// plateau, within 2 %.
TEST(FracturedWell, HalfFracturesMeetingAtTheWellboreReachTheSamePlateau) {
    MultiFracturedWellLayout layout;
    layout.outerRadius = kFracture.outerRadius;
    layout.wellboreLength = 4.0;
    layout.fractureOffsets = {layout.wellboreLength / 2};
    layout.fractureHalfLength = kHalfLength;
    layout.fractureSegments = kFracture.lineSegments;
    layout.refinement.circleSegments = kFracture.circleSegments;
    const CircleWithMultiFracturedWell geometry = circleWithMultiFracturedWell(layout);
    const meshing::NetgenMesh mesh = meshing::meshGeometryText(geometry.text, geometry.options);

    welltest::testing::SolverCase c;
    c.stepsPerDecade = kFracture.stepsPerDecade;
    c.firstTime = kFracture.firstTime;
    WellRecord well = welltest::testing::verticalWell(0, 0, 0.1, {{kFracture.duration, kRate}});
    describeWell(geometry, well);
    const SegmentFeature whole = well.fractures.at(0);
    well.fractures.clear();
    for (const DataPoint& tip : {whole.end, whole.start}) {
        SegmentFeature half;
        half.start = welltest::testing::point(geometry.crossings[0].x, geometry.crossings[0].y);
        half.end = tip;
        half.length = kHalfLength;
        half.conductivity = kConductivity * c.reservoir.permeability * kHalfLength;
        half.storativity = kStorativity;
        well.fractures.push_back(half);
    }
    c.wells = {well};
    describeBoundary(geometry.outer, c.boundary);
    c.boundary.condition = 1;
    const WellResponse r = simulate(c, mesh);
    EXPECT_EQ(c.wells[0].nodes.size(), 1u);
    compareWithInfiniteConductivity(c.reservoir, r, 0.02);
}
