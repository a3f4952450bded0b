// The discretisation shift of a numerical fit (match/DiscretisationShift.h):
// data from the analytical solution of a well with storage and skin, fitted
// by a deliberately coarse numerical model (10 steps per decade, a coarse
// mesh), whose own error moves the fit off the truth; the refined run's
// Gauss-Newton step points back towards it, and the reported interval adds
// the whole error it stands for to the noise's, and holds the truth.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "match/DiscretisationShift.h"
#include "match/ForwardRuns.h"
#include "match/HistoryMatch.h"
#include "model/ModelFile.h"
#include "model/TimeNodes.h"

using namespace welltest::app;
using nlohmann::json;

namespace {

json coarseModel() {
    return json::parse(R"({
      "reservoir": { "initialPressure": 30, "thickness": 10, "viscosity": 1, "volumeFactor": 1.2,
                     "porosity": 0.15, "totalCompressibility": 0.001, "permeability": 20 },
      "schedule": { "stepsPerDecade": 8, "firstTime": 0.01 },
      "mesh": { "wellSegments": 24, "ringRatio": 3 },
      "wells": [ { "name": "W1", "location": [0, 0], "radius": 0.1, "skin": 4, "storage": 0.05,
                   "flowPeriods": [ { "duration": 12, "rate": 50 }, { "duration": 12, "rate": 0 } ] } ],
      "boundary": { "shape": "circle", "radius": 2000, "condition": "noFlow" } })");
}

// The analytical solution at the model's time nodes from its first time
// on, with gauge noise.
MeasuredData analyticalData(const json& truth, double sigma, unsigned seed) {
    const ForwardOutcome exact = runAnalyticalForward(truth, 0);
    EXPECT_TRUE(exact.ok) << exact.error;
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    MeasuredData data;
    data.source = "analytical";
    for (const welltest::DataPoint& p : exact.history) {
        const double elapsed = p.x > 12.0 ? p.x - 12.0 : p.x;
        if (p.x > 0.0 && elapsed < 0.01 * (1.0 - 1e-9)) continue;
        data.time.push_back(p.x);
        data.pressure.push_back(p.y + noise(random));
    }
    return data;
}

// k and S free, from the model's values, the initial pressure held.
MatchProblem kAndSkin(const json& model, const MeasuredData& data) {
    MatchProblem problem{model, {}, data};
    FreeParameter k;
    k.path = "/reservoir/permeability";
    k.lower = 1;
    k.upper = 1000;
    FreeParameter skin;
    skin.path = "/wells/0/skin";
    skin.lower = -3;
    skin.upper = 50;
    problem.settings.parameters = {k, skin};
    problem.settings.startFromData = false;
    problem.settings.freeInitialPressure = false;
    problem.settings.parallelRuns = 3;
    return problem;
}

}  // namespace

TEST(DiscretisationShift, TheRefinedRunMovesACoarseFitTowardsTheTruthAndWidensItsInterval) {
    const json truth = coarseModel();
    MatchProblem problem = kAndSkin(truth, analyticalData(truth, 0.0005, 21));
    const MatchResult r = fitModel(problem);

    ASSERT_TRUE(r.discretisation.estimated) << r.discretisation.reason;
    EXPECT_NE(r.discretisation.reason.find("2x steps per decade (8 -> 16)"), std::string::npos)
        << r.discretisation.reason;
    EXPECT_NE(r.discretisation.reason.find("wellSegments 24 -> 36"), std::string::npos) << r.discretisation.reason;
    EXPECT_EQ(r.discretisation.runs, 1);
    const double truths[] = {20.0, 4.0};
    for (int j = 0; j < 2; ++j) {
        const FittedParameter& f = r.parameters[j];
        ASSERT_TRUE(f.discretisationShift) << f.parameter.label;
        const double error = f.value - truths[j];
        // The shift points back at the truth, and takes up a good part of the error.
        EXPECT_LT(*f.discretisationShift * error, 0.0) << f.parameter.label << " " << f.value << " shift "
                                                       << *f.discretisationShift;
        EXPECT_LT(std::fabs(error + *f.discretisationShift), std::fabs(error)) << f.parameter.label;
        // The reported interval adds the whole error the shift stands for
        // to the noise's half-width, and holds the truth, which the noise's
        // alone and a root-sum-square with the shift itself do not.
        ASSERT_TRUE(f.discretisationError) << f.parameter.label;
        // (in the scaled unknown: ln x for k)
        const bool log = f.parameter.scale == ParameterScale::log;
        const auto scaled = [&](double change) { return log ? std::log1p(change / f.value) : change; };
        EXPECT_NEAR(scaled(*f.discretisationError) / scaled(*f.discretisationShift), kDiscretisationErrorPerShift,
                    1e-6)
            << f.parameter.label;
        const double noise = 0.5 * (f.noiseUpper95 - f.noiseLower95);
        const double half = 0.5 * (f.upper95 - f.lower95);
        EXPECT_NEAR(half, noise + std::fabs(*f.discretisationError), 0.05 * half) << f.parameter.label;
        EXPECT_TRUE(f.lower95 <= truths[j] && truths[j] <= f.upper95)
            << f.parameter.label << " " << f.value << " [" << f.lower95 << ", " << f.upper95 << "]";
        EXPECT_GT(std::fabs(error), std::hypot(noise, *f.discretisationShift)) << f.parameter.label;
        std::printf("%s = %.5g, truth %g: noise ±%.2g, shift %+.2g, discretisation ±%.2g, 95 %% [%.5g, %.5g]\n",
                    f.parameter.label.c_str(), f.value, truths[j], noise, *f.discretisationShift,
                    std::fabs(*f.discretisationError), f.lower95, f.upper95);
    }

    // The analytical engine has nothing to refine; turned off, no run.
    MatchControl analytic;
    analytic.analytic = true;
    const MatchResult a = fitModel(problem, analytic);
    EXPECT_FALSE(a.discretisation.estimated);
    EXPECT_NE(a.discretisation.reason.find("not applicable"), std::string::npos) << a.discretisation.reason;
    EXPECT_FALSE(a.parameters[0].discretisationShift);
    EXPECT_EQ(a.parameters[0].lower95, a.parameters[0].noiseLower95);
    problem.settings.discretisationShift = false;
    const MatchResult off = fitModel(problem);
    EXPECT_FALSE(off.discretisation.estimated);
    EXPECT_EQ(off.forwardRuns + 1, r.forwardRuns) << "one run for the estimate";
}

// Where the model's own error is small beside the noise (the program's mesh
// defaults and 20 steps per decade, which put k 0.7 % low, against a gauge
// of 0.01 MPa: the refinement moves k and S by about their noise
// half-widths), the interval holds the truth and stays within 5 times the
// noise's own width: the model part does not swamp what the data can tell.
// (With 0.002 MPa the same model's error is 8 times the noise's half-width,
// and the interval 9 times as wide: there the model, not the gauge, limits
// the fit, and the interval says so.)
TEST(DiscretisationShift, WhereTheModelErrorIsSmallTheIntervalStaysNearTheNoises) {
    json truth = coarseModel();
    truth.erase("mesh");
    truth["schedule"]["stepsPerDecade"] = 20;
    const MatchResult r = fitModel(kAndSkin(truth, analyticalData(truth, 0.01, 22)));
    ASSERT_TRUE(r.discretisation.estimated) << r.discretisation.reason;
    const double truths[] = {20.0, 4.0};
    for (int j = 0; j < 2; ++j) {
        const FittedParameter& f = r.parameters[j];
        ASSERT_TRUE(f.discretisationError) << f.parameter.label;
        const double noise = 0.5 * (f.noiseUpper95 - f.noiseLower95);
        const double half = 0.5 * (f.upper95 - f.lower95);
        EXPECT_LT(std::fabs(*f.discretisationShift), 1.5 * noise)
            << f.parameter.label << ": the refined model moves it by about the noise's half-width or less";
        EXPECT_LE(half, 5.0 * noise) << f.parameter.label;
        EXPECT_TRUE(f.lower95 <= truths[j] && truths[j] <= f.upper95)
            << f.parameter.label << " " << f.value << " [" << f.lower95 << ", " << f.upper95 << "]";
        std::printf("%s = %.5g, truth %g: noise ±%.2g, discretisation ±%.2g: the interval %.2f times the noise's\n",
                    f.parameter.label.c_str(), f.value, truths[j], noise, std::fabs(*f.discretisationError),
                    half / noise);
    }
}

// The console's line of the refinement quotes the mesh's far size in the
// file's units; the refined document stays metric.
TEST(DiscretisationShift, TheRefinementIsDescribedInTheFilesUnits) {
    const json model = json::parse(R"({
      "reservoir": { "initialPressure": 30, "permeability": 50, "thickness": 10, "viscosity": 1,
                     "volumeFactor": 1.2, "porosity": 0.15, "totalCompressibility": 0.001 },
      "wells": [ { "name": "W1", "location": [0, 0], "radius": 0.1,
                   "flowPeriods": [ { "duration": 24, "rate": 80 } ] } ],
      "boundary": { "shape": "circle", "radius": 1000 },
      "mesh": { "farSize": 304.8 }
    })");
    const RefinedModel metric = refinedModel(model), field = refinedModel(model, UnitSystem::field);
    EXPECT_NE(metric.description.find("farSize 304.8 -> 203.2 m,"), std::string::npos) << metric.description;
    EXPECT_NE(field.description.find("farSize 1000 -> 666.7 ft,"), std::string::npos) << field.description;
    EXPECT_EQ(field.document, metric.document);
}
