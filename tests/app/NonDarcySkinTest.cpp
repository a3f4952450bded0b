// Rate-dependent (non-Darcy) skin, S' = S + D|q_sf|: the simulator against
// the analytical engine's time-domain superposition over a multi-rate test
// (four increasing rates and a build-up) with storage and skin; D = 0
// leaves both engines' answers exactly as without the field; the model
// file's checks; a match recovers D from noisy analytical data.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <welltest/unit_constants.h>

#include "analytical/engine/AnalyticalRun.h"
#include "analytical/engine/ModelMapping.h"
#include "match/HistoryMatch.h"
#include "mesh/MeshedModel.h"
#include "model/ModelFile.h"
#include "model/TimeNodes.h"
#include "output/LogLogData.h"
#include "output/LogLogDerivative.h"
#include "run/Simulation.h"

using namespace welltest::app;
using json = nlohmann::json;

namespace {

// Both constants repeat durations written as literals in the JSON of multiRateModel. Change them
// together, since the comparison windows below are computed from these values, not from the parsed
// flow periods.
constexpr double kPeriod = 6.0;  // h, each rate
constexpr double kBuildUp = 24.0;

// Four rates of 6 h rising 50 to 200 m³/d, then 24 h shut in; S = 2,
// C = 0.05 m³/MPa, D = 0.01 d/m³ (S' = 2.5 … 4): k = 20 mD, h = 10 m.
json multiRateModel(double nonDarcy, bool withField = true) {
    json m = json::parse(R"({
      "reservoir": { "initialPressure": 30, "permeability": 20, "thickness": 10, "viscosity": 1,
                     "volumeFactor": 1.2, "porosity": 0.15, "totalCompressibility": 0.001 },
      "schedule": { "firstTime": 0.01 },
      "wells": [ { "name": "W", "location": [0, 0], "radius": 0.1, "skin": 2, "storage": 0.05,
                   "flowPeriods": [ { "duration": 6, "rate": 50 }, { "duration": 6, "rate": 100 },
                                    { "duration": 6, "rate": 150 }, { "duration": 6, "rate": 200 },
                                    { "duration": 24, "rate": 0 } ] } ],
      "boundary": { "shape": "circle", "radius": 3000, "condition": "noFlow" } })");
    // Without the field the key is absent altogether, which is a different input from a stored 0.
    // ZeroCoefficientChangesNothingInEitherEngine compares the two.
    if (withField) m["wells"][0]["nonDarcySkin"] = nonDarcy;
    return m;
}

// Goes through text, so each test model passes the same parser and checks as any other JSON given
// to parseModel.
Model parsed(const json& j) { return parseModel(j.dump()); }

// A block set of this process's own: runs elsewhere on the machine do not wait on it.
SimulationSettings ownBlocks() {
    SimulationSettings s;
    s.blockSet = "nondarcy-" + std::to_string(::getpid());
    return s;
}

std::vector<double> timesOf(const std::vector<welltest::DataPoint>& history) {
    std::vector<double> t;
    for (const welltest::DataPoint& p : history) t.push_back(p.x);
    return t;
}

// The analytical engine's well pressures at the given times.
std::vector<welltest::DataPoint> analyticalHistory(const Model& model, const std::vector<double>& times) {
    // The engine returns pressure drops for well 0, one per requested time. Subtracting them from
    // the initial pressure gives a history of the same form as the simulator's, so either one can
    // be passed to the same log-log code.
    const std::vector<double> drawdown = analyticalDrawdowns(analyticalModel(model), 0, times);
    std::vector<welltest::DataPoint> out;
    for (std::size_t j = 0; j < times.size(); ++j) {
        welltest::DataPoint p;
        p.x = times[j];
        p.y = model.reservoir.initialPressure - drawdown[j];
        out.push_back(p);
    }
    return out;
}

}  // namespace

TEST(NonDarcySkin, SimulatorAgreesWithTheAnalyticalSuperpositionOverAMultiRateTest) {
    const Model model = parsed(multiRateModel(0.01));
    const MeshedModel meshed = meshModel(model);
    const SimulationResult result = simulate(model, meshed, ownBlocks());
    checkSimulation(result, meshed);
    const std::vector<welltest::DataPoint>& numerical = result.records.wells[0].history;
    // The analytical engine is evaluated at the simulator's own output times, so point j of one
    // history belongs to point j of the other and no interpolation error enters the comparison.
    const std::vector<welltest::DataPoint> analytical = analyticalHistory(model, timesOf(numerical));
    const std::vector<FlowPeriod>& periods = model.wells[0].flowPeriods;

    // The drawdowns of the four rates, from 0.01 h into each.
    double worstChange = 0.0, turbulent = 0.0;
    // The same test with D = 0, at the same times. The ratio to it shows how much of the drop
    // comes from the rate-dependent term.
    const std::vector<double> linear = analyticalDrawdowns(analyticalModel(parsed(multiRateModel(0.0))), 0,
                                                           timesOf(numerical));
    for (std::size_t j = 0; j < numerical.size(); ++j) {
        const double t = numerical[j].x;
        // Time since the last rate change: 6.005 h gives 0.005 and is skipped, 7 h gives 1 and is
        // compared. A time of exactly 0 is skipped too, which keeps a zero drawdown out of the
        // divisions below. Times past 24 h belong to the build-up, compared separately.
        const double into = std::fmod(t, kPeriod);
        if (t > 4 * kPeriod || into < 0.01) continue;
        const double dpNumerical = 30.0 - numerical[j].y, dpAnalytical = 30.0 - analytical[j].y;
        const double error = std::fabs(dpNumerical / dpAnalytical - 1.0);
        if (!(error <= worstChange)) worstChange = error;  // a NaN stays
        turbulent = std::max(turbulent, dpAnalytical / linear[j] - 1.0);
    }
    std::printf("[ drawdowns ] worst Δp %.3f %%; the turbulent drop adds up to %.1f %%\n", 100.0 * worstChange,
                100.0 * turbulent);
    EXPECT_LT(worstChange, 0.005);
    // Guards against an empty success: if both engines ignored D they would still agree with each
    // other, but this ratio would stay at zero.
    EXPECT_GT(turbulent, 0.15) << "the test must show the rate-dependent skin";

    // The build-up's log-log, both histories through the same derivative.
    const auto logLog = [&](const std::vector<welltest::DataPoint>& history) {
        // Period 5 is the build-up, counting the five flow periods from 1.
        const auto records = logLogOfPeriod(history, periods, 5);
        EXPECT_TRUE(records.has_value());
        return reportedLogLog(*records, history, periods, 5, reportedFirstTime(model));
    };
    const auto a = logLog(analytical), n = logLog(numerical);
    // The loop pairs points by index, so it must not run on lists of different length.
    ASSERT_EQ(a.size(), n.size());
    double worstBuildUp = 0.0, worstDerivative = 0.0;
    int compared = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        // Compares only abscissas from 0.01 to 12, half of the 24 h shut-in.
        if (a[k].x < 0.01 || a[k].x > 0.5 * kBuildUp) continue;
        ++compared;
        const double change = std::fabs(n[k].y / a[k].y - 1.0), derivative = std::fabs(n[k].z / a[k].z - 1.0);
        if (!(change <= worstBuildUp)) worstBuildUp = change;  // a NaN stays
        if (!(derivative <= worstDerivative)) worstDerivative = derivative;
    }
    std::printf("[ build-up ] worst Δp %.3f %%, derivative %.3f %% over %d points\n", 100.0 * worstBuildUp,
                100.0 * worstDerivative, compared);
    // With no point in the window both worst errors would stay 0 and the limits below would pass,
    // so a minimum number of points is required.
    EXPECT_GE(compared, 20);
    EXPECT_LT(worstBuildUp, 0.005);
    EXPECT_LT(worstDerivative, 0.015);
}

TEST(NonDarcySkin, ZeroCoefficientChangesNothingInEitherEngine) {
    const Model without = parsed(multiRateModel(0.0, false)), zero = parsed(multiRateModel(0.0));
    const MeshedModel meshed = meshModel(without);
    // Both runs use the one mesh, so any difference in pressure could come only from the field.
    // The values are compared for exact equality, not within a tolerance.
    const SimulationResult a = simulate(without, meshed, ownBlocks()), b = simulate(zero, meshed, ownBlocks());
    ASSERT_EQ(a.records.wells[0].history.size(), b.records.wells[0].history.size());
    for (std::size_t j = 0; j < a.records.wells[0].history.size(); ++j)
        EXPECT_EQ(a.records.wells[0].history[j].y, b.records.wells[0].history[j].y) << j;
    const std::vector<double> times = timesOf(a.records.wells[0].history);
    EXPECT_EQ(analyticalDrawdowns(analyticalModel(without), 0, times),
              analyticalDrawdowns(analyticalModel(zero), 0, times));
}

TEST(NonDarcySkin, WithoutStorageTheDropIsThatOfEachPeriodsRate) {
    // q_sf = q: the linear superposition plus a D q|q| within each period.
    json m = multiRateModel(0.01);
    m["wells"][0]["storage"] = 0;
    json linearModel = m;
    linearModel["wells"][0]["nonDarcySkin"] = 0;
    // One hour into each of the five periods, which start at 0, 6, 12, 18 and 24 h.
    const std::vector<double> times = {1.0, 7.0, 13.0, 19.0, 25.0};
    const std::vector<double> d = analyticalDrawdowns(analyticalModel(parsed(m)), 0, times);
    const std::vector<double> l = analyticalDrawdowns(analyticalModel(parsed(linearModel)), 0, times);
    // MPa per unit skin per m³/d (the program's exact constants).
    const double unitSkin = welltest::kExactUnitConstants.radialFlow * 1.0 * 1.2 / (20.0 * 10.0);
    const double rates[] = {50, 100, 150, 200, 0};
    // The extra skin D q acts on the rate q, hence the square. At 200 m³/d the extra skin is 0.01
    // * 200 = 2, and the added drop is 2 * 200 = 400 times unitSkin; at 50 m³/d it is 25 times. At
    // 25 h the rate is zero and the two drawdowns must coincide: earlier periods leave no
    // turbulent drop behind.
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(d[k] - l[k], unitSkin * 0.01 * rates[k] * rates[k], 1e-9) << k;
}

TEST(NonDarcySkin, ModelFileChecksTheCoefficient) {
    // Returns the error text, or an empty string if the model is accepted. The searches below then
    // find nothing and the expectation fails.
    const auto refusal = [](json m) {
        try {
            parsed(m);
        } catch (const ModelError& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    json negative = multiRateModel(-0.01);
    EXPECT_NE(refusal(negative).find("nonDarcySkin"), std::string::npos) << refusal(negative);
    json fractured = multiRateModel(0.01);
    fractured["wells"][0]["type"] = "fractured";
    fractured["wells"][0]["skin"] = 0;
    fractured["wells"][0]["fracture"] = {{"halfLength", 50}, {"conductivity", 1000}};
    // The wording is matched, not just the refusal, so that a fractured well turned down for some
    // other reason does not pass.
    EXPECT_NE(refusal(fractured).find("takes no rate-dependent skin"), std::string::npos) << refusal(fractured);
    // Field units: D per bbl/d, so that D q is the same skin; written and read back.
    Model metric = parsed(multiRateModel(0.01));
    // Changes only the units used for writing; the values held in the model stay metric.
    metric.units = UnitSystem::field;
    const json field = modelToJson(metric);
    // D is an inverse rate, so it is multiplied by the size of a barrel where a rate would be
    // divided. With 1 bbl/d about 0.159 m³/d, 0.01 becomes about 0.00159, and 100 bbl/d gives a
    // skin of 0.159 in either system.
    const double perBarrel = 0.01 * toMetric(1.0, Quantity::liquidRate, UnitSystem::field);
    EXPECT_NEAR(field["wells"][0]["nonDarcySkin"].get<double>(), perBarrel, 1e-15);
    EXPECT_NEAR(parsed(field).wells[0].nonDarcySkin, 0.01, 1e-15);
}

// Several rates are what separate S from D. At a steady 200 m³/d, S = 2 with D = 0.01 and S = 3
// with D = 0.005 both give a total skin of 4, but at 50 m³/d they give 2.5 and 3.25.
TEST(NonDarcySkin, MatchRecoversTheCoefficientFromNoisyAnalyticalData) {
    constexpr double kNoise = 0.0005;  // MPa
    const json truthModel = multiRateModel(0.01);
    const Model truth = parsed(truthModel);
    std::vector<double> times = plannedTimeNodes(truth);
    const std::vector<welltest::DataPoint> exact = analyticalHistory(truth, times);
    // A fixed seed repeats the same noise on each run, so the limits below do not pass or fail by
    // chance.
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, kNoise);
    MeasuredData data;
    data.source = "simulated";
    for (const welltest::DataPoint& p : exact) {
        data.time.push_back(p.x);
        data.pressure.push_back(p.y + noise(random));
    }
    // The fit starts well away from the truth: D 0.003 for 0.01, permeability 30 for 20, skin 4
    // for 2. Everything else in the start model already has its true value.
    json start = multiRateModel(0.003);
    start["reservoir"]["permeability"] = 30;
    start["wells"][0]["skin"] = 4;
    MatchProblem problem{start, {}, data};
    FreeParameter k, s, d;
    k.path = "/reservoir/permeability", k.lower = 1, k.upper = 1000;
    s.path = "/wells/0/skin", s.lower = -3, s.upper = 50;
    d.path = "/wells/0/nonDarcySkin";  // linear from 0 by default
    problem.settings.parameters = {k, s, d};
    problem.settings.startFromData = false;
    MatchControl control;
    control.analytic = true;
    const MatchResult r = fitModel(problem, control);
    // Looks a result up by path, so the checks do not depend on the order of the fitted
    // parameters. A missing path throws and fails the test.
    const auto fitted = [&r](const std::string& path) {
        for (const FittedParameter& f : r.parameters)
            if (f.parameter.path == path) return f;
        throw std::runtime_error("no parameter " + path);
    };
    const FittedParameter D = fitted("/wells/0/nonDarcySkin");
    std::printf("[ fitted ] k %.4g mD, S %.4g, D %.4g d/m3 in %d iterations\n", fitted("/reservoir/permeability").value,
                fitted("/wells/0/skin").value, D.value, r.iterations);
    // Neither scale nor label was set on the parameter above, so these two lines check the
    // defaults filled in for this path.
    EXPECT_EQ(D.parameter.scale, ParameterScale::linear);
    EXPECT_EQ(D.parameter.label, "D");
    EXPECT_LT(std::fabs(D.value / 0.01 - 1.0), 0.1);
    // The reported 95 % interval must contain the true value, which tests the error estimate as
    // well as the fitted number.
    EXPECT_TRUE(D.lower95 <= 0.01 && 0.01 <= D.upper95) << D.lower95 << " " << D.upper95;
    EXPECT_LT(std::fabs(fitted("/reservoir/permeability").value / 20.0 - 1.0), 0.01);
}
