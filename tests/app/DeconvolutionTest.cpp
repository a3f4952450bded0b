// Deconvolution against analytical solutions: a well with storage and skin
// at the centre of a closed circle, tested by three drawdowns and two
// build-ups whose pressures are superposed from the drawdown solution with
// gauge noise. The circle's boundary lies beyond what the longest build-up
// sees; the deconvolved response must show it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "deconvolution/Deconvolution.h"
#include "deconvolution/DeconvolutionData.h"
#include "deconvolution/GaugeNoise.h"
#include "deconvolution/UnitResponse.h"
#include "model/ModelFile.h"
#include "support/AnalyticalSolutions.h"
#include "support/SyntheticGauge.h"

using namespace welltest;
using namespace welltest::app;

namespace {

constexpr double kNoise = 0.0005;  // MPa

struct MultiRateTest {
    ReservoirParams res;
    // The example of docs/deconvolution.md: r_e 550 m; drawdown, build-up,
    // drawdown, drawdown, build-up.
    analytic::VerticalWell well = synthetic::multiRateExampleWell();
    std::vector<double> durations = synthetic::multiRateExampleDurations(), rates = synthetic::multiRateExampleRates();
    synthetic::GaugeRecord gauge;

    MultiRateTest() {
        res = synthetic::exampleReservoir();
        gauge = synthetic::record(synthetic::gaugeTimes(durations, 2.0), durations, rates, res.initialPressure,
                                  [this](double t) { return unitChange(t); }, kNoise, 7);
    }
    double unitChange(double t) const { return analytic::verticalWellDrawdown(res, well, 1.0, t); }
    double unitDerivative(double t) const { return analytic::verticalWellDrawdownDerivative(res, well, 1.0, t); }
    std::vector<FlowPeriod> periods(const std::vector<double>& q) const {
        std::vector<FlowPeriod> p;
        for (std::size_t i = 0; i < durations.size(); ++i) p.push_back({durations[i], q[i]});
        return p;
    }
    DeconvolutionData data(std::vector<int> chosen = {}) const {
        return deconvolutionData(gauge.time, gauge.pressure, periods(rates), std::move(chosen));
    }
};

// The largest relative deviation of the deconvolved derivative from the
// true one, from the second log cycle of the response to its end.
double worstDerivativeError(const Deconvolution& d, const MultiRateTest& t, double* where = nullptr,
                            double until = INFINITY) {
    double worst = 0.0;
    const double last = std::min(until, d.lastTime());
    for (double z = std::log(10.0 * d.firstTime()); z <= std::log(last) + 1e-9; z += 0.05) {
        const double time = std::min(std::exp(z), last);
        const double e = std::abs(d.unitDerivative(time) / t.unitDerivative(time) - 1.0);
        if (e > worst) {
            worst = e;
            if (where) *where = time;
        }
    }
    return worst;
}

}  // namespace

// The response written through g: flat g is radial flow, Δp_u = e^g (1 +
// ln(t/t_0)); g rising with slope 1 is wellbore storage, Δp_u = e^{g(ln t)}
// at every t; and the gradient the fit uses is the response's own (against
// central differences, on a g that bends both ways and one segment of
// nearly equal ends, where the closed form gives way to its series).
TEST(Deconvolution, UnitResponseIntegratesTheLogDerivative) {
    std::vector<double> z;
    for (int i = 0; i < 9; ++i) z.push_back(-4.0 + 1.0 * i);
    const std::vector<double> flat(9, -3.0);
    std::vector<double> storage;
    for (double v : z) storage.push_back(v - 1.0);
    const UnitResponse radial(z, flat.data()), unitSlope(z, storage.data());
    for (double t : {0.005, 0.0183, 0.1, 1.0, 7.3, 50.0, 200.0}) {
        const NodePosition p = locate(z, t);
        const double expected = t < std::exp(z.front()) ? std::exp(-3.0) * t / std::exp(z.front())
                                                        : std::exp(-3.0) * (1.0 + std::log(t) - z.front());
        EXPECT_NEAR(radial.value(p) / expected, 1.0, 1e-12) << t;
        if (t > std::exp(z.back())) continue;  // beyond the last node g stays level
        EXPECT_NEAR(unitSlope.value(p) / (t * std::exp(-1.0)), 1.0, 1e-12) << t;
        EXPECT_NEAR(unitSlope.derivative(p) / (t * std::exp(-1.0)), 1.0, 1e-12) << t;
    }
    std::vector<double> g{-3.0, -2.2, -2.5, -2.5 + 1e-5, -3.1, -1.0, -0.4, -0.9, -0.8};
    for (double t : {0.01, 0.05, 0.6, 1.3, 3.0, 30.0, 5000.0}) {
        const NodePosition p = locate(z, t);
        std::vector<double> gradient(9, 0.0);
        const double value = UnitResponse(z, g.data()).addGradient(p, 1.0, gradient.data());
        EXPECT_DOUBLE_EQ(value, UnitResponse(z, g.data()).value(p));
        for (int j = 0; j < 9; ++j) {
            std::vector<double> up = g, down = g;
            up[j] += 1e-6;
            down[j] -= 1e-6;
            const double fd = (UnitResponse(z, up.data()).value(p) - UnitResponse(z, down.data()).value(p)) / 2e-6;
            EXPECT_NEAR(gradient[j], fd, 1e-7 * std::max(1.0, std::abs(fd))) << "t " << t << ", node " << j;
        }
    }
}

TEST(Deconvolution, RecoversTheWholeTestsResponseAndTheInitialPressure) {
    const MultiRateTest t;
    // The boundary: beyond the longest build-up (48 h) the derivative leaves
    // radial flow; by the end of the test it has more than doubled.
    const double radial = t.unitDerivative(10.0);
    ASSERT_LT(t.unitDerivative(48.0) / radial, 1.05);
    ASSERT_GT(t.unitDerivative(132.0) / radial, 2.0);

    const Deconvolution d = deconvolve(t.data(), {});
    double where = 0.0;
    const double worst = worstDerivativeError(d, t, &where);
    std::printf("deconvolution: %zu nodes %.3g-%.3g h, lambda %.3g (%s), noise %.3g MPa, rms %.3g MPa, p_i %.4f MPa, "
                "worst derivative error %.2f %% at %.3g h, %zu weights tried\n",
                d.nodes.size(), d.firstTime(), d.lastTime(), d.lambda, d.lambdaChoice.c_str(), d.noise, d.rms,
                d.initialPressure, 100 * worst, where, d.trials.size());
    // The second differences' estimate scatters by a few per cent; the
    // least-regularised fit's residual, against which the weight is chosen,
    // is the realisation's own.
    EXPECT_NEAR(d.noise, kNoise, 0.1 * kNoise);
    EXPECT_NEAR(d.residualNoise, kNoise, 0.02 * kNoise);
    EXPECT_LT(worst, 0.03);
    EXPECT_TRUE(d.initialPressureFitted);
    EXPECT_NEAR(d.initialPressure, t.res.initialPressure, 0.01);
    EXPECT_LT(d.rms, 1.05 * kNoise);
    EXPECT_TRUE(d.warnings.empty());
}

// The third period's rate reported 10 % high: held, it leaves a misfit far
// above the noise and says so; corrected, it comes back within 2 % and the
// response with it.
TEST(Deconvolution, RecoversARateErrorOfTenPerCent) {
    const MultiRateTest t;
    std::vector<double> reported = t.rates;
    reported[2] *= 1.1;
    const DeconvolutionData data = deconvolutionData(t.gauge.time, t.gauge.pressure, t.periods(reported), {});

    const Deconvolution held = deconvolve(data, {});
    std::printf("rates held: rms %.3g MPa, worst derivative error %.1f %%, %zu warnings\n", held.rms,
                100 * worstDerivativeError(held, t), held.warnings.size());
    EXPECT_GT(held.rms, 1.5 * kNoise);
    EXPECT_FALSE(held.warnings.empty());

    DeconvolutionSettings s;
    s.rateErrors = true;
    const Deconvolution d = deconvolve(data, s);
    std::printf("rates corrected (reference period %d):", d.referencePeriod);
    for (std::size_t j = 0; j < d.rates.size(); ++j) std::printf(" %.3f", d.rates[j]);
    std::printf("; rms %.3g MPa, p_i %.4f MPa, worst derivative error %.2f %%\n", d.rms, d.initialPressure,
                100 * worstDerivativeError(d, t));
    EXPECT_EQ(d.referencePeriod, 1);
    EXPECT_TRUE(d.rateCorrected[2] && d.rateCorrected[3]);
    EXPECT_FALSE(d.rateCorrected[0] || d.rateCorrected[1] || d.rateCorrected[4]);
    EXPECT_NEAR(d.rates[2] / t.rates[2], 1.0, 0.02);
    EXPECT_NEAR(d.rates[3] / t.rates[3], 1.0, 0.02);
    EXPECT_LT(worstDerivativeError(d, t), 0.03);
    EXPECT_NEAR(d.initialPressure, t.res.initialPressure, 0.01);
    EXPECT_TRUE(d.warnings.empty());
}

// Levitan's first pitfall: an initial pressure held at a wrong value cannot
// be fitted by any one response, and the fit says so; held at the true
// value it fits within the noise.
TEST(Deconvolution, HeldInitialPressureIsCheckedAgainstTheData) {
    const MultiRateTest t;
    for (const double error : {0.0, 0.05}) {
        DeconvolutionSettings s;
        s.initialPressure = t.res.initialPressure + error;
        const Deconvolution d = deconvolve(t.data(), s);
        std::printf("p_i held %+.2f MPa off: rms %.3g MPa, worst derivative error %.1f %%\n", error, d.rms,
                    100 * worstDerivativeError(d, t));
        EXPECT_FALSE(d.initialPressureFitted);
        EXPECT_EQ(d.initialPressure, *s.initialPressure);
        if (error == 0.0) {
            EXPECT_TRUE(d.warnings.empty());
            EXPECT_LT(worstDerivativeError(d, t), 0.03);
        } else {
            ASSERT_FALSE(d.warnings.empty());
            EXPECT_NE(d.warnings.front().find("not consistent"), std::string::npos) << d.warnings.front();
        }
    }
}

TEST(Deconvolution, RefusesWhatCannotBeDeconvolved) {
    // A drawdown of 10 h and a build-up of 10 h, read every hour.
    const std::vector<double> time{-1, 1, 2, 3, 5, 8, 10, 11, 12, 14, 17, 20};
    const std::vector<double> pressure(time.size(), 30.0);
    const std::vector<FlowPeriod> twoPeriods{{10.0, 50.0}, {10.0, 0.0}};
    struct Case {
        const char* what;
        std::vector<FlowPeriod> periods;
        std::vector<int> chosen;
        std::vector<double> time;
        const char* message;
    };
    const std::vector<double> noBuildUp{1, 2, 3, 5, 8, 10};
    const std::vector<Case> cases{
        {"a single period", {{20.0, 50.0}}, {}, time, "two flow periods or more"},
        {"a period that does not exist", twoPeriods, {3}, time, "period 3 does not exist"},
        {"a period without pressures", {{10.0, 50.0}, {10.0, 0.0}, {5.0, 30.0}}, {3}, time, "period 3 has 0 pressures"},
        {"a period of one pressure", twoPeriods, {2}, {1, 2, 3, 15}, "period 2 has 1 pressure inside"},
        {"rates that end before the gauge", {{10.0, 50.0}, {8.0, 0.0}}, {}, time, "the rates end at 18 h"},
    };
    for (const Case& c : cases) {
        try {
            deconvolutionData(c.time, std::vector<double>(c.time.size(), 30.0), c.periods, c.chosen);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const ModelError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
    // A period left out for want of pressures is said.
    const DeconvolutionData d = deconvolutionData(time, pressure, {{10.0, 50.0}, {10.0, 0.0}, {5.0, 30.0}}, {});
    EXPECT_EQ(d.chosen, (std::vector<int>{1, 2}));
    EXPECT_EQ(d.time.size(), 11u);
    ASSERT_EQ(d.notes.size(), 1u);
    EXPECT_NE(d.notes[0].find("period 3 not fitted"), std::string::npos);
}

// Levitan's practice: one build-up at a time, with the initial pressure
// given. Left free, a build-up alone does not fix p_i, and the fit says so;
// given, the last build-up alone recovers the response to 100 h within
// 5 % (less closely than all five periods: 4.5 % at 64 h; beyond 100 h the
// end rests on the first drawdown's term alone and bends away by ~9 %).
TEST(Deconvolution, ABuildUpAloneNeedsTheInitialPressure) {
    const MultiRateTest t;
    const Deconvolution free = deconvolve(t.data({5}), {});
    std::printf("build-up 5 alone, p_i free: %.4f ± %.3f MPa\n", free.initialPressure, free.initialPressureDeviation);
    ASSERT_FALSE(free.warnings.empty());
    EXPECT_NE(free.warnings.front().find("poorly determined"), std::string::npos) << free.warnings.front();

    DeconvolutionSettings s;
    s.initialPressure = t.res.initialPressure;
    const Deconvolution held = deconvolve(t.data({5}), s);
    double where = 0.0;
    const double worst = worstDerivativeError(held, t, &where, 100.0);
    std::printf("build-up 5 alone, p_i given: worst derivative error to 100 h %.2f %% at %.3g h, to the end %.1f %%\n",
                100 * worst, where, 100 * worstDerivativeError(held, t));
    EXPECT_TRUE(held.warnings.empty());
    EXPECT_LT(worst, 0.05);
}
