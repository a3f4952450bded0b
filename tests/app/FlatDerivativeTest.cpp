// The automatic semilog line on gauge-like data: noisy, sparse and
// digitised build-ups and drawdowns of a well with storage and skin, made
// from the analytical solution, analysed as `welltest data` and the
// match's start analyse them. The line must be found in most of them, never
// on the storage hump's top, and give k within a few per cent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "data/BourdetDerivative.h"
#include "data/FlatDerivative.h"
#include "data/Interpretation.h"
#include "data/PeriodResponse.h"
#include "support/AnalyticalSolutions.h"
#include "support/SyntheticGauge.h"

using namespace welltest;
using namespace welltest::app;

namespace {

ReservoirParams reservoir(double k) {
    // The documentation example's reservoir, at the permeability asked for.
    ReservoirParams r = synthetic::exampleReservoir();
    r.permeability = k;
    return r;
}

FormationProperties properties(const ReservoirParams& r) {
    FormationProperties p;
    p.thickness = r.thickness;
    p.viscosity = r.viscosity;
    p.volumeFactor = r.volumeFactor;
    p.porosity = r.porosity;
    p.totalCompressibility = r.totalCompressibility;
    p.wellRadius = 0.1;
    return p;
}

struct Case {
    bool buildUp;
    double k, storage, skin;
    double noise;          // MPa
    int perDecade;         // gauge points per decade of elapsed time
    bool digitised;        // pressures rounded to 0.01 MPa
};

// Times `perDecade` to the decade from 10⁻³ h after each rate change.
std::vector<double> sparseTimes(const std::vector<double>& durations, int perDecade) {
    std::vector<double> t{-1.0, 0.0};
    double start = 0.0;
    for (const double d : durations) {
        for (double e = 1e-3; e < d; e *= std::pow(10.0, 1.0 / perDecade)) t.push_back(start + e);
        start += d;
        t.push_back(start);
    }
    return t;
}

struct Outcome {
    bool found = false, onHumpTop = false;
    double k = 0.0, from = 0.0, to = 0.0;
    double excessFrom = 0.0, excessTo = 0.0;  // the noise-free derivative above the radial-flow level, relative
    std::string why;
};

Outcome analyse(const Case& c, unsigned seed) {
    const ReservoirParams res = reservoir(c.k);
    const analytic::VerticalWell well{0.1, c.storage, c.skin};
    const std::vector<double> durations = c.buildUp ? std::vector<double>{24.0, 48.0} : std::vector<double>{48.0};
    const std::vector<double> rates = c.buildUp ? std::vector<double>{80.0, 0.0} : std::vector<double>{80.0};
    const synthetic::GaugeRecord g =
        synthetic::record(sparseTimes(durations, c.perDecade), durations, rates, res.initialPressure,
                          [&](double t) { return analytic::verticalWellDrawdown(res, well, 1.0, t); }, c.noise, seed);
    GaugeData d;
    d.file = "synthetic";
    d.time = g.time;
    d.pressure = g.pressure;
    for (std::size_t i = 0; i < g.time.size(); ++i) {
        if (c.digitised) d.pressure[i] = std::round(d.pressure[i] * 100.0) / 100.0;
        d.line.push_back(static_cast<int>(i) + 1);
        d.count.push_back(1);
    }
    std::vector<FlowPeriod> periods;
    for (std::size_t i = 0; i < durations.size(); ++i) periods.push_back({durations[i], rates[i]});
    const int period = static_cast<int>(periods.size());
    const PeriodAnalysis a =
        analysePeriod(periodResponse(d, periods, period, kDefaultBourdetWindow), periods, properties(res), {});
    Outcome o;
    for (const std::string& n : a.notes)
        if (n.rfind("semilog:", 0) == 0) o.why = n;
    for (const LineResult& l : a.lines) {
        if (l.kind != LineKind::semilog) continue;
        o.found = true;
        o.k = resultValue(l, "permeability").value_or(std::nan(""));
        o.from = l.from;
        o.to = l.to;
        // The noise-free derivative at the window's start: on the hump it
        // stands well above the radial-flow level 1.866 q μ B / (2 k h).
        const double plateau = 1.866 * 80.0 * res.viscosity * res.volumeFactor / (2.0 * c.k * res.thickness);
        o.excessFrom = analytic::verticalWellDrawdownDerivative(res, well, 80.0, l.from) / plateau - 1.0;
        o.excessTo = analytic::verticalWellDrawdownDerivative(res, well, 80.0, l.to) / plateau - 1.0;
        o.onHumpTop = o.excessFrom > 0.1;
        o.why = l.rangeReason;
    }
    return o;
}

}  // namespace

TEST(FlatDerivative, SemilogLineFoundOnNoisySparseAndDigitisedData) {
    std::vector<Case> cases;
    for (const bool buildUp : {false, true})
        for (const double skin : {0.0, 3.0, 10.0})
            for (const auto& [noise, perDecade, digitised] :
                 {std::tuple{0.0002, 20, false}, std::tuple{0.002, 20, false}, std::tuple{0.0005, 10, false},
                  std::tuple{0.001, 15, true}})
                for (const auto& [k, storage] : {std::pair{50.0, 0.02}, std::pair{10.0, 0.05}})
                    cases.push_back({buildUp, k, storage, skin, noise, perDecade, digitised});
    int found = 0, humpTops = 0;
    unsigned seed = 1;
    for (const Case& c : cases) {
        const Outcome o = analyse(c, seed++);
        std::printf("%-9s k %4.0f C %.2f S %4.1f noise %.4f %2d/decade%s: ", c.buildUp ? "build-up" : "drawdown", c.k,
                    c.storage, c.skin, c.noise, c.perDecade, c.digitised ? " digitised" : "          ");
        if (!o.found) {
            std::printf("no line: %s\n", o.why.c_str());
            continue;
        }
        ++found;
        humpTops += o.onHumpTop;
        std::printf("%.3g-%.3g h (derivative %+.1f to %+.1f %% of radial flow), k %.2f (%+.1f %%)%s: %s\n", o.from,
                    o.to, 100 * o.excessFrom, 100 * o.excessTo, o.k, 100 * (o.k / c.k - 1),
                    o.onHumpTop ? " ON THE HUMP" : "", o.why.c_str());
        EXPECT_FALSE(o.onHumpTop) << "case " << seed - 1;
        EXPECT_NEAR(o.k, c.k, 0.05 * c.k) << "case " << seed - 1;
    }
    const double fraction = static_cast<double>(found) / static_cast<double>(cases.size());
    std::printf("semilog line found in %d of %zu data sets (%.0f %%), %d on a hump top\n", found, cases.size(),
                100 * fraction, humpTops);
    EXPECT_GE(fraction, 0.8);
    EXPECT_EQ(humpTops, 0);
}

// The finder on its own: a hump with no plateau after it is refused, a
// plateau with a few digitising steps is found and said to be flat.
TEST(FlatDerivative, RefusesAHumpTopAndToleratesSteps) {
    std::vector<double> t, hump, stepped;
    for (int i = 0; i <= 60; ++i) {
        const double x = -2.0 + i / 20.0;  // three decades, 20 points each
        t.push_back(std::pow(10.0, x));
        // Flat over 0.6 decade at its top, a decade per decade on either side.
        hump.push_back(std::pow(10.0, -std::max(0.0, std::fabs(x + 0.5) - 0.3)));
        stepped.push_back(x < -1.0 ? std::pow(10.0, -1.0 - x) : 1.0 + (i % 7 == 0 ? 0.015 : 0.0));
    }
    // The hump: risen into and fallen out of, its flat top refused, and no
    // other window flat: nothing found, and the refusal said.
    const FlatDerivative h = findFlatDerivative(t, hump);
    EXPECT_FALSE(h.range) << h.reason;
    EXPECT_GE(h.humpTopsRefused, 1);
    EXPECT_NE(h.reason.find("hump top or its falling tail refused"), std::string::npos) << h.reason;
    // Falling onto a plateau with steps of 1.5 %: the plateau, from 0.1 h on.
    const FlatDerivative s = findFlatDerivative(t, stepped);
    ASSERT_TRUE(s.range) << s.reason;
    EXPECT_GE(t[s.range->first], 0.09);
    EXPECT_NEAR(s.level, 1.0, 0.01);
    EXPECT_GE(s.decades, 1.9);
    EXPECT_NE(s.reason.find("flat derivative over"), std::string::npos);
}
