// The intervals of a match against the truth over a table of synthetic
// tests: data made by the analytical catalogue (storage and skin in a large
// reservoir; a sealing fault, the near edge of a rectangle; a closed
// circle) with gauge noise of 0.0002 to 0.002 MPa, sampled densely or
// sparsely and rounded like digitised readings, matched by the analytical
// engine from starts a factor 5 off in k and C and 5 off in S. Every match
// must reach the truth (k within 1 %, S within 0.1, C within 2 %), and the
// truth must lie inside the reported 95 % interval for at least 95 % of the
// table's parameters, within the binomial scatter of so many: the
// coverage, printed; and the errors, in standard errors, must have an RMS
// of about one, neither intervals too narrow nor too wide. (The misses are
// the tail the 95 % leaves: the fits are at the minimum, a tolerance of
// 1e-12 moves nothing, and where a configuration misses with two noise
// records, those records' own RMS is 0.85 of the nominal noise, which
// the residuals see and the intervals follow.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <atomic>
#include <vector>

#include "match/ForwardRuns.h"
#include "match/HistoryMatch.h"
#include "match/ParameterStatistics.h"
#include "MatchTestCases.h"
#include "model/ModelFile.h"
#include "model/TimeNodes.h"

using namespace welltest::app;
using namespace welltest::matchtests;
using nlohmann::json;

namespace {

constexpr double kTruthK = 20.0, kTruthS = 4.0, kTruthC = 0.05, kTruthPi = 30.0;

enum class Edge { large, fault, closed };

json wellModel(Edge boundary, double k, double skin, double storage) {
    json m = json::parse(R"({
      "reservoir": { "initialPressure": 30, "thickness": 10, "viscosity": 1, "volumeFactor": 1.2,
                     "porosity": 0.15, "totalCompressibility": 0.001 },
      "schedule": { "stepsPerDecade": 15, "firstTime": 0.002 },
      "wells": [ { "name": "W1", "location": [0, 0], "radius": 0.1,
                   "flowPeriods": [ { "duration": 24, "rate": 50 }, { "duration": 24, "rate": 0 } ] } ] })");
    m["reservoir"]["permeability"] = k;
    m["wells"][0]["skin"] = skin;
    m["wells"][0]["storage"] = storage;
    switch (boundary) {
    case Edge::large: m["boundary"] = {{"shape", "circle"}, {"radius", 5000}, {"condition", "noFlow"}}; break;
    case Edge::fault:  // a sealing edge 80 m from the well, the others far
        m["boundary"] = {{"shape", "polygon"},
                         {"points", {{-4000, -80}, {4000, -80}, {4000, 8000}, {-4000, 8000}}},
                         {"condition", "noFlow"}};
        break;
    case Edge::closed: m["boundary"] = {{"shape", "circle"}, {"radius", 300}, {"condition", "noFlow"}}; break;
    }
    return m;
}

const char* boundaryName(Edge b) {
    return b == Edge::large ? "storage and skin" : b == Edge::fault ? "sealing fault" : "closed circle";
}

// The truth at the model's time nodes (the static point at 0 and every node
// from the first reported time on), with noise; `sparse` keeps a random
// third of them and rounds the readings to 0.001 MPa, as a curve read off
// a plot.
MeasuredData syntheticData(Edge boundary, double noise, bool sparse, unsigned seed) {
    const json truth = wellModel(boundary, kTruthK, kTruthS, kTruthC);
    const ForwardOutcome run = runAnalyticalForward(truth, 0);
    EXPECT_TRUE(run.ok) << run.error;
    std::mt19937 random(seed);
    std::normal_distribution<double> gauge(0.0, noise);
    std::uniform_real_distribution<double> keep(0.0, 1.0);
    MeasuredData data;
    data.source = "analytical";
    for (const welltest::DataPoint& p : gaugeReadings(truth, run.history)) {
        double pressure = p.y + gauge(random);
        if (sparse) {
            if (p.x > 0.0 && keep(random) > 1.0 / 3.0) continue;
            pressure = std::round(pressure * 1000.0) / 1000.0;
        }
        data.time.push_back(p.x);
        data.pressure.push_back(pressure);
    }
    return data;
}

FreeParameter parameter(const std::string& path, double lower, double upper, double start) {
    return freeParameter(path, lower, upper, start);
}

// The table for noise records starting at the given seeds (one for every
// boundary, noise, sampling and start in each), matched four at a time;
// checks every match, prints the misses and the figures.
struct Coverage {
    int matches = 0, parameters = 0, covered = 0;
    double spread = 0.0;  // the RMS of the errors in standard errors
};

Coverage coverageTable(const std::vector<unsigned>& records) {
    struct Case {
        std::string label;
        MatchProblem problem;
        MatchResult result;
    };
    std::vector<Case> table;
    for (const unsigned record : records) {
        unsigned seed = record;
        for (const Edge boundary : {Edge::large, Edge::fault, Edge::closed})
            for (const double noise : {0.0002, 0.002})
                for (const bool sparse : {false, true})
                    for (const double factor : {5.0, 0.2}) {
                        const MeasuredData data = syntheticData(boundary, noise, sparse, ++seed);
                        MatchProblem problem{wellModel(boundary, kTruthK, kTruthS, kTruthC), {}, data};
                        const double skin = factor > 1.0 ? kTruthS + 5.0 : kTruthS - 5.0;
                        problem.settings.parameters = {
                            parameter("/reservoir/permeability", 1, 1000, kTruthK * factor),
                            parameter("/wells/0/skin", -3, 50, std::max(skin, -2.9)),
                            parameter("/wells/0/storage", 0.001, 1, kTruthC * factor)};
                        problem.settings.parallelRuns = 1;  // the matches themselves go side by side
                        const std::string label = std::string(boundaryName(boundary)) + ", noise " +
                                                  std::to_string(noise) + (sparse ? ", sparse" : ", dense") +
                                                  ", start ×" + std::to_string(factor) + ", seed " +
                                                  std::to_string(seed);
                        table.push_back({label, std::move(problem), {}});
                    }
    }
    // Four matches at a time, each in a thread of its own (the analytical
    // engine's runs are milliseconds: one match keeps a core busy).
    std::atomic<std::size_t> next{0};
    std::vector<std::string> failures(table.size());
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&] {
            MatchControl control;
            control.analytic = true;
            for (std::size_t i; (i = next++) < table.size();) try {
                    table[i].result = fitModel(table[i].problem, control);
                } catch (const std::exception& e) {
                    failures[i] = e.what();
                }
        });
    for (std::thread& w : workers) w.join();

    int parameters = 0, covered = 0, cases = 0;
    double squares = 0.0;  // of the standardised errors
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::string& label = table[i].label;
        const MatchResult& r = table[i].result;
        EXPECT_TRUE(failures[i].empty()) << label << ": " << failures[i];
        EXPECT_EQ(r.stop, MatchStop::converged) << label << ": " << r.stopReason;
        if (r.parameters.size() != 4u) {
            ADD_FAILURE() << label << ": " << r.parameters.size() << " parameters";
            continue;
        }
        ++cases;
        const double truths[] = {kTruthK, kTruthS, kTruthC, kTruthPi};
        EXPECT_NEAR(r.parameters[0].value / kTruthK, 1.0, 0.01) << label;
        EXPECT_NEAR(r.parameters[1].value, kTruthS, 0.1) << label;
        EXPECT_NEAR(r.parameters[2].value / kTruthC, 1.0, 0.02) << label;
        for (int j = 0; j < 4; ++j) {
            const FittedParameter& f = r.parameters[j];
            const bool inside = f.lower95 <= truths[j] && truths[j] <= f.upper95;
            // The error in standard errors of the scaled unknown (ln x on a
            // log scale), the interval's half-width being t₀.₉₇₅ of them.
            const bool log = f.parameter.scale == ParameterScale::log;
            const double error = log ? std::log(f.value / truths[j]) : f.value - truths[j];
            const double half = log ? 0.5 * std::log(f.upper95 / f.lower95) : 0.5 * (f.upper95 - f.lower95);
            const double z = error / half * studentQuantile(0.975, r.residuals - 4);
            squares += z * z;
            ++parameters;
            covered += inside;
            if (!inside)
                std::printf("  %s: %s = %.6g, truth %.6g outside [%.6g, %.6g], %.2f standard errors off\n",
                            label.c_str(), f.parameter.label.c_str(), f.value, truths[j], f.lower95, f.upper95, z);
        }
    }
    Coverage c;
    c.matches = cases;
    c.parameters = parameters;
    c.covered = covered;
    c.spread = parameters ? std::sqrt(squares / parameters) : 0.0;
    std::printf("coverage: the truth inside the 95 %% interval for %d of %d parameters (%.1f %%) over %d matches; "
                "the errors' RMS %.2f standard errors\n",
                covered, parameters, 100.0 * covered / std::max(1, parameters), cases, c.spread);
    return c;
}

// The checks of a table's figures. The intervals' scale itself: errors of
// one standard error RMS where the interval is what the noise allows; each
// match's four parameters move together (one noise record), so a table
// holds about as many independent errors as matches, and their RMS lies
// within the 99.8 % range of √(χ²/m) with m degrees of freedom. Below, the
// intervals would be wider than the data need; above, narrower than they
// can tell. The coverage: intervals that hold the truth 95 % of the time
// cover a table at 95 % on average, below it about as often as above: the
// table asks for the nominal figure less twice the binomial scatter of its
// parameters (2.2 % over 96, 1.6 % over 192; the real scatter is wider, the
// parameters of one match moving together).
void expectCalibrated(const Coverage& c, double lowestSpread, double highestSpread) {
    ASSERT_GT(c.parameters, 0);
    EXPECT_GT(c.spread, lowestSpread);
    EXPECT_LT(c.spread, highestSpread);
    EXPECT_GE(static_cast<double>(c.covered) / c.parameters, 0.95 - 2.0 * std::sqrt(0.95 * 0.05 / c.parameters));
}

}  // namespace

// 24 matches: m = 24, RMS within [0.58, 1.46].
TEST(CoverageTable, MatchesFromFarStartsReachTheTruthAndTheirIntervalsHoldIt) {
    expectCalibrated(coverageTable({100}), 0.58, 1.46);
}

// A second noise record for each: 48 matches, m = 48, RMS within [0.68, 1.33].
TEST(CoverageTable, SlowTwoNoiseRecordsOfEachCase) { expectCalibrated(coverageTable({100, 200}), 0.68, 1.33); }
