// Steps chosen by their error (TimeSteps::adaptive): in the engine, the
// error at the reported time nodes follows the tolerance across a drawdown
// and a build-up with every term of the system, the nodes a step does not
// end on are the quadratic of the step, and the ladder's lengths repeat;
// through the options entry, the schedule's times, cancellation and the
// refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <welltest/welltest.h>

#include "fem/FEM2DCompute.h"
#include "fem/StepControl.h"
#include "model/TimeSchedule.h"
#include "support/EngineCase.h"
#include "support/FeatureCases.h"
#include "support/ModelRecords.h"
#include "support/SquareMeshes.h"

using namespace welltest;
using namespace welltest::testing;

namespace {

PressureHistory runWith(const EngineCase& c, TimeSteps steps, double tolerance, RunStatistics* statistics) {
    FemDriver driver;
    driver.options.timeScheme = TimeScheme::bdf2;
    driver.options.timeSteps = steps;
    driver.options.stepTolerance = tolerance;
    ::testing::internal::CaptureStdout();
    PressureHistory h = c.run(nullptr, &driver);
    ::testing::internal::GetCapturedStdout();
    *statistics = driver.statistics;
    return h;
}

// Every term in play ("everything"), no flow, a drawdown and a build-up of
// 4 h each, on the library's schedule from 0.01 h.
EngineCase drawdownAndBuildUp(int nodesPerDecade) {
    EngineCase c = everythingOverADrawdownAndBuildUp();
    const int last = buildTimeSchedule(c.timeTable, 1, c.wells, nodesPerDecade, 0.01, 12.0);
    c.timeTable.resize(last + 1);
    return c;
}

}  // namespace

TEST(AdaptiveSteps, ErrorAtTheReportedNodesFollowsTheTolerance) {
    // The reference: the schedule's BDF2 at 16 times the nodes, which holds
    // the reported ones (5 a decade) among its own.
    const EngineCase reported = drawdownAndBuildUp(5), fine = drawdownAndBuildUp(80);
    RunStatistics statistics;
    const PressureHistory reference = runWith(fine, TimeSteps::schedule, 0.0, &statistics);
    double largestChange = 0.0;
    for (const auto& row : reference)
        for (std::size_t k = 1; k < row.size(); ++k)
            largestChange = std::max(largestChange, std::fabs(row[k] - reference[0][k]));
    std::vector<double> errors;
    std::vector<int> steps;
    for (double tolerance : {3e-2, 3e-3}) {
        const PressureHistory h = runWith(reported, TimeSteps::adaptive, tolerance, &statistics);
        EXPECT_EQ(statistics.timeSteps, TimeSteps::adaptive);
        ASSERT_EQ(statistics.timeNodesReached, static_cast<int>(reported.timeTable.size()));
        double worst = 0.0;
        for (std::size_t j = 0; j < h.size(); ++j) {
            const double t = reported.timeTable[j];
            const auto at = std::lower_bound(fine.timeTable.begin(), fine.timeTable.end(), t * (1.0 - 1e-12));
            ASSERT_NEAR(*at, t, 1e-12 * t) << "row " << j;
            const std::vector<double>& row = reference[at - fine.timeTable.begin()];
            ASSERT_EQ(h[j].size(), row.size()) << "row " << j;
            for (std::size_t k = 1; k < h[j].size(); ++k) worst = std::max(worst, std::fabs(h[j][k] - row[k]));
        }
        errors.push_back(worst / largestChange);
        steps.push_back(statistics.stepCount);
        std::printf("tolerance %g: %d steps (%d taken again), error %.2e of the largest change\n", tolerance,
                    statistics.stepCount, statistics.rejectedSteps, worst / largestChange);
    }
    // A tenth of the tolerance: more steps and the error about a tenth (the
    // estimate is per unit change over the step, both go as the step
    // squared; measured 7.8 times less).
    EXPECT_GT(steps[1], steps[0]);
    EXPECT_LT(errors[1], errors[0] / 5.0);
    EXPECT_LT(errors[0], 5e-3);
    EXPECT_LT(errors[1], 5e-4);
}

// Changes of rate and the last time are step ends; the other nodes the
// quadratic of the step they fall in, which the weights reproduce exactly
// for a quadratic (and the line's for a line), and take the level itself at
// the step's end.
TEST(AdaptiveSteps, NodesInsideAStepAndLadderLengths) {
    const auto quadratic = [](double t) { return 2.0 - 3.0 * t + 0.5 * t * t; };
    const double tOlder = 1.0, tBefore = 1.5, t = 2.25;
    for (double at : {1.6, 2.0, 2.25}) {
        const NodeWeights w = nodeWeights(at, tOlder, tBefore, t, true);
        EXPECT_NEAR(w.older * quadratic(tOlder) + w.before * quadratic(tBefore) + w.end * quadratic(t), quadratic(at),
                    1e-14)
            << at;
        const NodeWeights line = nodeWeights(at, 0.0, tBefore, t, false);
        EXPECT_NEAR(line.before * (3.0 * tBefore) + line.end * (3.0 * t), 3.0 * at, 1e-14) << at;
        EXPECT_EQ(line.older, 0.0);
    }
    const NodeWeights end = nodeWeights(t, tOlder, tBefore, t, true);
    EXPECT_EQ(end.end, 1.0);
    EXPECT_EQ(end.before, 0.0);
    EXPECT_EQ(end.older, 0.0);

    // Even rungs are exact powers of two of the foot (every period climbs
    // the same lengths); odd ones √2 between.
    for (int level = -6; level <= 6; ++level) {
        EXPECT_DOUBLE_EQ(stepLevelLength(0.3, level), 0.3 * std::pow(2.0, level / 2.0)) << level;
        if (level % 2 == 0) {
            EXPECT_EQ(stepLevelLength(0.3, level), std::ldexp(0.3, level / 2)) << level;
        }
    }
    // One rung up at most; down as far as the estimate asks.
    EXPECT_EQ(nextStepLevel(3, 1e-9), 4);
    EXPECT_EQ(nextStepLevel(3, 0.5), 3);
    EXPECT_EQ(nextStepLevel(3, 8.0), 0);  // (0.9/2)^(1/3): a step of 0.45 → two and a half rungs down
    // A step that reaches the period end ends on it; one that would leave a
    // sliver before it is half the way.
    EXPECT_EQ(stepTowards(1.0, 0.5, 1.4), 1.4 - 1.0);
    EXPECT_DOUBLE_EQ(stepTowards(1.0, 0.5, 1.8), 0.4);
    EXPECT_EQ(stepTowards(1.0, 0.5, 3.0), 0.5);
}

namespace {

// A 200 m square with a 0.1 m well at its centre, 50 h of production then a
// build-up, through the options entry.
SolverCase squareWithWell() {
    SolverCase c;
    c.wells.push_back(verticalWell(0, 0, 0.1, {{50, 100.0}, {50, 0}}));
    c.boundary.shape = 1;
    c.boundary.edges = {edge(-100, -100, 100, -100, 0), edge(100, -100, 100, 100), edge(100, 100, -100, 100),
                        edge(-100, 100, -100, -100)};
    return c;
}

struct Lines {
    std::vector<std::string> lines;
    static void sink(void* context, const char* line, std::size_t length) {
        static_cast<Lines*>(context)->lines.emplace_back(line, length);
    }
};

void runEntry(SolverCase& c, SolverOptions options, RunReport* report, Lines* lines) {
    options.report = report;
    options.lineSink = &Lines::sink;
    options.lineSinkContext = lines;
    singlePhaseSolverNgmeshWithOptions(&options, c.stepsPerDecade, 0, c.firstTime, &c.reservoir, squareMesh().get(),
                                       &c.wells, &c.zones, &c.barriers, &c.segments, &c.boundary, &c.timeSlices,
                                       &c.progressStep, &c.timeNodeCount);
}

}  // namespace

// Through the entry: the slices at the schedule's times, the well's history
// near the schedule's run, and a cancelled run the first nodes of the whole.
TEST(AdaptiveSteps, EntryReportsTheScheduleTimesAndStopsCleanly) {
    SolverOptions options;
    options.timeScheme = TimeScheme::bdf2;
    options.solver = LinearSolver::cholesky;
    options.blockSet = "adaptive-steps-test";
    SolverCase schedule = squareWithWell(), adaptive = squareWithWell(), cancelled = squareWithWell();
    schedule.stepsPerDecade = adaptive.stepsPerDecade = cancelled.stepsPerDecade = 40;
    RunReport fixedReport, report;
    Lines lines;
    runEntry(schedule, options, &fixedReport, &lines);
    options.timeSteps = TimeSteps::adaptive;
    runEntry(adaptive, options, &report, &lines);
    EXPECT_EQ(report.timeSteps, TimeSteps::adaptive);
    EXPECT_EQ(fixedReport.timeSteps, TimeSteps::schedule);
    ASSERT_EQ(adaptive.timeNodeCount, schedule.timeNodeCount);
    ASSERT_EQ(adaptive.timeSlices.size(), schedule.timeSlices.size());
    for (std::size_t j = 0; j < adaptive.timeSlices.size(); ++j)
        ASSERT_EQ(adaptive.timeSlices[j].time, schedule.timeSlices[j].time) << j;
    // The drawdown's well pressures agree with the schedule's (the build-up's
    // first nodes are the schedule's backward-Euler restart, 0.7 % of the
    // drawdown off where the adaptive steps, shorter there, are not).
    double drawdown = 0.0, worst = 0.0;
    for (std::size_t j = 0; j < adaptive.wells[0].history.size() && schedule.wells[0].history[j].x <= 50.0; ++j) {
        drawdown = std::max(drawdown, 30.0 - schedule.wells[0].history[j].y);
        worst = std::max(worst, std::fabs(adaptive.wells[0].history[j].y - schedule.wells[0].history[j].y));
    }
    std::printf("steps: schedule %d, adaptive %d; largest difference in the drawdown %.2e of it\n",
                fixedReport.stepsComputed, report.stepsComputed, worst / drawdown);
    EXPECT_LT(worst, 3e-4 * drawdown);

    int cancel = 0;
    options.cancel = &cancel;
    std::atomic<bool> done{false};
    std::thread watcher([&] {
        while (!done && std::atomic_ref<int>(cancelled.progressStep).load() < 40) std::this_thread::yield();
        std::atomic_ref<int>(cancel).store(1);
    });
    RunReport cancelledReport;
    runEntry(cancelled, options, &cancelledReport, &lines);
    done = true;
    watcher.join();
    EXPECT_TRUE(cancelledReport.cancelled);
    ASSERT_GE(cancelled.timeNodeCount, 40);
    ASSERT_LT(cancelled.timeNodeCount, adaptive.timeNodeCount);
    ASSERT_EQ(static_cast<int>(cancelled.timeSlices.size()), cancelled.timeNodeCount);
    ASSERT_EQ(static_cast<int>(cancelled.wells[0].history.size()), cancelled.timeNodeCount);
    for (int j = 0; j < cancelled.timeNodeCount; ++j)
        EXPECT_EQ(cancelled.wells[0].history[j].y, adaptive.wells[0].history[j].y) << j;
}

TEST(AdaptiveSteps, EntryRefusesWhatTheEstimateDoesNotCover) {
    struct Refusal {
        const char* what;
        TimeScheme scheme;
        double tolerance;
        double nonDarcy;
        const char* says;
    };
    const Refusal cases[] = {
        {"backward Euler", TimeScheme::backwardEuler, 3e-3, 0.0, "need the time scheme bdf2"},
        {"no tolerance", TimeScheme::bdf2, 0.0, 0.0, "step tolerance must lie between 0 and 0.1"},
        {"a tolerance of a fifth", TimeScheme::bdf2, 0.2, 0.0, "step tolerance must lie between 0 and 0.1"},
        {"a rate-dependent skin", TimeScheme::bdf2, 3e-3, 1e-3, "not taken with a rate-dependent skin"},
    };
    for (const Refusal& r : cases) {
        SolverCase c = squareWithWell();
        SolverOptions options;
        options.timeSteps = TimeSteps::adaptive;
        options.timeScheme = r.scheme;
        options.stepTolerance = r.tolerance;
        const RateDependentSkin skin{r.nonDarcy};
        options.rateDependentSkin = {&skin, 1};
        RunReport report;
        Lines lines;
        runEntry(c, options, &report, &lines);
        EXPECT_EQ(c.timeNodeCount, 0) << r.what;
        EXPECT_TRUE(c.timeSlices.empty()) << r.what;
        ASSERT_EQ(lines.lines.size(), 2u) << r.what;
        EXPECT_NE(lines.lines[1].find(r.says), std::string::npos) << lines.lines[1];
    }
}
