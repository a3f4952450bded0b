// Variable-step BDF2 on the library's own schedule: a vertical well with
// wellbore storage (C = 0.1 m³/MPa, C_D ≈ 800) in a circle of 1000 m, 100 h
// of production then 100 h shut in, 20 nodes per decade from 0.0001 h,
// against the finite-radius well with storage (Stehfest inversion).
//
// The end of storage is where first order lags most (2.8 % in the
// derivative here); BDF2 takes it to 1.3 % at the same steps, what is left
// being the mesh's and the derivative's own, and it stays stable through the
// restart of the schedule at the shut-in: the build-up rises monotonically
// and settles towards the initial pressure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "SimulatedWellTest.h"
#include "support/AnalyticalSolutions.h"
#include "support/TestGeometries.h"

using namespace welltest;
using namespace welltest::physics;
using namespace welltest::testgeometry;
namespace analytic = welltest::analytic;

namespace {

constexpr double kRate = 10.0;  // m³/d
constexpr double kStorage = 0.1;
constexpr double kWellRadius = 0.1;
constexpr int kCircleSegments = 48;

struct StorageRun {
    WellResponse response;
    welltest::testing::SolverCase c;
};

StorageRun runStorage(const meshing::NetgenMesh& mesh, const CircleWithWell& geometry, TimeScheme scheme) {
    StorageRun run;
    run.c.stepsPerDecade = 20;
    run.c.firstTime = 0.0001;
    WellRecord well = welltest::testing::verticalWell(0, 0, kWellRadius, {{100.0, kRate}, {100.0, 0.0}});
    well.storageCoefficient = kStorage;
    describeWell(geometry, well);
    run.c.wells = {well};
    describeBoundary(geometry.outer, run.c.boundary);
    run.c.boundary.condition = 1;
    SolverOptions options;
    options.solver = LinearSolver::cholesky;
    options.timeScheme = scheme;
    run.response = simulate(run.c, mesh, 0, &options);
    return run;
}

}  // namespace

TEST(SecondOrderTime, StorageAndBuildUpOnTheLibrarySchedule) {
    CircleWithWellLayout layout;
    layout.wellRadius = kWellRadius;
    layout.refinement.circleSegments = kCircleSegments;
    const CircleWithWell geometry = circleWithWell(layout);
    const meshing::NetgenMesh mesh = meshing::meshGeometryText(geometry.text, geometry.options);
    const double share = inscribedPerimeterRatio(kCircleSegments);

    analytic::VerticalWell reference;
    reference.radius = kWellRadius;
    reference.storage = kStorage;
    Deviation worst[2];
    for (TimeScheme scheme : {TimeScheme::backwardEuler, TimeScheme::bdf2}) {
        const StorageRun run = runStorage(mesh, geometry, scheme);
        const ReservoirParams& res = run.c.reservoir;
        const WellResponse& r = run.response;
        const bool bdf2 = scheme == TimeScheme::bdf2;
        const double tolerance = bdf2 ? 0.015 : 0.03;
        worst[bdf2] = compareOver(
            r.time, r.derivative,
            [&](double t) { return share * analytic::verticalWellDrawdownDerivative(res, reference, kRate, t); },
            0.001, 100.0, tolerance, bdf2 ? "BDF2: derivative vs storage solution" : "backward Euler: derivative");
        std::printf("[ deviation] %s: derivative %.3f %% at %.4g h\n", bdf2 ? "BDF2" : "backward Euler",
                    100 * worst[bdf2].worst, worst[bdf2].at);
        if (!bdf2) continue;
        compareOver(r.time, r.drawdown,
                    [&](double t) { return share * analytic::verticalWellDrawdown(res, reference, kRate, t); },
                    0.001, 100.0, 0.01, "BDF2: drawdown vs storage solution");
        // Stable through the shut-in: the pressure falls while the well
        // produces, rises while it is shut in, and never overshoots (to
        // rounding: the schedule puts a node 1e-14 h before the period end).
        const std::vector<DataPoint>& h = run.c.wells[0].history;
        for (std::size_t j = 1; j < h.size(); ++j) {
            if (h[j].x <= 100.0 + 1e-6)
                ASSERT_LE(h[j].y, h[j - 1].y + 1e-12) << "drawdown at " << h[j].x << " h";
            else
                ASSERT_GE(h[j].y, h[j - 1].y - 1e-12) << "build-up at " << h[j].x << " h";
            ASSERT_LT(h[j].y, res.initialPressure);
        }
    }
    EXPECT_LT(worst[1].worst, 0.5 * worst[0].worst);
}
