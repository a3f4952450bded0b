// The fit judged against the gauge's own scatter, on a record made of a
// smooth drawdown and build-up (ln t, as radial flow gives) plus Gaussian
// noise of known size, with residuals of known structure.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "match/FitJudgement.h"
#include "match/ParameterJudgement.h"

using namespace welltest::app;

namespace {

constexpr double kSigma = 0.0005;  // MPa

struct Record {
    MeasuredData data;
    std::vector<FlowPeriod> periods;
};

// 30 static points before the test, then 24 h of drawdown and 24 h of
// build-up sampled log-evenly from 0.01 h, with noise.
Record record(unsigned seed, double sigma = kSigma) {
    Record r;
    r.periods = {FlowPeriod{24.0, 50.0}, FlowPeriod{24.0, 0.0}};
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    for (int i = 0; i < 30; ++i) {
        r.data.time.push_back(-1.0 + i / 30.0);
        r.data.pressure.push_back(30.0 + noise(random));
    }
    for (int period = 0; period < 2; ++period)
        for (int i = 0; i <= 120; ++i) {
            const double dt = 0.01 * std::pow(2400.0, i / 120.0);
            const double drop = 0.2 + 0.1 * std::log(dt);
            r.data.time.push_back(24.0 * period + std::min(dt, 23.999));
            r.data.pressure.push_back((period == 0 ? 30.0 - drop : 29.0 + drop) + noise(random));
        }
    return r;
}

}  // namespace

TEST(FitJudgement, TheGaugeScatterComesFromTheResidualsHighFrequenciesWhateverTheSmoothMisfit) {
    const Record r = record(1);
    std::vector<double> time;
    for (double t : r.data.time)
        if (t > 0.0) time.push_back(t);
    for (unsigned seed : {1u, 2u, 3u})
        for (const double misfit : {0.0, 40.0 * kSigma}) {
            std::mt19937 random(seed);
            std::normal_distribution<double> noise(0.0, kSigma);
            std::vector<double> residual;
            for (double t : time) residual.push_back(noise(random) + misfit * std::sin(std::log(t > 24.0 ? t - 24.0 : t)));
            const std::optional<double> sigma = neighbourScatter(time, residual, r.periods);
            ASSERT_TRUE(sigma);
            EXPECT_NEAR(*sigma / kSigma, 1.0, 0.3) << "seed " << seed << ", smooth misfit " << misfit;
        }
    // Noise-free: the floor, not zero.
    EXPECT_EQ(neighbourScatter(time, std::vector<double>(time.size(), 0.0), r.periods), kScatterFloor);
    // Before any run, the static record's own.
    const std::optional<double> still = staticScatter(r.data, r.periods);
    ASSERT_TRUE(still);
    EXPECT_NEAR(*still / kSigma, 1.0, 0.5);
    const std::optional<double> level = staticPressure(r.data, r.periods);
    ASSERT_TRUE(level);
    EXPECT_NEAR(*level, 30.0, 3.0 * kSigma);
}

TEST(FitJudgement, AModelThatMissesTheDataIsToldFromNoiseAndFromASmallDiscretisationError) {
    const Record r = record(5);
    std::vector<double> time;
    for (double t : r.data.time)
        if (t > 0.0) time.push_back(t);
    std::mt19937 random(9);
    std::normal_distribution<double> noise(0.0, kSigma);
    struct Case {
        const char* what;
        double offset;        // MPa, over the build-up
        double wave;          // MPa, amplitude of a slow wave in ln t
        bool reproduces;
        bool systematicNote;  // systematic residuals noted though the fit stands
    };
    const Case cases[] = {
        {"noise alone", 0.0, 0.0, true, false},
        {"the build-up 4 σ off", 4.0 * kSigma, 0.0, false, false},
        {"a slow wave of 1.2 σ: the model's own error", 0.0, 1.2 * kSigma, true, true},
    };
    for (const Case& c : cases) {
        std::vector<double> residual;
        for (double t : time) {
            const double dt = t > 24.0 ? t - 24.0 : t;
            residual.push_back(noise(random) + (t > 24.0 ? c.offset : 0.0) + c.wave * std::sin(std::log(dt)));
        }
        const FitJudgement j = judgeFit(r.periods, time, residual);
        EXPECT_EQ(j.reproduces, c.reproduces) << c.what << ": " << j.verdict;
        ASSERT_EQ(j.periods.size(), 2u) << c.what;
        EXPECT_EQ(!j.notes.empty(), c.systematicNote) << c.what << (j.notes.empty() ? "" : ": " + j.notes[0]);
        if (!c.reproduces) {
            EXPECT_NE(j.verdict.find("does not reproduce the data"), std::string::npos) << j.verdict;
            EXPECT_NE(j.verdict.find("period 2"), std::string::npos) << "where it fails: " << j.verdict;
            EXPECT_EQ(j.verdict.find("period 1"), std::string::npos) << j.verdict;
            EXPECT_TRUE(j.periods[1].fails && !j.periods[0].fails);
            // A field file's verdict: the same judgement, its pressures in psi.
            const FitJudgement field = judgeFit(r.periods, time, residual, UnitSystem::field);
            EXPECT_EQ(field.reproduces, j.reproduces);
            EXPECT_NE(field.verdict.find(" psi, "), std::string::npos) << field.verdict;
            EXPECT_EQ(field.verdict.find("MPa"), std::string::npos) << field.verdict;
        }
    }
}

// A parameter is at a bound only when it is there: a log-scale λ of 5e-8
// is far from a lower bound of 1e-10 (an absolute tolerance of 1e-6 once
// held it there), and one within a relative 1e-6 of either bound is at it.
TEST(FitJudgement, AtBoundIsRelativeOnALogScale) {
    struct Case {
        ParameterScale scale;
        double lower, upper, value;
        bool atBound;
    };
    for (const Case& c : {Case{ParameterScale::log, 1e-10, 1e-4, 5e-8, false},
                          Case{ParameterScale::log, 1e-10, 1e-4, 1.0000001e-10, true},
                          Case{ParameterScale::log, 1e-10, 1e-4, 0.9999999e-4, true},
                          Case{ParameterScale::log, 1.0, 1000.0, 20.0, false},
                          Case{ParameterScale::linear, -3.0, 50.0, -3.0, true},
                          Case{ParameterScale::linear, -3.0, 50.0, 0.001, false}}) {
        FittedParameter f;
        f.parameter.label = "x";
        f.parameter.scale = c.scale;
        f.parameter.lower = c.lower;
        f.parameter.upper = c.upper;
        f.value = c.value;
        f.standardError = 0.01;
        f.lower95 = c.value * 0.99, f.upper95 = c.value * 1.01;
        judge(f, true, 1e9, 1.0);
        EXPECT_EQ(f.atBound, c.atBound) << c.value << " in [" << c.lower << ", " << c.upper << "]";
    }
}

// A field file's doubts quote its units: a barrier's distance and the
// radius of investigation in ft, C's interval and bounds in bbl/psi; the
// parameter itself stays metric.
TEST(ParameterJudgement, DoubtsAreQuotedInTheFilesUnits) {
    FittedParameter barrier;
    barrier.parameter.label = "L";
    barrier.parameter.distance = true;
    barrier.parameter.lower = 10.0, barrier.parameter.upper = 3048.0;
    barrier.value = 609.6, barrier.standardError = 0.01;
    barrier.lower95 = 600.0, barrier.upper95 = 620.0;
    judge(barrier, true, 304.8, 72.0, {Quantity::length, false}, UnitSystem::field);
    EXPECT_NE(barrier.warning.find("at 2000 ft it lies beyond the radius of investigation of the data (about 1000 ft "
                                   "after 72 h)"),
              std::string::npos)
        << barrier.warning;
    EXPECT_DOUBLE_EQ(barrier.value, 609.6);

    FittedParameter c;
    c.parameter.label = "C";
    c.parameter.scale = ParameterScale::log;
    const double perBblPsi = 0.158987294928 / 6.894757293168361e-3;  // m³/MPa
    c.parameter.lower = 0.001 * perBblPsi, c.parameter.upper = 0.1 * perBblPsi;
    c.value = 0.01 * perBblPsi, c.standardError = 0.5;
    c.lower95 = 0.0005 * perBblPsi, c.upper95 = 0.2 * perBblPsi;
    judge(c, true, 1e9, 72.0, {Quantity::storage, false}, UnitSystem::field);
    EXPECT_NE(c.warning.find("its 95 % interval [0.0005, 0.2] is wide"), std::string::npos) << c.warning;
    EXPECT_NE(c.warning.find("reaches past its bounds [0.001, 0.1]"), std::string::npos) << c.warning;
}
