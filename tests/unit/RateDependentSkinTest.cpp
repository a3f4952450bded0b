// Rate-dependent skin through the library's entry: the fast solve equals the
// exact one in both time schemes (the drop moves only known terms to the
// right-hand side, its two trials solve one matrix), the drop deepens a
// drawdown by a D q² once storage has died out, and records the engine does
// not model are refused before anything is computed; a gas well's drop is
// a D q² in pseudo-pressure. The response over a
// multi-rate test is checked against the analytical engine on whole runs of
// the program (NonDarcySkin.SimulatorAgreesWith…).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <welltest/welltest.h>
#include <welltest/unit_constants.h>

#include "gas/PseudoPressure.h"
#include "meshing/NetgenMesh.h"
#include "support/CircleWellEntry.h"
#include "support/GasCompositions.h"
#include "support/EngineCase.h"
#include "support/ModelRecords.h"
#include "support/TestGeometries.h"

using namespace welltest;
using namespace welltest::testing;
using namespace welltest::testgeometry;

namespace {

// A well with storage in a closed circle: three rates of 5 h, the last 0.
const CircleWellEntry& skinFixture() {
    static const CircleWellEntry f = makeCircleWellEntry(1, {{5.0, 20.0}, {5.0, 40.0}, {5.0, 0.0}}, 0.05);
    return f;
}

EntryRun runWith(const std::vector<RateDependentSkin>& wells, LinearSolver solver, TimeScheme scheme,
                 std::vector<WellRecord> extraWells = {}) {
    const CircleWellEntry& f = skinFixture();
    SolverCase c = f.c;
    for (WellRecord& w : extraWells) c.wells.push_back(w);
    SolverOptions options;
    options.solver = solver;
    options.timeScheme = scheme;
    options.rateDependentSkin.wells = wells.empty() ? nullptr : wells.data();
    options.rateDependentSkin.count = static_cast<int>(wells.size());
    return runOnMesh(f.mesh, c, options);
}

}  // namespace

TEST(RateDependentSkin, FastSolveEqualsTheExactSolveAndTheDropIsADQSquared) {
    constexpr double kD = 0.02;  // 1/(m³/d)
    const SolverCase& c = skinFixture().c;
    const double unitSkin = kStoredUnitConstants.radialFlow * c.reservoir.viscosity * c.reservoir.volumeFactor /
                            (c.reservoir.permeability * c.reservoir.thickness);
    for (TimeScheme scheme : {TimeScheme::backwardEuler, TimeScheme::bdf2}) {
        const std::string what = scheme == TimeScheme::bdf2 ? "BDF2" : "backward Euler";
        const EntryRun linear = runWith({}, LinearSolver::exactLU, scheme);
        const EntryRun exact = runWith({{kD}}, LinearSolver::exactLU, scheme);
        const EntryRun fast = runWith({{kD}}, LinearSolver::cholesky, scheme);
        EXPECT_EQ(fast.output, "singlePhaseSolverNgMesh\n") << what;
        EXPECT_EQ(fast.report.solverUsed, LinearSolver::cholesky) << what;
        ASSERT_EQ(exact.history.size(), linear.history.size()) << what;
        ASSERT_EQ(fast.history.size(), exact.history.size()) << what;
        double worst = 0.0;
        for (std::size_t j = 0; j < exact.history.size(); ++j) {
            const double d = std::fabs(fast.history[j].y / exact.history[j].y - 1.0);
            if (!(d <= worst)) worst = d;
        }
        std::printf("[ %s ] fast against exact: %.2g\n", what.c_str(), worst);
        EXPECT_LE(worst, 1e-10) << what;
        // At the end of each rate the sand-face rate is the rate: the drop is
        // a D q² below the same run without it (the reservoir sees the same
        // sand-face history but for the storage's short transients).
        for (const auto& [t, q] : {std::pair{5.0, 20.0}, std::pair{10.0, 40.0}}) {
            std::size_t j = 0;
            while (j + 1 < exact.history.size() && exact.history[j].x < t - 1e-9) ++j;
            const double extra = linear.history[j].y - exact.history[j].y;
            EXPECT_NEAR(extra / (unitSkin * kD * q * q), 1.0, 0.02) << what << " at " << t << " h";
        }
    }
}

TEST(RateDependentSkin, RecordsItCannotModelAreRefusedBeforeAnythingIsComputed) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    WellRecord second = skinFixture().c.wells[0];
    const struct {
        std::vector<RateDependentSkin> wells;
        bool twoWells;
        const char* why;
    } cases[] = {
        {{{-0.01}}, false, "rate-dependent skin of well 1: the non-Darcy coefficient D must be a number of at least 0"},
        {{{nan}}, false, "rate-dependent skin of well 1: the non-Darcy coefficient D must be a number of at least 0"},
        {{{0.01}, {0.01}}, true, "a rate-dependent skin is modelled on one well of a run; give D > 0 to one well only"},
    };
    for (const auto& k : cases) {
        const EntryRun r = runWith(k.wells, LinearSolver::cholesky, TimeScheme::backwardEuler,
                                  k.twoWells ? std::vector<WellRecord>{second} : std::vector<WellRecord>{});
        EXPECT_EQ(r.output, std::string("singlePhaseSolverNgMesh\nwelltest: ") + k.why + "\n");
        EXPECT_EQ(r.timeNodeCount, 0) << k.why;
        EXPECT_TRUE(r.history.empty()) << k.why;
    }
}

TEST(RateDependentSkin, GasWellsDropInPseudoPressure) {
    // Without storage the drop is Δm = a_g D q|q| exactly, a_g = 0.0013 T/(k h).
    constexpr double kD = 1e-4, kRate = 5000.0, kTemperature = 90.0;  // 1/(Sm³/d), Sm³/d, °C
    const GasComposition gas = welltest::test::pureMethane();
    const auto run = [&](double d) {
        SolverCase c = skinFixture().c;
        c.wells[0].storageCoefficient = 0.0;
        c.wells[0].periodCount = 1;
        c.wells[0].periodDurations[0] = 10.0;
        c.wells[0].periodRates[0] = kRate;
        const std::vector<RateDependentSkin> wells = {{d}};
        SolverOptions options;
        options.rateDependentSkin.wells = wells.data();
        options.rateDependentSkin.count = 1;
        ::testing::internal::CaptureStdout();
        singlePhaseGasSolverNgmeshWithOptions(&options, &gas, kTemperature, c.stepsPerDecade, 0, c.firstTime,
                                              &c.reservoir, skinFixture().mesh.get(), &c.wells, &c.zones,
                                              &c.barriers, &c.segments, &c.boundary, &c.timeSlices, &c.progressStep,
                                              &c.timeNodeCount);
        ::testing::internal::GetCapturedStdout();
        return c;
    };
    const SolverCase linear = run(0.0), turbulent = run(kD);
    ASSERT_EQ(linear.wells[0].history.size(), turbulent.wells[0].history.size());
    ASSERT_GT(linear.wells[0].history.size(), 10u);
    const double scale = kStoredUnitConstants.gasRadialFlow * (kTemperature + 273.15) /
                         (linear.reservoir.permeability * linear.reservoir.thickness);
    ReservoirParams r = linear.reservoir;
    for (std::size_t j : {linear.wells[0].history.size() / 2, linear.wells[0].history.size() - 1}) {
        const double m0 = gasPseudoPressure(gas, r, linear.wells[0].history[j].y, kTemperature);
        const double m1 = gasPseudoPressure(gas, r, turbulent.wells[0].history[j].y, kTemperature);
        EXPECT_NEAR((m0 - m1) / (scale * kD * kRate * kRate), 1.0, 0.01) << "at " << linear.wells[0].history[j].x << " h";
    }
}
