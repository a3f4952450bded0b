/*
 * Cuts one flow period out of a gauge record and turns its pressures into the signed change,
 * superposition time and derivative used for plotting. The bounds come from periodEnds; the points
 * after the start, up to and including the end, fill vectors that share one index. The derivative
 * comes last, as it needs the whole series. A period without a usable response is refused with a
 * ModelError.
 */
#include "data/PeriodResponse.h"

#include <cmath>
#include <cstdio>

#include "data/BourdetDerivative.h"
#include "data/MeasuredTest.h"
#include "data/SuperpositionFunction.h"
#include "output/NumberText.h"
#include "model/ModelFile.h"

namespace welltest::app {

namespace {

std::string number(double v) { return significant(v, 4); }

}  // namespace

double PeriodResponse::normalisedChange(std::size_t i) const { return change[i] / std::fabs(rateChange); }
double PeriodResponse::normalisedDerivative(std::size_t i) const { return derivative[i] / std::fabs(rateChange); }
double PeriodResponse::pressureOfChange(double dp) const { return startPressure - (rateChange > 0 ? dp : -dp); }

std::string periodName(const std::vector<FlowPeriod>& periods, int period, const std::string& rateUnit) {
    const double q = periods.at(period - 1).rate;
    const double before = period > 1 ? periods[period - 2].rate : 0.0;
    std::string kind;
    // The sign of the rate before a shut-in names it: after a positive rate it is a build-up.
    if (q == 0.0) kind = before > 0 ? "build-up" : "fall-off";
    else kind = "rate " + number(q) + " " + rateUnit;
    return "period " + std::to_string(period) + " (" + kind + ")";
}

PeriodResponse periodResponse(const GaugeData& data, const std::vector<FlowPeriod>& periods, int a, double window) {
    const std::vector<double> ends = periodEnds(periods);
    PeriodResponse r;
    r.period = a;
    r.rate = periods.at(a - 1).rate;
    r.rateChange = rateChange(periods, a);
    // The ends begin with 0, so period a lies between entries a - 1 and a: durations of 10 and 5 h
    // give 0, 10, 15, and period 2 runs from 10 to 15 h.
    r.start = ends[a - 1];
    r.end = ends[a];
    r.window = window;
    const std::string name = periodName(periods, a);
    if (r.rateChange == 0.0) throw ModelError(data.file, name + " has the rate of the time before it: no rate change to answer");
    std::size_t first = 0;
    while (first < data.size() && data.time[first] <= r.start) ++first;
    if (first == 0)
        throw ModelError(data.file, name + " begins at " + number(r.start) + " h, but the first point (line " +
                                        std::to_string(data.line[0]) + ") is at " + number(data.time[0]) +
                                        " h: there is no pressure at its start");
    r.startPressure = data.pressure[first - 1];
    r.startLine = data.line[first - 1];
    // Shutting in a rate of 50 makes the rate change -50 and the sign -1, so a rise from 30 to 31
    // MPa is stored as a change of +1.
    const double sign = r.rateChange > 0 ? 1.0 : -1.0;
    for (std::size_t i = first; i < data.size() && data.time[i] <= r.end; ++i) {
        r.elapsed.push_back(data.time[i] - r.start);
        r.pressure.push_back(data.pressure[i]);
        r.change.push_back(sign * (r.startPressure - data.pressure[i]));
        r.superposition.push_back(superposition(periods, a, data.time[i], TimeFunction::logarithm));
        r.line.push_back(data.line[i]);
        r.count.push_back(data.count[i]);
    }
    if (r.size() < 2)
        throw ModelError(data.file, name + " (" + number(r.start) + " to " + number(r.end) + " h) holds " +
                                        std::to_string(r.size()) + " point(s); it needs two or more");
    std::size_t positive = 0;
    for (double dp : r.change) positive += dp > 0;
    // Half the points moving the expected way is enough: of 5 points, 2 are refused (4 < 5) and 3
    // pass. Noise around the start pressure is thus tolerated, a response of the wrong sign is
    // not.
    if (positive * 2 < r.size()) {
        const double moved = r.pressure.back() - r.startPressure;
        throw ModelError(data.file, name + ": the pressure " + (moved > 0 ? "rises" : "falls") + " by " +
                                        number(std::fabs(moved)) + " MPa (lines " + std::to_string(r.startLine) + " to " +
                                        std::to_string(r.line.back()) + ") where the rate change of " + number(r.rateChange) +
                                        " m3/d drives it the other way, and most of its points have nothing to plot: "
                                        "is the column a pressure, and are the rates' signs right?");
    }
    r.derivative = bourdetDerivative(r.superposition, r.change, window);
    return r;
}

}  // namespace welltest::app
