// A gas well matched on its gauge: the program's own gas run (pseudo-
// pressure, the properties frozen at p_i) of a well with storage, skin and
// non-Darcy skin, four increasing rates and a build-up, its well pressures
// read with gauge noise and fitted again from a start far off, k, S and D
// free. The numerical engine runs gas (the analytical one refuses it), so
// the mesh is coarse and the data sparse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "match/ForwardRuns.h"
#include "match/HistoryMatch.h"
#include "MatchTestCases.h"

using namespace welltest::app;
using namespace welltest::matchtests;
using nlohmann::json;

namespace {

constexpr double kNoise = 0.001;  // MPa

// The sour gas of examples/gas-well.json at 90 °C and 30 MPa; 6 h each of
// 100 000 to 250 000 Sm³/d, then 12 h shut in.
json gasWell(double k, double skin, double nonDarcy) {
    json m = json::parse(R"({
      "reservoir": { "initialPressure": 30, "thickness": 15, "porosity": 0.1 },
      "fluid": { "type": "gas", "temperature": 90,
                 "composition": { "methane": 85, "ethane": 5, "propane": 2, "hydrogen sulfide": 3,
                                  "carbon dioxide": 4, "nitrogen": 1 } },
      "schedule": { "stepsPerDecade": 8, "firstTime": 0.01 },
      "wells": [ { "name": "G1", "location": [0, 0], "radius": 0.1, "storage": 0.2,
                   "flowPeriods": [ { "duration": 6, "rate": 100000 }, { "duration": 6, "rate": 150000 },
                                    { "duration": 6, "rate": 200000 }, { "duration": 6, "rate": 250000 },
                                    { "duration": 12, "rate": 0 } ] } ],
      "boundary": { "shape": "circle", "radius": 1500, "condition": "noFlow" } })");
    m["reservoir"]["permeability"] = k;
    m["wells"][0]["skin"] = skin;
    m["wells"][0]["nonDarcySkin"] = nonDarcy;
    return m;
}

}  // namespace

TEST(GasMatch, SlowPermeabilitySkinAndNonDarcySkinFromANoisyMultiRateTest) {
    constexpr double k = 10.0, S = 2.0, D = 1e-5;
    const json truthModel = gasWell(k, S, D);
    ForwardRunner runner(1, nullptr);
    const ForwardOutcome truth = runner.run({truthModel}, 0).at(0);
    ASSERT_TRUE(truth.ok) << truth.error;
    std::mt19937 random(29);
    std::normal_distribution<double> noise(0.0, kNoise);
    MeasuredData data;
    data.source = "simulated";
    for (const welltest::DataPoint& p : gaugeReadings(truthModel, truth.history)) {
        data.time.push_back(p.x);
        data.pressure.push_back(p.y + noise(random));
    }
    MatchProblem problem{gasWell(25.0, 6.0, 3e-6), {}, data};
    problem.settings.parameters = {freeParameter("/reservoir/permeability", 1, 1000), freeParameter("/wells/0/skin", -3, 50),
                                   freeParameter("/wells/0/nonDarcySkin", 0, 1e-4)};
    problem.settings.startFromData = false;
    problem.settings.discretisationShift = false;  // the data are this model's own pressures
    problem.settings.parallelRuns = 4;
    MatchControl control;
    control.workerProgram = WELLTEST_PROGRAM;
    const MatchResult r = fitModel(problem, control);
    const FittedParameter& fk = fittedParameter(r, "/reservoir/permeability");
    const FittedParameter& fs = fittedParameter(r, "/wells/0/skin");
    const FittedParameter& fd = fittedParameter(r, "/wells/0/nonDarcySkin");
    std::printf("[ fitted ] k %.5g [%.5g, %.5g] mD, S %.4g [%.4g, %.4g], D %.4g [%.4g, %.4g] d/Sm3; %d points, %d runs, "
                "%d iterations, %.1f s, rms %.3g MPa\n",
                fk.value, fk.lower95, fk.upper95, fs.value, fs.lower95, fs.upper95, fd.value, fd.lower95, fd.upper95,
                static_cast<int>(data.time.size()), r.forwardRuns, r.iterations, r.wallSeconds, r.misfit.historyRms);
    EXPECT_EQ(r.stop, MatchStop::converged) << r.stopReason;
    EXPECT_LT(std::fabs(fk.value / k - 1.0), 0.02);
    EXPECT_LT(std::fabs(fs.value - S), 0.3);
    EXPECT_LT(std::fabs(fd.value / D - 1.0), 0.1);
    for (const auto& [f, t] : {std::pair{&fk, k}, std::pair{&fs, S}, std::pair{&fd, D}})
        EXPECT_TRUE(f->lower95 <= t && t <= f->upper95) << f->parameter.label << ": truth " << t << " outside ["
                                                         << f->lower95 << ", " << f->upper95 << "]";
    EXPECT_NEAR(r.residualStdDev / kNoise, 1.0, 0.2);
}
