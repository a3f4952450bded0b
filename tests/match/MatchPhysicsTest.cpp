// History matches on data the project makes itself: a model run by the
// program, its well pressure sampled at the time nodes with Gaussian noise
// of 0.0005 MPa (seeded), fitted again from a start far off.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <string>

#include "match/ForwardRuns.h"
#include "match/HistoryMatch.h"
#include "MatchTestCases.h"
#include "model/ModelFile.h"

using namespace welltest::app;
using namespace welltest::matchtests;
using nlohmann::json;

namespace {

constexpr double kNoise = 0.0005;  // MPa

// A vertical well with storage and skin, 24 h of drawdown and 24 h of
// build-up, optionally near a sealing fault parallel to the x axis.
json wellModel(double k, double skin, double storage, std::optional<double> fault = std::nullopt,
               double radius = 600.0) {
    json m = json::parse(R"({
      "reservoir": { "initialPressure": 30, "thickness": 10, "viscosity": 1, "volumeFactor": 1.2,
                     "porosity": 0.15, "totalCompressibility": 0.001 },
      "schedule": { "stepsPerDecade": 10, "firstTime": 0.002 },
      "wells": [ { "name": "W1", "location": [0, 0], "radius": 0.1,
                   "flowPeriods": [ { "duration": 24, "rate": 50 }, { "duration": 24, "rate": 0 } ] } ],
      "boundary": { "shape": "circle", "condition": "noFlow" } })");
    m["reservoir"]["permeability"] = k;
    m["wells"][0]["skin"] = skin;
    m["wells"][0]["storage"] = storage;
    m["boundary"]["radius"] = radius;
    if (fault) m["barriers"] = {{{"name", "F1"}, {"start", {-400, *fault}}, {"end", {400, *fault}}, {"width", 10}}};
    return m;
}

// The model's pressures at the times it reports (time 0, then from its first
// time on after each change of rate), with noise.
MeasuredData simulatedData(const json& model, unsigned seed, double sigma = kNoise) {
    ForwardRunner runner(1, nullptr);
    const ForwardOutcome truth = runner.run({model}, 0).at(0);
    EXPECT_TRUE(truth.ok) << truth.error;
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    MeasuredData data;
    data.source = "simulated";
    for (const welltest::DataPoint& p : gaugeReadings(model, truth.history)) {
        data.time.push_back(p.x);
        data.pressure.push_back(p.y + noise(random));
    }
    return data;
}

FreeParameter parameter(const std::string& path, double lower, double upper,
                        std::optional<ParameterScale> scale = std::nullopt) {
    return freeParameter(path, lower, upper, std::nullopt, scale);
}

// The forward runs side by side in worker processes of the program, as
// `welltest match` runs them: threads of one process are no faster than
// one run after the other.
MatchControl inWorkers() {
    MatchControl control;
    control.workerProgram = WELLTEST_PROGRAM;
    return control;
}

void expectWithin(const FittedParameter& f, double truth, double tolerance, bool relative) {
    const double error = relative ? std::fabs(f.value / truth - 1.0) : std::fabs(f.value - truth);
    EXPECT_LT(error, tolerance) << f.parameter.label << " = " << f.value << ", truth " << truth;
    EXPECT_TRUE(f.lower95 <= truth && truth <= f.upper95)
        << f.parameter.label << ": truth " << truth << " outside [" << f.lower95 << ", " << f.upper95 << "]";
    EXPECT_TRUE(f.determined) << f.warning;
}

}  // namespace

TEST(Match, SlowThreeParametersFromAFarStartRecoverTheTruthWithinTheirIntervals) {
    const MeasuredData data = simulatedData(wellModel(20.0, 4.0, 0.05), 7);
    MatchProblem problem{wellModel(10.0, 12.0, 0.1), {}, data};
    problem.settings.parameters = {parameter("/reservoir/permeability", 1, 1000),
                                   parameter("/wells/0/skin", -3, 50), parameter("/wells/0/storage", 0.001, 1)};
    problem.settings.parallelRuns = 4;
    problem.settings.startFromData = false;  // from the far start, not the data's straight lines
    // The data are this model's own pressures: its discretisation is no
    // error against them (DiscretisationShiftTest fits the analytical truth).
    problem.settings.discretisationShift = false;
    int lines = 0;
    MatchControl control = inWorkers();
    control.progress = [&lines](const MatchProgress&) { ++lines; };
    const MatchResult r = fitModel(problem, control);

    EXPECT_EQ(r.stop, MatchStop::converged) << r.stopReason;
    expectWithin(fittedParameter(r, "/reservoir/permeability"), 20.0, 0.01, true);
    expectWithin(fittedParameter(r, "/wells/0/skin"), 4.0, 0.05, false);
    expectWithin(fittedParameter(r, "/wells/0/storage"), 0.05, 0.01, true);
    // The misfit is the noise, and the scatter of the residuals says so.
    EXPECT_NEAR(r.misfit.historyRms / kNoise, 1.0, 0.2);
    EXPECT_NEAR(r.residualStdDev / kNoise, 1.0, 0.2);
    // The initial pressure is free from the data's static record (their
    // point at time 0), found as well, and said so; nothing else is doubted.
    ASSERT_EQ(r.parameters.size(), 4u);
    EXPECT_EQ(r.parameters[3].parameter.label, "pi");
    EXPECT_NEAR(r.parameters[3].value, 30.0, 3.0 * kNoise);
    ASSERT_EQ(r.warnings.size(), 1u) << r.warnings.back();
    EXPECT_NE(r.warnings[0].find("pi is free"), std::string::npos) << r.warnings[0];
    EXPECT_TRUE(r.judgement.reproduces) << r.judgement.verdict;
    // k, C and a positive skin leave the geometry alone: one mesh for every
    // run of a worker, whatever the values.
    EXPECT_LE(r.meshings, problem.settings.parallelRuns);
    EXPECT_TRUE(r.inProcesses);
    EXPECT_EQ(lines, r.iterations + 1) << "a line per iteration, and one for the start";
    EXPECT_NEAR(r.fittedModel["reservoir"]["permeability"].get<double>(), fittedParameter(r, "/reservoir/permeability").value,
                0.0);
    EXPECT_NO_THROW(parseModel(r.fittedModel.dump()));
    EXPECT_GT(std::fabs(r.correlation[0][1]), 0.5) << "k and S go together through the radial-flow level";
}

// A fissured reservoir (ω = 0.1, λ = 2e-6: the valley's minimum near 2 h,
// inside the drawdown), k, S, C, ω and λ free, ω and λ started a factor 3
// off on their log scales.
TEST(Match, SlowDoublePorosityRecoversOmegaAndLambda) {
    const auto fissured = [](double k, double skin, double storage, double omega, double lambda) {
        json m = wellModel(k, skin, storage);
        m["reservoir"]["doublePorosity"] = {{"omega", omega}, {"lambda", lambda}};
        return m;
    };
    const MeasuredData data = simulatedData(fissured(20.0, 2.0, 0.01, 0.1, 2e-6), 13);
    MatchProblem problem{fissured(10.0, 6.0, 0.03, 0.3, 6e-6), {}, data};
    problem.settings.parameters = {parameter("/reservoir/permeability", 1, 1000), parameter("/wells/0/skin", -3, 50),
                                   parameter("/wells/0/storage", 0.001, 1),
                                   parameter("/reservoir/doublePorosity/omega", 0.001, 1),
                                   parameter("/reservoir/doublePorosity/lambda", 1e-9, 1e-3)};
    problem.settings.parallelRuns = 4;
    problem.settings.startFromData = false;
    const MatchResult r = fitModel(problem, inWorkers());

    EXPECT_EQ(r.stop, MatchStop::converged) << r.stopReason;
    expectWithin(fittedParameter(r, "/reservoir/permeability"), 20.0, 0.01, true);
    expectWithin(fittedParameter(r, "/reservoir/doublePorosity/omega"), 0.1, 0.05, true);
    expectWithin(fittedParameter(r, "/reservoir/doublePorosity/lambda"), 2e-6, 0.05, true);
    std::printf("[ fitted ] k %.4g mD, omega %.4g, lambda %.4g in %d iterations\n",
                fittedParameter(r, "/reservoir/permeability").value, fittedParameter(r, "/reservoir/doublePorosity/omega").value,
                fittedParameter(r, "/reservoir/doublePorosity/lambda").value, r.iterations);
    EXPECT_NEAR(r.misfit.historyRms / kNoise, 1.0, 0.2);
}

TEST(Match, SlowASparseRecordReachesTheMinimumThroughDampedFirstSteps) {
    // 24 points, every third time node, near a fault at 100 m, fitted for
    // k and the fault's distance from 250 m, where the data hardly see it:
    // its Jacobian column is small beside k's, so Levenberg's damping holds
    // its first steps short and they lower the cost by less than the
    // tolerance on its fall, 0.1 / (n − P), though nearly all of the cost
    // is the fault's. The minimiser's relative-cost test alone stopped
    // there, with the fault far off and intervals that excluded it.
    const double truth = 100.0;
    const MeasuredData all = simulatedData(wellModel(20.0, 4.0, 0.05, truth), 17);
    MeasuredData data = all;
    data.time.clear();
    data.pressure.clear();
    for (std::size_t i = 0; i < all.time.size(); i += 3) {
        data.time.push_back(all.time[i]);
        data.pressure.push_back(all.pressure[i]);
    }
    MatchProblem problem{wellModel(20.0, 4.0, 0.05, 250.0), {}, data};
    problem.settings.parameters = {parameter("/reservoir/permeability", 1, 1000),
                                   parameter("/barriers/0/distance", 20, 400)};
    problem.settings.parallelRuns = 3;
    problem.settings.startFromData = false;
    problem.settings.freeInitialPressure = false;  // k and the fault alone, as in the case this reproduces
    int refused = 0;
    std::vector<double> rms;  // at each accepted point
    MatchControl control = inWorkers();
    control.progress = [&](const MatchProgress& p) {
        refused += !p.improved;
        if (p.improved) rms.push_back(p.rms);
    };
    const MatchResult r = fitModel(problem, control);
    // The case holds what fooled the minimiser's own test: an accepted step,
    // not the last, that lowered the cost by less than 0.1 / (n − P).
    const double tolerance = 0.1 / (static_cast<double>(data.time.size()) - 2.0);
    int damped = 0;
    for (std::size_t i = 1; i + 1 < rms.size(); ++i) damped += 1.0 - std::pow(rms[i] / rms[i - 1], 2) < tolerance;
    EXPECT_GT(damped, 0) << "no damped step on the way: the case does not show the fault";

    EXPECT_EQ(r.stop, MatchStop::converged) << r.stopReason;
    EXPECT_NE(r.stopReason.find("the misfit stopped falling"), std::string::npos) << r.stopReason;
    expectWithin(fittedParameter(r, "/reservoir/permeability"), 20.0, 0.02, true);
    expectWithin(fittedParameter(r, "/barriers/0/distance"), truth, 0.05, true);
    EXPECT_NEAR(r.misfit.historyRms / kNoise, 1.0, 0.4) << "at the noise, not above it";
    std::printf("sparse record: %d points, %d iterations (%d steps refused), %d runs, RMS %.3g MPa\n",
                static_cast<int>(data.time.size()), r.iterations, refused, r.forwardRuns, r.misfit.historyRms);
}

TEST(Match, SlowAHomogeneousModelOnDataNearAFaultDoesNotReproduceThem) {
    // The fault at 60 m doubles the derivative after a few hours; no k, S
    // and C of an infinite-acting well can follow it.
    const MeasuredData data = simulatedData(wellModel(20.0, 4.0, 0.05, 60.0), 19);
    MatchProblem problem{wellModel(20.0, 4.0, 0.05), {}, data};
    problem.settings.parameters = {parameter("/reservoir/permeability", 1, 1000),
                                   parameter("/wells/0/skin", -3, 50), parameter("/wells/0/storage", 0.001, 1)};
    problem.settings.parallelRuns = 4;
    const MatchResult r = fitModel(problem, inWorkers());

    EXPECT_EQ(r.stop, MatchStop::noFit) << r.stopReason;
    EXPECT_NE(r.stopReason.find("the model does not reproduce the data"), std::string::npos) << r.stopReason;
    EXPECT_NE(r.stopReason.find("period 2"), std::string::npos) << "where it fails: " << r.stopReason;
    ASSERT_TRUE(r.judgement.scatter);
    EXPECT_NEAR(*r.judgement.scatter / kNoise, 1.0, 0.3) << "the gauge's scatter, whatever the misfit";
    EXPECT_GT(r.judgement.rms, 3.0 * *r.judgement.scatter);
    for (const FittedParameter& f : r.parameters) EXPECT_FALSE(f.determined) << f.parameter.label;
}

TEST(Match, SlowFourParametersFindAFaultsDistance) {
    const MeasuredData data = simulatedData(wellModel(20.0, 4.0, 0.05, 60.0), 11);
    MatchProblem problem{wellModel(10.0, 12.0, 0.1, 90.0), {}, data};
    problem.settings.parameters = {parameter("/reservoir/permeability", 1, 1000), parameter("/wells/0/skin", -3, 50),
                                   parameter("/wells/0/storage", 0.001, 1), parameter("/barriers/0/distance", 20, 400)};
    problem.settings.startFromData = false;
    const MatchResult r = fitModel(problem, inWorkers());

    EXPECT_EQ(r.stop, MatchStop::converged) << r.stopReason;
    const FittedParameter& distance = fittedParameter(r, "/barriers/0/distance");
    expectWithin(distance, 60.0, 0.02, true);
    EXPECT_TRUE(distance.parameter.remeshes);
    EXPECT_GT(distance.stepSignal, 3.0 * distance.meshNoise);
    EXPECT_LT(std::fabs(fittedParameter(r, "/reservoir/permeability").value / 20.0 - 1.0), 0.01);
    EXPECT_GT(r.meshings, 2) << "a new mesh for every distance tried";
}

TEST(Match, SlowAFaultBeyondTheRadiusOfInvestigationIsNotDetermined) {
    // At 48 h the pressure has reached about 300 m; the fault is at 800 m.
    const MeasuredData data = simulatedData(wellModel(20.0, 4.0, 0.05, 800.0, 1500.0), 13);
    MatchProblem problem{wellModel(10.0, 4.0, 0.05, 600.0, 1500.0), {}, data};
    problem.settings.parameters = {parameter("/reservoir/permeability", 1, 1000),
                                   parameter("/barriers/0/distance", 20, 1200)};
    problem.settings.startFromData = false;
    const MatchResult r = fitModel(problem, inWorkers());

    EXPECT_LT(std::fabs(fittedParameter(r, "/reservoir/permeability").value / 20.0 - 1.0), 0.01);
    EXPECT_TRUE(fittedParameter(r, "/reservoir/permeability").determined);
    const FittedParameter& distance = fittedParameter(r, "/barriers/0/distance");
    EXPECT_FALSE(distance.determined);
    EXPECT_TRUE(!std::isfinite(distance.upper95) || distance.upper95 / distance.lower95 > 2.0)
        << "[" << distance.lower95 << ", " << distance.upper95 << "] is a false precision";
    EXPECT_NE(distance.warning.find("radius of investigation"), std::string::npos) << distance.warning;
    bool warned = false;
    for (const std::string& w : r.warnings) warned |= w.find(distance.parameter.label) != std::string::npos;
    EXPECT_TRUE(warned);
}

TEST(Match, RunsSideBySideInThreadsOrWorkerProcessesEqualRunsOfTheirOwn) {
    std::vector<json> models;
    for (double k : {10.0, 20.0, 40.0}) {
        models.push_back(wellModel(k, 2.0, 0.02));
        models.back()["schedule"]["stepsPerDecade"] = 5;
    }
    // Threads of this process on one shared mesh, and two worker processes
    // with meshes of their own (one takes two of the runs).
    ForwardRunner threads(3, nullptr);
    ForwardRunner processes(2, nullptr, WELLTEST_PROGRAM);
    ASSERT_TRUE(processes.inProcesses());
    const std::vector<ForwardOutcome> shared = threads.run(models, 0), apart = processes.run(models, 0);
    EXPECT_EQ(threads.meshings(), 1);
    EXPECT_EQ(processes.meshings(), 2) << "one mesh per worker, kept for its next run";
    for (std::size_t i : {0, 2}) {
        ForwardRunner alone(1, nullptr);
        const ForwardOutcome own = alone.run({models[i]}, 0).at(0);
        ASSERT_TRUE(shared[i].ok && apart[i].ok && own.ok) << shared[i].error << apart[i].error << own.error;
        ASSERT_EQ(shared[i].history.size(), own.history.size());
        ASSERT_EQ(apart[i].history.size(), own.history.size());
        for (std::size_t j = 0; j < own.history.size(); ++j) {
            ASSERT_EQ(shared[i].history[j].y, own.history[j].y) << "model " << i << ", time node " << j;
            ASSERT_EQ(apart[i].history[j].y, own.history[j].y) << "model " << i << ", time node " << j;
        }
    }
    // A model the program refuses comes back refused, from a worker too.
    json outside = models[0];
    outside["wells"][0]["location"] = {5000, 0};
    const ForwardOutcome refused = processes.run({outside}, 0).at(0);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.refused) << refused.error;
}
