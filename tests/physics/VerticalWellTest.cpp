// A vertical well (radius 0.1 m, skin 0) at the centre of a circular
// reservoir, against the published radial-flow solutions.
//
// Mesh: rings of 48 edges at radii growing threefold from the well, so an
// element spans about an eighth of its distance from the well everywhere.
// At that size the Galerkin solution conducts a little too well: the radial
// drawdown comes out 0.7–0.9 % low (32 edges: 1.1 %, 64 edges: 0.55 %), the
// derivative 0.5–0.7 % low.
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

constexpr double kRate = 10.0;  // m³/d
constexpr double kWellRadius = 0.1;

// Mesh and schedule of one case.
struct RadialFixture {
    double outerRadius;  // m
    int circleSegments;  // edges around the well and around every ring
    double ringRatio;
    int stepsPerDecade;
    double firstTime;    // h
    double duration;     // h
};

// Infinite-acting until well after 200 h (t_DA = 0.011 at 200 h).
constexpr RadialFixture kInfinite{1000.0, 48, 3.0, 20, 0.001, 200.0};
// The transition out of storage is where backward Euler lags most: 40 steps
// per decade keep it near 1 % (20 per decade: 1.8 %).
constexpr RadialFixture kStorage{1000.0, 48, 3.0, 40, 0.0001, 100.0};
// Small circles, so that the boundary dominates within 300–500 h.
constexpr RadialFixture kClosed{100.0, 48, 3.0, 20, 0.001, 300.0};
constexpr RadialFixture kConstantPressure{100.0, 48, 3.0, 20, 0.001, 500.0};

struct RadialRun {
    welltest::testing::SolverCase c;
    WellResponse response;
    double rateShare = 1.0;  // the inscribed polygon's share of the rate and of the storage
    double scale = 0.0;      // MPa per unit p_D: 1.866 q μ B / (k h)
};

RadialRun runRadial(const RadialFixture& f, int boundaryCondition, double storage) {
    RadialRun run;
    CircleWithWellLayout layout;
    layout.outerRadius = f.outerRadius;
    layout.wellRadius = kWellRadius;
    layout.refinement.circleSegments = f.circleSegments;
    layout.refinement.ringRatio = f.ringRatio;
    const CircleWithWell geometry = circleWithWell(layout);
    const meshing::NetgenMesh mesh = meshing::meshGeometryText(geometry.text, geometry.options);
    run.rateShare = inscribedPerimeterRatio(f.circleSegments);

    run.c.stepsPerDecade = f.stepsPerDecade;
    run.c.firstTime = f.firstTime;
    WellRecord well = welltest::testing::verticalWell(0, 0, kWellRadius, {{f.duration, kRate}});
    well.storageCoefficient = storage;
    describeWell(geometry, well);
    run.c.wells = {well};
    describeBoundary(geometry.outer, run.c.boundary);
    run.c.boundary.condition = boundaryCondition;
    run.response = simulate(run.c, mesh);
    run.scale = analytic::pressureScale(run.c.reservoir, kRate);
    return run;
}

}  // namespace

// No storage: the cylindrical source within 1 % from 0.1 h until the
// boundary is felt, and the derivative on the radial-flow plateau
// 0.5 · 1.866 q μ B / (k h) within 2 %.
TEST(VerticalWell, InfiniteActingFollowsTheCylindricalSource) {
    const RadialRun run = runRadial(kInfinite, 1, 0.0);
    analytic::VerticalWell reference;
    reference.radius = kWellRadius;
    const ReservoirParams& res = run.c.reservoir;
    compareOver(run.response.time, run.response.drawdown,
                [&](double t) { return run.rateShare * analytic::verticalWellDrawdown(res, reference, kRate, t); },
                0.1, 200.0, 0.01, "drawdown vs cylindrical source");
    const double plateau = 0.5 * 1.866 * kRate * res.viscosity * res.volumeFactor / (res.permeability * res.thickness);
    compareOver(run.response.time, run.response.derivative, [&](double) { return run.rateShare * plateau; }, 0.1,
                200.0, 0.02, "derivative vs radial plateau");
}

// C = 0.1 m³/MPa (C_D ≈ 800): the unit slope Δp = q B t / (24 C), the
// transition and the radial flow after it, within 2 % of the finite-radius
// well with storage (Stehfest inversion).
TEST(VerticalWell, WellboreStorageUnitSlopeAndTransition) {
    const double storage = 0.1;
    const RadialRun run = runRadial(kStorage, 1, storage);
    analytic::VerticalWell reference;
    reference.radius = kWellRadius;
    // The mesh's well edges carry that share of the storage as well as of the
    // rate: the reference well has both.
    reference.storage = storage;
    const ReservoirParams& res = run.c.reservoir;
    const WellResponse& r = run.response;
    const double from = 3 * kStorage.firstTime;
    compareOver(r.time, r.drawdown,
                [&](double t) { return run.rateShare * analytic::verticalWellDrawdown(res, reference, kRate, t); },
                from, 100.0, 0.02, "drawdown vs storage solution");
    compareOver(r.time, r.derivative,
                [&](double t) {
                    return run.rateShare * analytic::verticalWellDrawdownDerivative(res, reference, kRate, t);
                },
                from, 100.0, 0.02, "derivative vs storage solution");
    // Unit slope: the wellbore alone delivers the rate.
    compareOver(r.time, r.drawdown,
                [&](double t) { return kRate * res.volumeFactor * t / (24 * storage); }, from, 0.001, 0.02,
                "drawdown vs q B t / (24 C)");
}

// A closed circle of 100 m: pseudo-steady state, the derivative rising with
// slope 1 and the drawdown on the pseudo-steady-state line, within 2 %.
TEST(VerticalWell, ClosedCircleReachesPseudoSteadyState) {
    const RadialRun run = runRadial(kClosed, 1, 0.0);
    const ReservoirParams& res = run.c.reservoir;
    const WellResponse& r = run.response;
    const double reD = kClosed.outerRadius / kWellRadius;
    auto tD = [&](double t) { return analytic::dimensionlessTime(res, t, kWellRadius); };
    // t_DA = η t / (π r_e²) ≥ 0.1 from 18 h: compare from 50 h.
    compareOver(r.time, r.drawdown,
                [&](double t) { return run.rateShare * run.scale * analytic::pseudoSteadyStatePressure(tD(t), reD); },
                50.0, 300.0, 0.02, "drawdown vs pseudo-steady state");
    // The schedule's last step is cut short at 300 h, and a difference
    // quotient across an uneven pair of steps is off by about 2 % for a
    // response linear in t: the derivative is compared up to the node
    // before, its slope up to the one before that.
    compareOver(r.time, r.derivative,
                [&](double t) { return run.rateShare * run.scale * 2 * tD(t) / (reD * reD - 1); }, 50.0, 260.0, 0.02,
                "derivative vs 2 t_D / (r_eD² − 1)");
    std::vector<double> slope(r.time.size(), std::nan(""));
    for (std::size_t k = 2; k + 2 < r.time.size(); ++k)
        slope[k] = (std::log(r.derivative[k + 1]) - std::log(r.derivative[k - 1])) /
                   (std::log(r.time[k + 1]) - std::log(r.time[k - 1]));
    compareOver(r.time, slope, [](double) { return 1.0; }, 50.0, 230.0, 0.02, "log-log slope of the derivative");
}

// A constant-pressure circle of 100 m: steady state, p_D = ln(r_e / r_w)
// within 2 %, and the derivative gone.
TEST(VerticalWell, ConstantPressureCircleReachesSteadyState) {
    const RadialRun run = runRadial(kConstantPressure, 0, 0.0);
    const WellResponse& r = run.response;
    const double steady = analytic::steadyStatePressure(kConstantPressure.outerRadius / kWellRadius);
    compareOver(r.time, r.drawdown, [&](double) { return run.rateShare * run.scale * steady; }, 200.0, 500.0, 0.02,
                "drawdown vs ln(r_e / r_w)");
    for (std::size_t k = 1; k + 1 < r.time.size(); ++k) {
        if (r.time[k] < 200.0) continue;
        EXPECT_LT(std::fabs(r.derivative[k]), 1e-4 * run.scale) << "t = " << r.time[k];
    }
}
