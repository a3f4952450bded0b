/*
 * Computes the time function that turns the response of a flow period with earlier rate changes
 * into a straight line, and its limit for an endless shut-in. Both sum over the earlier periods,
 * weighting each rate change by the change that begins period a. Periods count from 1, and that
 * change must not be zero where there are earlier periods, since it is the divisor.
 */
#include "data/SuperpositionFunction.h"

#include <cmath>

#include "data/MeasuredTest.h"

namespace welltest::app {

namespace {

double apply(TimeFunction g, double t) {
    switch (g) {
        case TimeFunction::logarithm: return std::log(t);
        case TimeFunction::squareRoot: return std::sqrt(t);
        case TimeFunction::quarterRoot: return std::sqrt(std::sqrt(t));
        case TimeFunction::linear: return t;
    }
    return t;
}

// Index 0 stands for the state before the first period, at rate 0; period i is stored at i − 1.
double rateOf(const std::vector<FlowPeriod>& periods, int i) { return i == 0 ? 0.0 : periods[i - 1].rate; }

}  // namespace

double rateChange(const std::vector<FlowPeriod>& periods, int a) { return rateOf(periods, a) - rateOf(periods, a - 1); }

double superposition(const std::vector<FlowPeriod>& periods, int a, double t, TimeFunction g) {
    const std::vector<double> ends = periodEnds(periods);
    // ends[k] is used as the end of period k, with ends[0] as the start of the first.
    const double start = ends[a - 1];
    const double dq = rateChange(periods, a);
    double f = apply(g, t - start);
    for (int i = 1; i <= a - 1; ++i) {
        const double w = (rateOf(periods, i) - rateOf(periods, i - 1)) / dq;
        // The difference of two logarithms is taken as the logarithm of one ratio.
        if (g == TimeFunction::logarithm) f += w * std::log((t - ends[i - 1]) / (start - ends[i - 1]));
        else f += w * (apply(g, t - ends[i - 1]) - apply(g, start - ends[i - 1]));
    }
    return f;
}

std::optional<double> logarithmAtInfiniteShutIn(const std::vector<FlowPeriod>& periods, int a) {
    // The first period has no earlier rates to sum over.
    if (a < 2 || rateOf(periods, a) != 0.0) return std::nullopt;
    // With q_a = 0 the weights sum to −1 and the ln t of every term cancels:
    // F_∞ = −Σ w_i ln(T_{a−1} − T_{i−1}).
    const std::vector<double> ends = periodEnds(periods);
    const double dq = rateChange(periods, a);
    double f = 0.0;
    for (int i = 1; i <= a - 1; ++i) {
        const double w = (rateOf(periods, i) - rateOf(periods, i - 1)) / dq;
        // One period of 24 h followed by a shut-in has the single weight −1, so the result is ln
        // 24.
        f -= w * std::log(ends[a - 1] - ends[i - 1]);
    }
    return f;
}

}  // namespace welltest::app
