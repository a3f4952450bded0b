// Speed of the analytical catalogue (app/analytical): evaluations of the
// well pressure per second, 500 times from t_D = 0.1 to 1e6 per model (one
// evaluation = one inverted p_wD; the reported items/s), each with the
// inversion the program chooses for it; and one forward run of a
// 2000-point drawdown and build-up, what a fit pays per parameter set.
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "analytical/RateSuperposition.h"
#include "analytical/WellResponse.h"

namespace {

using namespace welltest::analytic;

// Times evenly spaced in the logarithm, both ends included: logTimes(8, 0.1, 1e6) gives 0.1, 1, 10
// and so on to 1e6. n must be at least 2, as n = 1 divides zero by zero. The 1.0 keeps the
// exponent from integer division, which would give 0 for all but the last time.
std::vector<double> logTimes(int n, double first, double last) {
    std::vector<double> t(n);
    for (int i = 0; i < n; ++i) t[i] = first * std::pow(last / first, i / (n - 1.0));
    return t;
}

// Starts from a default WellCase, so assigning the result to an existing case replaces its
// storage, skin and everything else set before.
WellCase walled(AxisWalls x, AxisWalls y) {
    WellCase c;
    c.boundary = OuterBoundary::walls;
    c.walls.x = x;
    c.walls.y = y;
    return c;
}

// The index, the label in kNames and the range of BM_Model go together: a new model needs a case
// here, its name at the same place and a higher upper end. An index without a case gives the
// homogeneous model, since the switch has no default.
WellCase model(int index) {
    WellCase c;
    c.storage = 100.0;
    c.skin = 3.0;
    switch (index) {
    case 0: break;  // homogeneous infinite, storage and skin
    case 1: c.boundary = OuterBoundary::closedCircle, c.outerRadius = 2000.0; break;
    case 2: c.boundary = OuterBoundary::constantPressureCircle, c.outerRadius = 2000.0; break;
    case 3: c = walled({}, {0.0, 500.0}); break;
    case 4: c = walled({}, {300.0, 500.0}); break;
    case 5: c = walled({300.0, 1700.0}, {800.0, 1200.0}); break;
    case 6: c = walled({300.0, 1700.0, WallCondition::noFlow, WallCondition::constantPressure}, {800.0, 1200.0}); break;
    case 7: c.porosity = {MatrixFlow::pseudoSteady, 0.05, 1e-6}; break;
    case 8: c.porosity = {MatrixFlow::slabs, 0.05, 1e-6}; break;
    case 9: c.porosity = {MatrixFlow::spheres, 0.05, 1e-6}; break;
    // The fracture cases begin again from a default WellCase, so the storage and skin set above do
    // not apply to them.
    case 10: c = WellCase{}, c.well = WellType::uniformFluxFracture; break;
    case 11: c = WellCase{}, c.well = WellType::infiniteConductivityFracture; break;
    case 12: c = WellCase{}, c.well = WellType::finiteConductivityFracture, c.fractureConductivity = 10.0; break;
    case 13: c.composite = {300.0, 5.0, 5.0}; break;
    case 14: c.composite = {300.0, 5.0, 5.0}, c.boundary = OuterBoundary::closedCircle, c.outerRadius = 2000.0; break;
    case 15:
        c.composite = {300.0, 5.0, 5.0}, c.boundary = OuterBoundary::constantPressureCircle, c.outerRadius = 2000.0;
        break;
    case 16: c.boundary = OuterBoundary::wedge, c.wedge = {3, 800.0, 0.4, WallCondition::noFlow}; break;
    // The angle is passed in radians, 75° being about 1.309.
    case 17: c.boundary = OuterBoundary::wedge, c.wedge = {2, 800.0, 0.4, WallCondition::noFlow, 75.0 * std::numbers::pi / 180.0}; break;
    case 18: c.boundary = OuterBoundary::wedge, c.wedge = {2, 800.0, 0.4, WallCondition::noFlow, 135.0 * std::numbers::pi / 180.0}; break;
    case 19:
        c.boundary = OuterBoundary::wedge, c.wedge = {2, 800.0, 0.4, WallCondition::noFlow, 75.0 * std::numbers::pi / 180.0, 2500.0};
        break;
    case 20: c.leakyFault = {500.0, 1e-3}; break;
    case 21:
        // The composite is assigned whole first; done after the next line, it would reset
        // outerPorosity.
        c.composite = {300.0, 5.0, 5.0}, c.porosity = {MatrixFlow::pseudoSteady, 0.05, 1e-6};
        c.composite.outerPorosity = DoublePorosity{MatrixFlow::slabs, 0.1, 1e-6};
        break;
    }
    return c;
}

const char* kNames[] = {"homogeneous", "closed circle", "constant-pressure circle", "sealing fault", "channel",
                        "closed rectangle", "mixed rectangle", "double porosity pseudo-steady", "double porosity slabs",
                        "double porosity spheres", "uniform-flux fracture", "infinite-conductivity fracture",
                        "finite-conductivity fracture", "radial composite",
                        "radial composite, closed circle", "radial composite, constant-pressure circle",
                        "60° wedge (images)", "75° wedge (series)", "135° wedge (series)",
                        "75° wedge closed by an arc (series)",
                        "leaky fault", "radial composite, each zone fissured"};

// Building the case, choosing the inversion and spacing the times stay outside the timed loop, so
// that the evaluations alone are measured. The sum is handed to DoNotOptimize because the compiler
// could otherwise drop work whose result is not used.
void BM_Model(benchmark::State& state) {
    const WellCase c = model(static_cast<int>(state.range(0)));
    const Inversion inversion = preferredInversion(c);
    const std::vector<double> times = logTimes(500, 0.1, 1e6);
    for (auto _ : state) {
        double sum = 0.0;
        for (double t : times) sum += wellPressure(c, t, inversion);
        benchmark::DoNotOptimize(sum);
    }
    // Ten iterations count as 5000 items, one per time.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(times.size()));
    state.SetLabel(std::string(kNames[state.range(0)]) + ", " + inversionName(inversion));
}
// DenseRange includes both ends, so 0 to 21 gives 22 runs, one per entry of kNames.
BENCHMARK(BM_Model)->DenseRange(0, 21)->Unit(benchmark::kMillisecond);

// A 2000-point build-up after a drawdown (1000 points each) of a well with
// storage and skin in an infinite reservoir, in the program's units.
void BM_BuildUp2000(benchmark::State& state) {
    DimensionalCase c;
    c.reservoir.permeability = 20.0;
    c.reservoir.thickness = 10.0;
    c.reservoir.viscosity = 1.0;
    c.reservoir.volumeFactor = 1.2;
    c.reservoir.porosity = 0.15;
    c.reservoir.totalCompressibility = 1e-3;
    c.length = 0.1;
    // Computed from the reservoir and the length, so it has to come after them.
    c.dimensionless.storage = dimensionlessStorage(c.reservoir, 0.05, c.length);
    c.dimensionless.skin = 3.0;
    const std::vector<RatePeriod> periods = {{24.0, 100.0}, {48.0, 0.0}};
    std::vector<double> times = logTimes(1000, 1e-3, 24.0);
    // The logarithmic spacing starts afresh at the shut-in, where the pressure again changes
    // fastest: the second thousand points run from 24.001 to 72.
    for (double t : logTimes(1000, 1e-3, 48.0)) times.push_back(24.0 + t);
    const auto unit = [&c](double dt) { return unitDrawdown(c, dt); };
    for (auto _ : state) {
        double sum = 0.0;
        for (double t : times) sum += superpose(periods, t, unit);
        benchmark::DoNotOptimize(sum);
    }
    // Items here are points in time, 2000 per iteration, not single inversions as in BM_Model.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(times.size()));
}
BENCHMARK(BM_BuildUp2000)->Unit(benchmark::kMillisecond);

}  // namespace
