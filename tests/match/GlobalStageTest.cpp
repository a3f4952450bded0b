// The match's global stage (match/GlobalStart.h) on data made by the
// analytical engine: a Latin hypercube over the bounds, local fits from the
// best few, the best of them taken; and when it runs by itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "match/ForwardRuns.h"
#include "match/GlobalStart.h"
#include "match/HistoryMatch.h"
#include "MatchTestCases.h"
#include "model/ModelFile.h"
#include "model/TimeNodes.h"

using namespace welltest::app;
using namespace welltest::matchtests;
using nlohmann::json;

namespace {

constexpr double kNoise = 0.0005;  // MPa

// A vertical well with storage and skin, far from its closed circle: a
// drawdown of `hours` and a build-up as long.
json wellModel(double k, double skin, double storage, double hours = 24.0) {
    json m = json::parse(R"({
      "reservoir": { "initialPressure": 30, "thickness": 10, "viscosity": 1, "volumeFactor": 1.2,
                     "porosity": 0.15, "totalCompressibility": 0.001 },
      "schedule": { "stepsPerDecade": 10, "firstTime": 0.002 },
      "wells": [ { "name": "W1", "location": [0, 0], "radius": 0.1 } ],
      "boundary": { "shape": "circle", "radius": 5000, "condition": "noFlow" } })");
    m["reservoir"]["permeability"] = k;
    m["wells"][0]["skin"] = skin;
    m["wells"][0]["storage"] = storage;
    m["wells"][0]["flowPeriods"] = {{{"duration", hours}, {"rate", 50}}, {{"duration", hours}, {"rate", 0}}};
    return m;
}

// The analytical engine's pressures at the model's time nodes, with noise.
MeasuredData analyticalData(const json& model, unsigned seed) {
    const ForwardOutcome truth = runAnalyticalForward(model, 0);
    EXPECT_TRUE(truth.ok) << truth.error;
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, kNoise);
    MeasuredData data;
    data.source = "analytical";
    for (const welltest::DataPoint& p : gaugeReadings(model, truth.history)) {
        data.time.push_back(p.x);
        data.pressure.push_back(p.y + noise(random));
    }
    return data;
}

FreeParameter parameter(const std::string& path, double lower, double upper, std::optional<double> start = {}) {
    return freeParameter(path, lower, upper, start);
}

MatchControl analytic() {
    MatchControl control;
    control.analytic = true;
    return control;
}

double value(const MatchResult& r, const std::string& path) { return fittedParameter(r, path).value; }

}  // namespace

TEST(GlobalStage, TheDesignIsAStudysLatinHypercubeInTheScaledUnknowns) {
    const json model = wellModel(20.0, 4.0, 0.05);
    ParameterSpace space(model, {parameter("/reservoir/permeability", 1, 1000), parameter("/wells/0/skin", -3, 50)},
                         {0.0, 0.0});
    const std::vector<double> u0 = space.toScaled(space.startValues());
    const int n = globalStageSamples(1);
    const std::vector<std::vector<double>> points = globalStagePoints(space, u0, {true, false}, n);
    ASSERT_EQ(static_cast<int>(points.size()), n);
    // k log-uniform over [1, 1000]: one point in each of n equal strata of
    // ln k; S held at its start.
    std::vector<int> strata(n, 0);
    for (const auto& u : points) {
        EXPECT_EQ(u[1], u0[1]);
        const double k = space.fromScaled(0, u[0]);
        ASSERT_TRUE(k >= 1.0 && k <= 1000.0) << k;
        ++strata[std::min(n - 1, static_cast<int>(std::log(k) / std::log(1000.0) * n))];
    }
    for (int s : strata) EXPECT_EQ(s, 1);
    EXPECT_EQ(globalStagePoints(space, u0, {true, false}, n), points) << "the same seed, the same design";
}

TEST(GlobalStage, FromAStartAnOrderOfMagnitudeOffTheBestLocalFitReachesTheTruth) {
    const MeasuredData data = analyticalData(wellModel(20.0, 4.0, 0.05), 3);
    // k and C a factor 15 off, S 16 off, each at a start of its own.
    MatchProblem problem{wellModel(20.0, 4.0, 0.05), {}, data};
    problem.settings.parameters = {parameter("/reservoir/permeability", 1, 1000, 300.0),
                                   parameter("/wells/0/skin", -3, 50, 20.0),
                                   parameter("/wells/0/storage", 0.001, 1, 0.003)};
    problem.settings.globalStage = GlobalStage::on;
    const MatchResult r = fitModel(problem, analytic());
    const GlobalStageReport& g = r.globalStage;
    ASSERT_TRUE(g.used) << g.reason;
    EXPECT_EQ(g.varied, (std::vector<std::string>{"k", "S", "C"})) << "pi starts from the record, not sampled";
    EXPECT_EQ(g.samples, globalStageSamples(3));
    EXPECT_EQ(g.runs, g.samples);
    EXPECT_TRUE(g.localFits >= 1 && g.localFits <= kGlobalStageLocalFits) << g.localFits;
    EXPECT_GE(g.chosen, 1);
    EXPECT_EQ(r.stop, MatchStop::converged) << r.stopReason;
    EXPECT_NEAR(value(r, "/reservoir/permeability") / 20.0, 1.0, 0.01);
    EXPECT_NEAR(value(r, "/wells/0/skin"), 4.0, 0.1);
    EXPECT_NEAR(value(r, "/wells/0/storage") / 0.05, 1.0, 0.02);
    EXPECT_NEAR(r.misfit.historyRms / kNoise, 1.0, 0.25);

    // Off, the same start gives one local fit and no design.
    problem.settings.globalStage = GlobalStage::off;
    const MatchResult plain = fitModel(problem, analytic());
    EXPECT_FALSE(plain.globalStage.used);
    EXPECT_LT(plain.forwardRuns, r.forwardRuns);
    std::printf("from k 300, S 20, C 0.003: global stage %d + %d runs, %d in all (k %.4g, %s); without it %d runs "
                "(k %.4g, %s)\n",
                g.runs, g.localRuns, r.forwardRuns, value(r, "/reservoir/permeability"), stopName(r.stop),
                plain.forwardRuns, value(plain, "/reservoir/permeability"), stopName(plain.stop));
}

TEST(GlobalStage, RunsByItselfOnlyWhereTheDataGiveNoStart) {
    // 24 h of radial flow at 10 steps per decade: the semilog line starts
    // k and S, but the storage has too few points for a unit slope, so C
    // has no start from the data.
    MatchProblem problem{wellModel(20.0, 4.0, 0.05), {}, analyticalData(wellModel(20.0, 4.0, 0.05), 5)};
    problem.settings.parameters = {parameter("/reservoir/permeability", 1, 1000), parameter("/wells/0/skin", -3, 50),
                                   parameter("/wells/0/storage", 0.001, 1)};
    EXPECT_EQ(prepareMatch(problem).unstarted, (std::vector<bool>{false, false, true, false}));
    const MatchResult r = fitModel(problem, analytic());
    EXPECT_TRUE(r.globalStage.used);
    EXPECT_EQ(r.globalStage.varied, std::vector<std::string>{"C"});
    EXPECT_NE(r.globalStage.reason.find("C: no start from the data"), std::string::npos) << r.globalStage.reason;
    EXPECT_EQ(r.stop, MatchStop::converged) << r.stopReason;
    EXPECT_NEAR(value(r, "/wells/0/storage") / 0.05, 1.0, 0.02);

    // Off: none.
    problem.settings.globalStage = GlobalStage::off;
    EXPECT_FALSE(fitModel(problem, analytic()).globalStage.used);
    // A start of its own for C: every parameter has one.
    problem.settings.globalStage = GlobalStage::automatic;
    problem.settings.parameters[2].start = 0.02;
    EXPECT_EQ(prepareMatch(problem).unstarted, std::vector<bool>(4, false));
    const MatchResult started = fitModel(problem, analytic());
    EXPECT_FALSE(started.globalStage.used) << started.globalStage.reason;
}

TEST(GlobalStage, TheMatchBlockTakesItsSettingAndRefusesOthers) {
    EXPECT_EQ(readMatchSettings(json::parse(R"({"globalStage": true})"), "match").globalStage, GlobalStage::on);
    EXPECT_EQ(readMatchSettings(json::parse(R"({"globalStage": "off"})"), "match").globalStage, GlobalStage::off);
    EXPECT_EQ(readMatchSettings(json::object(), "match").globalStage, GlobalStage::automatic);
    EXPECT_FALSE(readMatchSettings(json::parse(R"({"discretisationShift": false})"), "match").discretisationShift);
    for (const char* bad : {R"({"globalStage": "sometimes"})", R"({"globalStage": 3})", R"({"discretisationShift": 1})"}) {
        try {
            readMatchSettings(json::parse(bad), "match");
            ADD_FAILURE() << bad << " was taken";
        } catch (const welltest::app::ModelError& e) {
            EXPECT_NE(std::string(e.what()).find(json::parse(bad).begin().key()), std::string::npos) << e.what();
        }
    }
}

// A closed circle of 300 m started at 3000 m: there the data, whose pressure
// reaches a few hundred metres in 48 h, do not see it, so the local fit has
// no gradient to bring it in and ends with the boundary where it started,
// k, S and C bent to the rest ("the model does not reproduce the data").
// The design samples the radius over its bounds, and the local fit from its
// best point finds the boundary.
TEST(GlobalStage, RescuesAClosedBoundaryStartedAnOrderOfMagnitudeTooFar) {
    json truth = wellModel(20.0, 4.0, 0.05);
    truth["boundary"]["radius"] = 300.0;
    json start = truth;
    start["boundary"]["radius"] = 3000.0;
    MatchProblem problem{start, {}, analyticalData(truth, 11)};
    problem.settings.parameters = {parameter("/reservoir/permeability", 1, 1000, 60.0),
                                   parameter("/wells/0/skin", -3, 50, 8.0),
                                   parameter("/wells/0/storage", 0.001, 1, 0.1),
                                   parameter("/boundary/radius", 50, 10000, 3000.0)};
    problem.settings.globalStage = GlobalStage::off;
    const MatchResult plain = fitModel(problem, analytic());
    EXPECT_NE(plain.stop, MatchStop::converged) << plain.stopReason;
    EXPECT_FALSE(plain.judgement.reproduces);
    EXPECT_GT(value(plain, "/boundary/radius"), 1000.0) << "the radius never came in";

    problem.settings.globalStage = GlobalStage::on;
    const MatchResult r = fitModel(problem, analytic());
    ASSERT_TRUE(r.globalStage.used);
    EXPECT_EQ(r.stop, MatchStop::converged) << r.stopReason;
    EXPECT_TRUE(r.judgement.reproduces);
    EXPECT_NEAR(value(r, "/reservoir/permeability") / 20.0, 1.0, 0.01);
    EXPECT_NEAR(value(r, "/wells/0/skin"), 4.0, 0.1);
    EXPECT_NEAR(value(r, "/wells/0/storage") / 0.05, 1.0, 0.02);
    const FittedParameter& radius = fittedParameter(r, "/boundary/radius");
    EXPECT_NEAR(radius.value / 300.0, 1.0, 0.02);
    EXPECT_TRUE(radius.lower95 <= 300.0 && 300.0 <= radius.upper95) << radius.lower95 << " " << radius.upper95;
    std::printf("closed circle of 300 m started at 3000 m: without the global stage R %.4g m (%s, %d runs, RMS %.2g MPa); "
                "with it R %.4g m (%s, %d runs, %d of them the design's, RMS %.2g MPa)\n",
                value(plain, "/boundary/radius"), stopName(plain.stop), plain.forwardRuns, plain.misfit.historyRms,
                radius.value, stopName(r.stop), r.forwardRuns, r.globalStage.runs, r.misfit.historyRms);
}

// Each local fit has a cap of its own: one that ends at it leaves the next
// its runs (its start's Jacobian included), so every start is tried.
TEST(GlobalStage, ALocalFitAtItsCapLeavesTheNextItsRuns) {
    MatchProblem problem{wellModel(20.0, 4.0, 0.05), {}, analyticalData(wellModel(20.0, 4.0, 0.05), 3)};
    problem.settings.parameters = {parameter("/reservoir/permeability", 1, 1000, 300.0),
                                   parameter("/wells/0/skin", -3, 50, 20.0),
                                   parameter("/wells/0/storage", 0.001, 1, 0.003)};
    problem.settings.globalStage = GlobalStage::on;
    problem.settings.maxRuns = 15;
    const MatchResult r = fitModel(problem, analytic());
    EXPECT_EQ(r.stop, MatchStop::runLimit) << r.stopReason;
    EXPECT_EQ(r.globalStage.localFits, kGlobalStageLocalFits);
    EXPECT_GT(r.forwardRuns, r.globalStage.runs + 2 * problem.settings.maxRuns) << "three local fits ran";
}
