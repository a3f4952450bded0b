// Measured-data analysis against analytical solutions with known
// parameters and gauge noise: the Bourdet derivative's plateau, the
// semilog, √t, Cartesian and unit-slope lines and what they give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include <nlohmann/json.hpp>

#include "analytical/engine/AnalyticalRun.h"
#include "analytical/engine/ModelMapping.h"
#include "data/BourdetDerivative.h"
#include "data/Editing.h"
#include "data/Interpretation.h"
#include "data/PeriodResponse.h"
#include "model/ModelFile.h"
#include "support/AnalyticalSolutions.h"
#include "support/SyntheticGauge.h"

using namespace welltest;
using namespace welltest::app;

namespace {

constexpr double kNoise = 0.0005;  // MPa

ReservoirParams reservoir(double k = 50.0) {
    // The documentation example's reservoir, at the permeability asked for.
    ReservoirParams r = synthetic::exampleReservoir();
    r.permeability = k;
    return r;
}

FormationProperties properties(const ReservoirParams& r, double radius = 0.1) {
    FormationProperties p;
    p.thickness = r.thickness;
    p.viscosity = r.viscosity;
    p.volumeFactor = r.volumeFactor;
    p.porosity = r.porosity;
    p.totalCompressibility = r.totalCompressibility;
    p.wellRadius = radius;
    return p;
}

std::vector<FlowPeriod> periodsOf(const std::vector<double>& durations, const std::vector<double>& rates) {
    std::vector<FlowPeriod> p;
    for (std::size_t i = 0; i < durations.size(); ++i) p.push_back({durations[i], rates[i]});
    return p;
}

GaugeData gauge(const synthetic::GaugeRecord& g) {
    GaugeData d;
    d.file = "synthetic";
    d.time = g.time;
    d.pressure = g.pressure;
    for (std::size_t i = 0; i < g.time.size(); ++i) {
        d.line.push_back(static_cast<int>(i) + 1);
        d.count.push_back(1);
    }
    return d;
}

// A vertical well with storage and skin: 80 m³/d for 24 h, then 48 h shut in.
struct StorageSkinTest {
    ReservoirParams res = reservoir();
    analytic::VerticalWell well{0.1, 0.02, 3.0};
    std::vector<double> durations{24.0, 48.0}, rates{80.0, 0.0};
    GaugeData data;
    std::vector<FlowPeriod> periods = periodsOf(durations, rates);

    explicit StorageSkinTest(unsigned seed = 1) {
        data = gauge(synthetic::record(synthetic::gaugeTimes(durations, 2.0), durations, rates, res.initialPressure,
                                       [this](double t) { return analytic::verticalWellDrawdown(res, well, 1.0, t); },
                                       kNoise, seed));
    }
    // The radial-flow level of the derivative: 1.866 q μ B / (2 k h).
    double plateau() const { return 1.866 * 80.0 * res.viscosity * res.volumeFactor / (2.0 * res.permeability * res.thickness); }
};

const LineResult* lineOf(const PeriodAnalysis& a, LineKind kind) {
    for (const LineResult& l : a.lines)
        if (l.kind == kind) return &l;
    return nullptr;
}

double value(const LineResult* l, const std::string& key) {
    if (!l) return std::nan("");
    return resultValue(*l, key).value_or(std::nan(""));
}

// Relative deviations of the derivative from `level` over elapsed times [a, b].
std::vector<double> deviations(const PeriodResponse& r, double level, double a, double b) {
    std::vector<double> out;
    for (std::size_t i = 0; i < r.size(); ++i)
        if (r.elapsed[i] >= a && r.elapsed[i] <= b) out.push_back(r.derivative[i] / level - 1.0);
    return out;
}

double rms(const std::vector<double>& v) {
    return std::sqrt(std::inner_product(v.begin(), v.end(), v.begin(), 0.0) / static_cast<double>(v.size()));
}

double mean(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size()); }

}  // namespace

// The plain three-point derivative of a gauge record scatters in radial
// flow; the default window of 0.1 brings it onto the plateau.
TEST(DataAnalysis, SmoothedDerivativeLiesOnThePlateauWhereTheRawOneScatters) {
    const StorageSkinTest t;
    for (int period : {1, 2}) {
        const PeriodResponse raw = periodResponse(t.data, t.periods, period, 0.0);
        const PeriodResponse smooth = periodResponse(t.data, t.periods, period, kDefaultBourdetWindow);
        const std::vector<double> r = deviations(raw, t.plateau(), 5.0, 20.0), s = deviations(smooth, t.plateau(), 5.0, 20.0);
        std::printf("period %d, 5-20 h: raw derivative mean %+.2f %%, rms %.1f %%; L = 0.1: mean %+.2f %%, rms %.2f %%\n",
                    period, 100 * mean(r), 100 * rms(r), 100 * mean(s), 100 * rms(s));
        EXPECT_GT(rms(r), 0.2) << "period " << period;
        EXPECT_LT(std::fabs(mean(s)), 0.01) << "period " << period;
        EXPECT_LT(rms(s), 0.03) << "period " << period;
    }
}

TEST(DataAnalysis, SemilogLineGivesPermeabilitySkinAndInitialPressure) {
    const StorageSkinTest t;
    for (int period : {1, 2}) {
        for (const bool given : {false, true}) {
            LineRanges ranges;
            if (given) ranges.semilog = std::make_pair(4.0, 20.0);
            const PeriodAnalysis a =
                analysePeriod(periodResponse(t.data, t.periods, period, kDefaultBourdetWindow), t.periods, properties(t.res), ranges);
            const LineResult* semilog = lineOf(a, LineKind::semilog);
            ASSERT_NE(semilog, nullptr) << "period " << period;
            const double k = value(semilog, "permeability"), s = value(semilog, "skin");
            std::printf("period %d semilog %s (%.3g-%.3g h): k %.2f mD (%+.2f %%), S %.3f (%+.3f)\n", period,
                        given ? "given" : "found", semilog->from, semilog->to, k, 100 * (k / 50 - 1), s, s - 3);
            EXPECT_NEAR(k, 50.0, 0.02 * 50.0) << period << given;
            EXPECT_NEAR(s, 3.0, 0.2) << period << given;
            if (period == 2) EXPECT_NEAR(value(semilog, "pStar"), 30.0, 0.01);  // infinite-acting: p* = p_i
            else EXPECT_TRUE(std::isnan(value(semilog, "pStar")));
        }
    }
}

// The radius of investigation at the end of each period (t its duration)
// is the published field form r_inv = √(k t / (948 φ μ c_t)) (ft, mD, h,
// cp, 1/psi) in metric units, to the rounding of 948 (948.12 exactly).
TEST(DataAnalysis, RadiusOfInvestigationIsTheFieldFormulaAtThePeriodsEnd) {
    const StorageSkinTest t;
    for (int period : {1, 2}) {
        const PeriodAnalysis a =
            analysePeriod(periodResponse(t.data, t.periods, period, kDefaultBourdetWindow), t.periods, properties(t.res), {});
        const LineResult* semilog = lineOf(a, LineKind::semilog);
        ASSERT_NE(semilog, nullptr);
        const double k = value(semilog, "permeability"), hours = t.durations[period - 1];
        const double ctPerPsi = t.res.totalCompressibility * 6.894757293168e-3;
        const double feet = std::sqrt(k * hours / (948.0 * t.res.porosity * t.res.viscosity * ctPerPsi));
        EXPECT_NEAR(value(semilog, "investigationRadius"), 0.3048 * feet, 2e-4 * 0.3048 * feet) << "period " << period;
    }
}

// A well 50 m from a sealing fault (the near edge of a rectangle whose
// other edges lie 5 km off), by the analytical engine, drawn down at
// 80 m³/d for 100 h, 0.0005 MPa of noise. Two semilog lines, before the
// fault is felt and after its image well has joined the line: the slope
// doubles (within 5 %), and where the lines cross gives L (within 10 %).
TEST(DataAnalysis, TwoSemilogLinesGiveTheSealingFaultsDoublingAndDistance) {
    const ReservoirParams res = reservoir();
    const double distance = 50.0, hours = 100.0;
    nlohmann::json model = {
        {"reservoir",
         {{"initialPressure", res.initialPressure}, {"permeability", res.permeability}, {"thickness", res.thickness},
          {"viscosity", res.viscosity}, {"volumeFactor", res.volumeFactor}, {"porosity", res.porosity},
          {"totalCompressibility", res.totalCompressibility}}},
        {"wells",
         {{{"name", "W1"}, {"location", {0, 0}}, {"radius", 0.1}, {"skin", 2}, {"storage", 0.001},
           {"flowPeriods", {{{"duration", hours}, {"rate", 1.0}}}}}}},
        {"boundary",
         {{"shape", "polygon"},
          {"points", {{-5000, -5000}, {distance, -5000}, {distance, 5000}, {-5000, 5000}}},
          {"conditions", {"noFlow", "noFlow", "noFlow", "noFlow"}}}}};
    const AnalyticalModel unitRate = analyticalModel(parseModel(model.dump()));
    const std::vector<double> durations{hours}, rates{80.0};
    const std::vector<FlowPeriod> periods = periodsOf(durations, rates);
    const GaugeData data = gauge(synthetic::record(
        synthetic::gaugeTimes(durations, 1.0), durations, rates, res.initialPressure,
        [&](double t) { return analyticalDrawdowns(unitRate, 0, {t}).front(); }, kNoise, 7));

    LineRanges ranges;
    ranges.semilog = std::make_pair(0.05, 0.3);       // before the fault: x = L²/(η t) > 7
    ranges.laterSemilog = {std::make_pair(40.0, 100.0)};  // after: x < 0.05, the image's E1 on its log
    const PeriodAnalysis a =
        analysePeriod(periodResponse(data, periods, 1, kDefaultBourdetWindow), periods, properties(res), ranges);
    std::vector<const LineResult*> semilog;
    for (const LineResult& l : a.lines)
        if (l.kind == LineKind::semilog) semilog.push_back(&l);
    ASSERT_EQ(semilog.size(), 2u);
    const double ratio = value(semilog[1], "slopeRatio"), found = value(semilog[1], "faultDistance");
    std::printf("fault at %.0f m: k %.2f / %.2f mD, slope ratio %.3f, t_x %.3g h, L %.1f m\n", distance,
                value(semilog[0], "permeability"), value(semilog[1], "permeability"), ratio,
                value(semilog[1], "crossingTime"), found);
    EXPECT_NEAR(value(semilog[0], "permeability"), res.permeability, 0.02 * res.permeability);
    EXPECT_NEAR(ratio, 2.0, 0.05 * 2.0);
    EXPECT_NEAR(found, distance, 0.1 * distance);
    EXPECT_TRUE(semilog[1]->notes.empty());

    // A later range with no points is said, not fitted.
    ranges.laterSemilog = {std::make_pair(200.0, 300.0)};
    const PeriodAnalysis none =
        analysePeriod(periodResponse(data, periods, 1, kDefaultBourdetWindow), periods, properties(res), ranges);
    bool said = false;
    for (const std::string& n : none.notes) said |= n.find("semilog line 2") != std::string::npos;
    EXPECT_TRUE(said);
}

// A build-up's Horner line is its semilog line for one rate (the same slope
// and p*), and the skin's pressure drop, the flow efficiency and the
// productivity index come out as the analytical drawdown at the shut-in
// gives them: ΔP_skin = a q μ B S / (k h), FE = 1 − ΔP_skin / Δp(t_p),
// PI = q / Δp(t_p) (infinite-acting, so p* = p̄ = p_i). A drawdown has
// ΔP_skin and no Horner line; after two rates Horner's line says it is an
// approximation.
TEST(DataAnalysis, HornerLineSkinPressureDropFlowEfficiencyAndProductivityIndex) {
    const StorageSkinTest t;
    const FormationProperties fp = properties(t.res);
    const PeriodAnalysis build = analysePeriod(periodResponse(t.data, t.periods, 2, kDefaultBourdetWindow), t.periods, fp, {});
    const LineResult *semilog = lineOf(build, LineKind::semilog), *horner = lineOf(build, LineKind::horner);
    ASSERT_NE(semilog, nullptr);
    ASSERT_NE(horner, nullptr);
    EXPECT_EQ(value(horner, "producingTime"), 24.0);
    EXPECT_NEAR(value(horner, "slope"), value(semilog, "slope"), 1e-9);
    EXPECT_NEAR(value(horner, "pStar"), value(semilog, "pStar"), 1e-9);
    EXPECT_NEAR(value(horner, "permeability"), 50.0, 0.02 * 50.0);
    EXPECT_TRUE(horner->notes.empty());

    const double q = 80.0, skinDrop = kRateConstant * q * t.res.viscosity * t.res.volumeFactor /
                                      (t.res.permeability * t.res.thickness) * t.well.skin;
    const double drawdown = q * analytic::verticalWellDrawdown(t.res, t.well, 1.0, 24.0);
    const double fe = value(semilog, "flowEfficiency"), pi = value(semilog, "productivityIndex");
    std::printf("build-up: dP_skin %.4f MPa (truth %.4f), FE %.4f (truth %.4f), PI %.3f m3/d/MPa (truth %.3f)\n",
                value(semilog, "skinPressureDrop"), skinDrop, fe, 1.0 - skinDrop / drawdown, pi, q / drawdown);
    EXPECT_NEAR(value(semilog, "skinPressureDrop"), skinDrop, 0.05 * skinDrop);
    EXPECT_NEAR(fe, 1.0 - skinDrop / drawdown, 0.01);
    EXPECT_NEAR(pi, q / drawdown, 0.01 * q / drawdown);

    const PeriodAnalysis draw = analysePeriod(periodResponse(t.data, t.periods, 1, kDefaultBourdetWindow), t.periods, fp, {});
    EXPECT_NEAR(value(lineOf(draw, LineKind::semilog), "skinPressureDrop"), skinDrop, 0.05 * skinDrop);
    EXPECT_EQ(lineOf(draw, LineKind::horner), nullptr);
    EXPECT_TRUE(std::isnan(value(lineOf(draw, LineKind::semilog), "productivityIndex")));

    const std::vector<double> durations{12.0, 12.0, 48.0}, rates{40.0, 80.0, 0.0};
    const std::vector<FlowPeriod> periods = periodsOf(durations, rates);
    const GaugeData d = gauge(synthetic::record(
        synthetic::gaugeTimes(durations, 2.0), durations, rates, t.res.initialPressure,
        [&](double time) { return analytic::verticalWellDrawdown(t.res, t.well, 1.0, time); }, kNoise, 4));
    const PeriodAnalysis two = analysePeriod(periodResponse(d, periods, 3, kDefaultBourdetWindow), periods, fp, {});
    horner = lineOf(two, LineKind::horner);
    ASSERT_NE(horner, nullptr);
    EXPECT_EQ(value(horner, "producingTime"), 18.0);  // (40 · 12 + 80 · 12) / 80 h
    ASSERT_EQ(horner->notes.size(), 1u);
    EXPECT_NE(horner->notes[0].find("approximation"), std::string::npos);
    EXPECT_NEAR(value(horner, "permeability"), 50.0, 0.05 * 50.0);
}

TEST(DataAnalysis, UnitSlopeGivesTheStorage) {
    const StorageSkinTest t;
    for (int period : {1, 2}) {
        const PeriodAnalysis a =
            analysePeriod(periodResponse(t.data, t.periods, period, kDefaultBourdetWindow), t.periods, properties(t.res), {});
        const double c = value(lineOf(a, LineKind::unitSlope), "storage");
        std::printf("period %d unit slope: C %.4f m3/MPa (%+.1f %%)\n", period, c, 100 * (c / 0.02 - 1));
        EXPECT_NEAR(c, 0.02, 0.05 * 0.02) << period;
    }
}

// Linear flow to an infinite-conductivity fracture: Δp = m √t with
// m = 1.866 q μ B √π / (h x_f √k √(281.46 μ φ c_t)).
TEST(DataAnalysis, SquareRootLineGivesHalfLengthTimesRootPermeability) {
    const ReservoirParams res = reservoir(5.0);
    const double xf = 60.0;
    const std::vector<double> durations{24.0}, rates{40.0};
    const GaugeData d = gauge(synthetic::record(
        synthetic::gaugeTimes(durations, 1.0), durations, rates, res.initialPressure,
        [&](double t) { return analytic::fracturedWellDrawdown(res, xf, 1.0, t); }, kNoise, 3));
    // Linear flow lasts to t_Dxf ≈ 0.016, here 0.45 h.
    const double end = 0.016 * xf * xf / analytic::diffusivity(res);
    LineRanges ranges;
    ranges.squareRoot = std::make_pair(0.02, end);
    FormationProperties fp = properties(res);
    fp.permeability = res.permeability;
    const PeriodAnalysis a =
        analysePeriod(periodResponse(d, periodsOf(durations, rates), 1, kDefaultBourdetWindow), periodsOf(durations, rates), fp, ranges);
    const LineResult* l = lineOf(a, LineKind::squareRoot);
    ASSERT_NE(l, nullptr);
    const double truth = xf * std::sqrt(res.permeability);
    const double got = value(l, "halfLengthRootPermeability");
    std::printf("sqrt(t) 0.02-%.2f h: xf*sqrt(k) %.2f (%+.2f %%), xf %.2f m\n", end, got, 100 * (got / truth - 1),
                value(l, "halfLength"));
    EXPECT_NEAR(got, truth, 0.03 * truth);
    EXPECT_NEAR(value(l, "halfLength"), xf, 0.03 * xf);
}

// Pseudo-steady state of a well at the centre of a closed circle: Δp rises
// as q B t / (24 c_t V_p), V_p = π r_e² h φ.
TEST(DataAnalysis, CartesianLineGivesThePoreVolume) {
    const ReservoirParams res = reservoir(50.0);
    analytic::VerticalWell well{0.1, 0.0, 0.0, analytic::RadialBoundary::NoFlowCircle, 300.0};
    const std::vector<double> durations{100.0}, rates{80.0};
    const GaugeData d = gauge(synthetic::record(synthetic::gaugeTimes(durations, 1.0), durations, rates,
                                                res.initialPressure,
                                                [&](double t) { return analytic::verticalWellDrawdown(res, well, 1.0, t); },
                                                kNoise, 5));
    // Pseudo-steady state from t_DA ≈ 0.1: here about 9 h.
    LineRanges ranges;
    ranges.cartesian = std::make_pair(20.0, 100.0);
    const PeriodAnalysis a = analysePeriod(periodResponse(d, periodsOf(durations, rates), 1, kDefaultBourdetWindow),
                                           periodsOf(durations, rates), properties(res), ranges);
    const double vp = value(lineOf(a, LineKind::cartesian), "poreVolume");
    const double truth = 3.14159265358979 * 300.0 * 300.0 * res.thickness * res.porosity;
    std::printf("Cartesian 20-100 h: Vp %.0f m3 (%+.2f %%), re %.1f m\n", vp, 100 * (vp / truth - 1),
                value(lineOf(a, LineKind::cartesian), "equivalentRadius"));
    EXPECT_NEAR(vp, truth, 0.03 * truth);
}

// The average pressure of a closed circle after a build-up: p_i less the
// material balance of what was produced. A short drawdown (infinite-acting
// at shut-in) takes p* less the balance, a long one (pseudo-steady state at
// shut-in) p* − m ln(C_A t_pDA); there the early build-up already bends
// under the boundary's pull, and p* extrapolated from it is low by a few
// per cent of the depletion.
TEST(DataAnalysis, AveragePressureOfAClosedCircle) {
    const ReservoirParams res = reservoir(50.0);
    for (const auto& [radius, drawdown] : {std::pair{2000.0, 10.0}, std::pair{600.0, 200.0}}) {
        analytic::VerticalWell well{0.1, 0.0, 0.0, analytic::RadialBoundary::NoFlowCircle, radius};
        const std::vector<double> durations{drawdown, 30.0}, rates{80.0, 0.0};
        const GaugeData d = gauge(synthetic::record(
            synthetic::gaugeTimes(durations, 1.0), durations, rates, res.initialPressure,
            [&](double t) { return analytic::verticalWellDrawdown(res, well, 1.0, t); }, kNoise, 9));
        FormationProperties fp = properties(res);
        fp.area = 3.14159265358979 * radius * radius;
        LineRanges ranges;
        ranges.semilog = std::make_pair(0.5, 4.0);  // before the build-up sees the boundary
        const PeriodAnalysis a = analysePeriod(periodResponse(d, periodsOf(durations, rates), 2, kDefaultBourdetWindow),
                                               periodsOf(durations, rates), fp, ranges);
        const double truth = res.initialPressure - res.volumeFactor * 80.0 * drawdown / 24.0 /
                                                      (res.totalCompressibility * *fp.area * res.thickness * res.porosity);
        const double got = value(lineOf(a, LineKind::semilog), "averagePressure");
        std::printf("closed circle r_e %.0f m, drawdown %.0f h: p-bar %.4f MPa, truth %.4f (%+.4f)\n", radius, drawdown, got,
                    truth, got - truth);
        EXPECT_NEAR(got, truth, 0.03 * (res.initialPressure - truth) + 0.002);
    }
}

// Periods of different rate changes fall on one normalised curve: Δp/|Δq|
// and derivative/|Δq| of every period are the unit-rate response.
TEST(DataAnalysis, NormalisedDerivativesOfEveryPeriodCoincide) {
    const ReservoirParams res = reservoir(50.0);
    const analytic::VerticalWell well{0.1, 0.02, 1.0};
    const std::vector<double> durations{12.0, 12.0, 36.0}, rates{40.0, 100.0, 0.0};
    const GaugeData d = gauge(synthetic::record(
        synthetic::gaugeTimes(durations, 1.0), durations, rates, res.initialPressure,
        [&](double t) { return analytic::verticalWellDrawdown(res, well, 1.0, t); }, kNoise, 11));
    const double unit = 1.866 * res.viscosity * res.volumeFactor / (2.0 * res.permeability * res.thickness);
    for (int period : {1, 2, 3}) {
        const PeriodResponse r = periodResponse(d, periodsOf(durations, rates), period, kDefaultBourdetWindow);
        std::vector<double> dev;
        for (std::size_t i = 0; i < r.size(); ++i)
            if (r.elapsed[i] >= 3.0 && r.elapsed[i] <= 10.0) dev.push_back(r.normalisedDerivative(i) / unit - 1.0);
        std::printf("period %d (dq %+.0f): normalised derivative 3-10 h %+.2f %%\n", period, r.rateChange, 100 * mean(dev));
        EXPECT_LT(std::fabs(mean(dev)), 0.015) << period;
    }
}

TEST(DataAnalysis, DecimationKeepsTheReadingsAndThePeriodStarts) {
    StorageSkinTest t;
    const std::size_t before = t.data.size();
    const auto startIndex = [](const GaugeData& d, double start) {
        std::size_t i = 0;
        while (i + 1 < d.size() && d.time[i + 1] <= start) ++i;
        return i;
    };
    const double p1 = t.data.pressure[startIndex(t.data, 0.0)], p2 = t.data.pressure[startIndex(t.data, 24.0)];
    const EditRecord e = decimate(t.data, t.periods, 10);
    EXPECT_EQ(e.pointsBefore, static_cast<int>(before));
    EXPECT_EQ(e.pointsAfter, static_cast<int>(t.data.size()));
    EXPECT_LT(t.data.size(), before / 5);
    EXPECT_EQ(std::accumulate(t.data.count.begin(), t.data.count.end(), std::size_t{0}), before);
    // The pressures the periods' changes are taken from are the readings themselves.
    EXPECT_EQ(t.data.pressure[startIndex(t.data, 0.0)], p1);
    EXPECT_EQ(t.data.pressure[startIndex(t.data, 24.0)], p2);
    // At most one point a bin: ten a decade of elapsed time, plus the kept ends.
    std::size_t late = 0;
    for (double x : t.data.time) late += x > 24.0 + 1.0 && x <= 24.0 + 10.0;
    EXPECT_LE(late, 11u);
    // The analysis stands: the semilog line of the build-up barely moves.
    const PeriodAnalysis a = analysePeriod(periodResponse(t.data, t.periods, 2, kDefaultBourdetWindow), t.periods,
                                           properties(t.res), {});
    EXPECT_NEAR(value(lineOf(a, LineKind::semilog), "permeability"), 50.0, 1.0);
}

TEST(DataAnalysis, BourdetDerivativeOfAStraightLineIsItsSlopeForAnyWindow) {
    std::vector<double> x, y;
    for (int i = 0; i < 50; ++i) {
        x.push_back(0.01 * i * i);  // uneven spacing
        y.push_back(3.0 * x.back() + 1.0);
    }
    for (double window : {0.0, 0.1, 0.5, 100.0})
        for (double d : bourdetDerivative(x, y, window)) EXPECT_NEAR(d, 3.0, 1e-12) << window;
    // L = 0 is the three-point difference weighted by the distances.
    const std::vector<double> cx{0.0, 1.0, 3.0}, cy{0.0, 1.0, 9.0};
    EXPECT_DOUBLE_EQ(bourdetDerivative(cx, cy, 0.0)[1], (1.0 * 2.0 + 4.0 * 1.0) / 3.0);
}
