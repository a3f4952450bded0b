// Each bundled example shows, measurably, the flow regime the README names
// for it: its log-log derivative (as `welltest run` plots it) on the slope or
// plateau written from the published formulas, within 5 %.
//
//   radial flow:   m′ = 1.866 |Δq| μ B / (2 k h)            (MPa; m³/d, mPa·s, mD, m)
//   linear flow:   derivative ∝ Δt^½
//   line source at distance r:  m′ · exp(−r² / (4 η Δt)),   η = k / (281.46 μ φ c_t)   (m²/h)
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "mesh/MeshedModel.h"
#include "model/ModelFile.h"
#include "run/ReportedResults.h"
#include "run/Simulation.h"

using namespace welltest::app;

namespace {

constexpr double kTolerance = 0.05;

struct Derivative {
    std::vector<double> t, d;  // the records with a derivative
};

// The kinds of claim: the derivative on a curve over a window, a local
// log-log slope somewhere in a window, a dip below a level.
// a rise above a curve (by more than the tolerance) somewhere in a window.
enum class Kind { follows, steepestSlope, dipsBelow, risesAbove };

// Windows end a few records before their period does: the derivative's
// stencil reaches past the last records only one-sidedly.
struct Claim {
    const char* what;
    std::string well;
    int period = 1;
    Kind kind = Kind::follows;
    double from = 0.0, to = 0.0;  // h, elapsed in the period
    // The expected derivative (MPa) at Δt, or the slope; from the model and
    // the library's gas properties after the run.
    std::function<double(const Model&, const welltest::ReservoirParams&, double t)> expected;
};

struct Example {
    const char* file;
    std::vector<Claim> claims;
};

void PrintTo(const Example& e, std::ostream* out) { *out << e.file; }

double radial(const Model& m, const welltest::ReservoirParams& r, double rateChange, double k) {
    return 1.866 * rateChange * r.viscosity * r.volumeFactor / (2.0 * k * m.reservoir.thickness);
}

// The level of radial flow at the reservoir's permeability (times `factor`),
// for the first period's rate.
auto radialLevel(double factor = 1.0, double permeabilityMultiplier = 1.0) {
    return [=](const Model& m, const welltest::ReservoirParams& r, double) {
        return factor * radial(m, r, m.wells[0].flowPeriods[0].rate, m.reservoir.permeability * permeabilityMultiplier);
    };
}

const std::vector<Example>& examples() {
    static const std::vector<Example> list = {
        {"vertical-well.json", {{"radial flow after storage and skin", "W1", 1, Kind::follows, 8, 20, radialLevel()}}},
        {"field-units.json", {{"radial flow after storage and skin", "W1", 1, Kind::follows, 8, 20, radialLevel()}}},
        {"fractured-well.json",
         {{"linear flow: a half slope", "F1", 1, Kind::steepestSlope, 0.01, 10,
           [](const Model&, const welltest::ReservoirParams&, double) { return 0.5; }},
          {"pseudo-radial flow", "F1", 1, Kind::follows, 1200, 1700, radialLevel()}}},
        {"multi-fractured-well.json", {{"pseudo-radial flow of the system", "H1", 1, Kind::follows, 1000, 2500, radialLevel()}}},
        {"fault-polygon.json",
         {{"first plateau: radial flow", "W1", 1, Kind::follows, 0.5, 2, radialLevel()},
          {"the sealing fault doubles it", "W1", 1, Kind::follows, 200, 900, radialLevel(2.0)}}},
        {"leaky-fault.json",
         {{"radial flow before the fault is felt", "W1", 1, Kind::follows, 0.1, 0.2, radialLevel()},
          {"the fault raises the derivative towards a sealing fault's doubling", "W1", 1, Kind::risesAbove, 1, 5,
           radialLevel(1.3)},
          {"back on the radial line as the flow crosses the fault", "W1", 1, Kind::follows, 300, 900, radialLevel()}}},
        {"composite-zone.json",
         {{"first plateau: the inner zone's radial flow", "W1", 1, Kind::follows, 0.1, 0.5, radialLevel(1.0, 5.0)},
          {"second plateau, five times higher: the outer reservoir", "W1", 1, Kind::follows, 300, 900, radialLevel()}}},
        {"natural-fracture.json",
         {{"radial flow before the fracture", "W1", 1, Kind::follows, 0.6, 2, radialLevel()},
          {"a dip below the radial line while the pressure reaches the fracture", "W1", 1, Kind::dipsBelow, 5, 100,
           radialLevel(0.85)}}},
        {"interference.json",
         {{"the observation well on the line source 150 m away", "OBS", 1, Kind::follows, 20, 65,
           [](const Model& m, const welltest::ReservoirParams& r, double t) {
               const double eta = m.reservoir.permeability /
                                  (281.46 * r.viscosity * m.reservoir.porosity * m.reservoir.totalCompressibility);
               return radialLevel()(m, r, t) * std::exp(-150.0 * 150.0 / (4.0 * eta * t));
           }}}},
        {"double-porosity.json",
         {{"radial flow of the fissures", "W1", 1, Kind::follows, 0.05, 0.3, radialLevel()},
          {"the valley while the matrix joins in", "W1", 1, Kind::dipsBelow, 50, 500, radialLevel(0.5)},
          {"radial flow of the whole rock on the same level", "W1", 1, Kind::follows, 1500, 2700, radialLevel()}}},
        {"double-porosity-slabs.json",
         {{"radial flow of the fissures", "W1", 1, Kind::follows, 0.05, 0.3, radialLevel()},
          {"a shallower transition while the slabs feed the fissures", "W1", 1, Kind::dipsBelow, 50, 500,
           radialLevel(0.75)},
          {"radial flow of the whole rock", "W1", 1, Kind::follows, 1500, 2700, radialLevel()}}},
        {"double-porosity-spheres.json",
         {{"radial flow of the fissures", "W1", 1, Kind::follows, 0.05, 0.3, radialLevel()},
          {"a shallower transition while the spheres feed the fissures", "W1", 1, Kind::dipsBelow, 50, 500,
           radialLevel(0.8)},
          {"radial flow of the whole rock", "W1", 1, Kind::follows, 2000, 2700, radialLevel()}}},
        {"changing-storage.json",
         {{"the derivative above the unit slope of constant storage", "W1", 1, Kind::risesAbove, 0.001, 0.005,
           [](const Model& m, const welltest::ReservoirParams& r, double t) {
               return m.wells[0].flowPeriods[0].rate * r.volumeFactor * t / (24.0 * m.wells[0].storage);
           }},
          {"radial flow", "W1", 1, Kind::follows, 10, 40, radialLevel()}}},
        {"non-darcy-skin.json",
         {{"radial flow in the build-up after four rates", "W1", 5, Kind::follows, 12, 20,
           [](const Model& m, const welltest::ReservoirParams& r, double) {
               return radial(m, r, m.wells[0].flowPeriods[3].rate, m.reservoir.permeability);
           }}}},
        {"gas-well.json", {{"radial flow in gas properties at the initial pressure", "G1", 1, Kind::follows, 8, 40, radialLevel()}}},
    };
    return list;
}

// The least-squares slope of log d against log t over the records in [a, b].
double slopeOver(const Derivative& D, double a, double b) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < D.t.size(); ++i) {
        if (D.t[i] < a || D.t[i] > b || !(D.d[i] > 0)) continue;
        const double x = std::log(D.t[i]), y = std::log(D.d[i]);
        n += 1, sx += x, sy += y, sxx += x * x, sxy += x * y;
    }
    return n >= 3 ? (n * sxy - sx * sy) / (n * sxx - sx * sx) : NAN;
}

class ExampleClaims : public testing::TestWithParam<Example> {};

TEST_P(ExampleClaims, ShowsTheRegimesItsReadmeLineNames) {
    const Example& e = GetParam();
    const Model model = readModelFile(std::string(WELLTEST_EXAMPLES_DIR) + "/" + e.file);
    const MeshedModel meshed = meshModel(model);
    SimulationSettings settings;
    // Blocks of its own: the examples may run side by side.
    settings.blockSet = "claims-" + std::to_string(::getpid()) + "-" + std::string(e.file).substr(0, 8);
    const SimulationResult result = simulate(model, meshed, settings);
    checkSimulation(result, meshed);
    const ReportedResults reported = reportedResults(model, result);

    for (const Claim& c : e.claims) {
        SCOPED_TRACE(std::string(e.file) + ": " + c.what);
        std::size_t well = 0;
        while (well < model.wells.size() && model.wells[well].name != c.well) ++well;
        ASSERT_LT(well, model.wells.size());
        // The log-log data as the run writes and plots them (an observation
        // well's taken against the producer's periods).
        const auto& periods = reported.logLog[well].periods;
        ASSERT_TRUE(periods.count(c.period));
        Derivative D;
        for (const welltest::DataPoint& p : periods.at(c.period)) {
            D.t.push_back(p.x);
            D.d.push_back(toMetric(p.z, Quantity::pressure, model.units));  // reported in the model's units
        }
        int inWindow = 0;
        switch (c.kind) {
            case Kind::follows:
                for (std::size_t i = 0; i < D.t.size(); ++i) {
                    if (D.t[i] < c.from || D.t[i] > c.to) continue;
                    ++inWindow;
                    const double want = c.expected(model, result.reservoir, D.t[i]);
                    EXPECT_NEAR(D.d[i] / want, 1.0, kTolerance) << "at " << D.t[i] << " h: " << D.d[i] << " MPa, expected " << want;
                }
                EXPECT_GE(inWindow, 3);
                break;
            case Kind::steepestSlope: {
                // The steepest half decade of the window.
                double steepest = -INFINITY;
                for (double a = c.from; a * std::sqrt(10.0) <= c.to; a *= 1.1)
                    steepest = std::max(steepest, slopeOver(D, a, a * std::sqrt(10.0)));
                const double want = c.expected(model, result.reservoir, 0.0);
                EXPECT_NEAR(steepest / want, 1.0, kTolerance) << "steepest slope " << steepest;
                break;
            }
            case Kind::risesAbove: {
                double highest = 0.0;
                for (std::size_t i = 0; i < D.t.size(); ++i)
                    if (D.t[i] >= c.from && D.t[i] <= c.to)
                        highest = std::max(highest, D.d[i] / c.expected(model, result.reservoir, D.t[i]));
                EXPECT_GT(highest, 1.0 + kTolerance) << "highest ratio to the curve " << highest;
                break;
            }
            case Kind::dipsBelow: {
                double lowest = INFINITY;
                for (std::size_t i = 0; i < D.t.size(); ++i)
                    if (D.t[i] >= c.from && D.t[i] <= c.to) lowest = std::min(lowest, D.d[i]);
                EXPECT_LT(lowest, c.expected(model, result.reservoir, 0.0)) << "lowest derivative " << lowest;
                break;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleClaims, testing::ValuesIn(examples()),
                         [](const testing::TestParamInfo<Example>& info) {
                             std::string name;
                             for (const char* c = info.param.file; *c && *c != '.'; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

}  // namespace
