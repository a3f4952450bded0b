// A match of phase redistribution in the wellbore: data made by the
// analytical catalogue (Fair's exponential and Hegeman's error-function
// storage change) with gauge noise, fitted by the same catalogue from a
// start a factor 3 off in the change's pressure C_φ and time α, and in k,
// S and C. The hump above the unit slope is what holds C_φ and α: the
// truth must come back inside the intervals.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "match/ForwardRuns.h"
#include "match/HistoryMatch.h"
#include "MatchTestCases.h"

using namespace welltest::app;
using namespace welltest::matchtests;
using nlohmann::json;

namespace {

// Standard deviation of the gauge noise. It both scatters the synthetic readings and scales the
// residual check at the end, so the two stay consistent if it is changed.
constexpr double kNoise = 0.0005;  // MPa

// Builds both the true model and the starting model, so the two differ only in the arguments. The
// well flows for 24 h at rate 50 and is then shut in for 24 h.
json redistributingWell(const std::string& form, double k, double skin, double storage, double pressure,
                        double time) {
    json m = json::parse(R"({
      "reservoir": { "initialPressure": 30, "thickness": 10, "viscosity": 1, "volumeFactor": 1.2,
                     "porosity": 0.15, "totalCompressibility": 0.001 },
      "schedule": { "stepsPerDecade": 12, "firstTime": 0.001 },
      "wells": [ { "name": "W1", "location": [0, 0], "radius": 0.1,
                   "flowPeriods": [ { "duration": 24, "rate": 50 }, { "duration": 24, "rate": 0 } ] } ],
      "boundary": { "shape": "circle", "radius": 3000, "condition": "noFlow" } })");
    m["reservoir"]["permeability"] = k;
    m["wells"][0]["skin"] = skin;
    m["wells"][0]["storage"] = storage;
    m["wells"][0]["changingStorage"] = {{"form", form}, {"pressure", pressure}, {"time", time}};
    return m;
}

// Runs the model once and adds an independent normal error to each gauge reading. The fixed seed
// gives the same noise sequence on each run. A failed forward run is reported but does not stop
// the function, so data may then come back empty or short.
MeasuredData noisyData(const json& model, unsigned seed) {
    const ForwardOutcome truth = runAnalyticalForward(model, 0);
    EXPECT_TRUE(truth.ok) << truth.error;
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, kNoise);
    MeasuredData data;
    data.source = "simulated";
    for (const welltest::DataPoint& p : gaugeReadings(model, truth.history)) {
        data.time.push_back(p.x);
        data.pressure.push_back(p.y + noise(random));
    }
    return data;
}

}  // namespace

TEST(ChangingStorageMatch, RecoversThePressureAndTimeOfTheChangeWithinTheirIntervals) {
    // The true pressure and time of each form. Tripling the one and dividing the other by three
    // starts the exponential case at 1.5 and about 0.017, and the error-function case at 0.9 and
    // about 0.033, all inside the bounds set below.
    const struct {
        const char* form;
        double pressure, time;
    } cases[] = {{"exponential", 0.5, 0.05}, {"errorFunction", 0.3, 0.1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        const MeasuredData data = noisyData(redistributingWell(c.form, 20.0, 3.0, 0.02, c.pressure, c.time), 11);
        MatchProblem problem{redistributingWell(c.form, 10.0, 6.0, 0.05, c.pressure * 3.0, c.time / 3.0), {}, data};
        // The paths must name the same JSON fields that redistributingWell fills in, and the
        // bounds must enclose both the start and the truth.
        problem.settings.parameters = {freeParameter("/reservoir/permeability", 1, 1000), freeParameter("/wells/0/skin", -3, 50),
                                       freeParameter("/wells/0/storage", 0.001, 1),
                                       freeParameter("/wells/0/changingStorage/pressure", 0.01, 5),
                                       freeParameter("/wells/0/changingStorage/time", 0.001, 2)};
        problem.settings.parallelRuns = 2;
        // Keeps the fit starting from the offset values in the model, which is the point of the
        // test.
        problem.settings.startFromData = false;
        problem.settings.maxRuns = 1000;  // six parameters with the free initial pressure; milliseconds a run
        MatchControl control;
        control.analytic = true;
        const MatchResult r = fitModel(problem, control);

        EXPECT_EQ(r.stop, MatchStop::converged) << r.stopReason;
        // Tolerances are relative: 0.01 on a permeability of 20 accepts 19.8 to 20.2. Skin is left
        // out and checked below by absolute difference.
        const struct {
            const char* path;
            double truth, tolerance;
        } truths[] = {{"/reservoir/permeability", 20.0, 0.01},
                      {"/wells/0/storage", 0.02, 0.03},
                      {"/wells/0/changingStorage/pressure", c.pressure, 0.05},
                      {"/wells/0/changingStorage/time", c.time, 0.05}};
        for (const auto& t : truths) {
            const FittedParameter& f = fittedParameter(r, t.path);
            EXPECT_LT(std::fabs(f.value / t.truth - 1.0), t.tolerance) << f.parameter.label << " = " << f.value;
            EXPECT_TRUE(f.lower95 <= t.truth && t.truth <= f.upper95)
                << f.parameter.label << ": truth " << t.truth << " outside [" << f.lower95 << ", " << f.upper95 << "]";
        }
        EXPECT_NEAR(fittedParameter(r, "/wells/0/skin").value, 3.0, 0.1);
        // The residual RMS must lie between 0.0004 and 0.0006 MPa. A larger one means the fit
        // misses the data, a smaller one that the residuals hold less than the added noise.
        EXPECT_NEAR(r.misfit.historyRms / kNoise, 1.0, 0.2);
        std::printf("[ fitted ] %s: Cphi %.4g MPa, alpha %.4g h, k %.4g mD in %d runs\n", c.form,
                    fittedParameter(r, "/wells/0/changingStorage/pressure").value,
                    fittedParameter(r, "/wells/0/changingStorage/time").value, fittedParameter(r, "/reservoir/permeability").value,
                    r.forwardRuns);
    }
}
