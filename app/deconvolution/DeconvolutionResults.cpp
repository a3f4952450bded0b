/*
 * Turns a finished deconvolution into CSV tables, a JSON object and a printed summary, returning
 * them without writing any file. The response is sampled once into a series, which both the
 * response table and the equivalent drawdown read. The point and rate tables index the data and
 * the solution side by side, so both arguments must come from the same run. Rate roles and
 * corrections come from two shared helpers, which keeps the tables, the JSON and the summary in
 * agreement.
 */
#include "deconvolution/DeconvolutionResults.h"

#include <cmath>

#include "output/NumberText.h"

namespace welltest::app {

namespace {

// The order of the tests matters: a zero rate is shut in whatever the other fields say. The
// reference is numbered from 1, so reference 2 matches j = 1; when it is 0 no period matches and
// uncorrected flowing rates read "held".
std::string rateRole(const Deconvolution& d, std::size_t j) {
    if (d.measuredRates[j] == 0.0) return "shut in";
    if (d.rateCorrected[j]) return "corrected";
    if (d.referencePeriod == static_cast<int>(j) + 1) return "reference";
    return "held";
}

// Relative to the measured rate, so 100 corrected to 105 gives 5. A shut-in rate returns 0, since
// dividing by it would give no finite number.
double correctionPercent(const Deconvolution& d, std::size_t j) {
    return d.measuredRates[j] == 0.0 ? 0.0 : 100.0 * (d.rates[j] / d.measuredRates[j] - 1.0);
}

}  // namespace

// Each interval gives its left node and the steps after it, and the end is added once: 3 nodes at
// 4 per node give 2 · 4 + 1 = 9 times. perNode must be 1 or more, or only the end remains.
ResponseSeries responseSeries(const Deconvolution& d, int perNode) {
    ResponseSeries s;
    const std::size_t n = d.nodes.size();
    for (std::size_t i = 0; i + 1 < n; ++i)
        for (int k = 0; k < perNode; ++k) {
            // Multiplying by k before dividing keeps this in floating point; k / perNode alone
            // would be an integer division giving 0 at every step.
            const double z = d.nodes[i] + (d.nodes[i + 1] - d.nodes[i]) * k / perNode;
            s.time.push_back(std::exp(z));
        }
    // The stored end is used instead of exp of the last node, which could differ from it by
    // rounding.
    s.time.push_back(d.lastTime());
    for (double t : s.time) {
        s.change.push_back(d.unitChange(t));
        s.derivative.push_back(d.unitDerivative(t));
    }
    return s;
}

std::string responseCsv(const ResponseSeries& s) {
    std::string out = "time_h,unit_change_MPa_per_m3d,unit_derivative_MPa_per_m3d\n";
    for (std::size_t i = 0; i < s.time.size(); ++i)
        out += shortest(s.time[i]) + "," + shortest(s.change[i]) + "," + shortest(s.derivative[i]) + "\n";
    return out;
}

// The residual is reconstructed minus measured, so it is positive where the fit lies above the
// gauge.
std::string pressureMatchCsv(const DeconvolutionData& data, const Deconvolution& d) {
    std::string out = "time_h,period,measured_MPa,reconstructed_MPa,residual_MPa\n";
    for (std::size_t k = 0; k < data.time.size(); ++k)
        out += shortest(data.time[k]) + "," + std::to_string(data.period[k]) + "," + shortest(data.pressure[k]) + "," +
               shortest(d.fitted[k]) + "," + shortest(d.fitted[k] - data.pressure[k]) + "\n";
    return out;
}

std::string ratesCsv(const DeconvolutionData& data, const Deconvolution& d) {
    std::string out = "period,duration_h,measured_rate_m3d,rate_m3d,correction_percent,role\n";
    for (std::size_t j = 0; j < data.periods.size(); ++j)
        out += std::to_string(j + 1) + "," + shortest(data.periods[j].duration) + "," + shortest(d.measuredRates[j]) +
               "," + shortest(d.rates[j]) + "," + shortest(correctionPercent(d, j)) + "," + rateRole(d, j) + "\n";
    return out;
}

// Sizes are compared without sign but the rate keeps its own: 50, −80, 30 gives −80. The first of
// equal sizes wins, and a history of zeros gives 0.
double drawdownRate(const Deconvolution& d) {
    double rate = 0.0;
    for (double q : d.rates)
        if (std::abs(q) > std::abs(rate)) rate = q;
    return rate;
}

// Time 0 needs its own row because the series is spaced in ln t and cannot reach it. With 30 MPa
// initially, a rate of 50 and a unit change of 0.02, the pressure is 30 − 50 · 0.02 = 29 MPa.
std::string drawdownCsv(const Deconvolution& d, const ResponseSeries& series, double rate) {
    std::string out = "time_h,pressure_MPa\n0," + shortest(d.initialPressure) + "\n";
    for (std::size_t i = 0; i < series.time.size(); ++i)
        out += shortest(series.time[i]) + "," + shortest(d.initialPressure - rate * series.change[i]) + "\n";
    return out;
}

nlohmann::ordered_json deconvolutionJson(const DeconvolutionData& data, const Deconvolution& d) {
    nlohmann::ordered_json j;
    j["periodsFitted"] = data.chosen;
    j["points"] = data.time.size();
    j["nodes"] = {{"count", d.nodes.size()}, {"firstTime_h", d.firstTime()}, {"lastTime_h", d.lastTime()}};
    j["initialPressure"] = {{"value_MPa", d.initialPressure}, {"fitted", d.initialPressureFitted}};
    if (d.initialPressureFitted) j["initialPressure"]["standardDeviation_MPa"] = d.initialPressureDeviation;
    j["regularisation"] = {{"lambda", d.lambda}, {"choice", d.lambdaChoice}, {"roughness", d.roughness}};
    // Made an array explicitly, so that a run without trials writes [] and not null.
    nlohmann::ordered_json trials = nlohmann::ordered_json::array();
    for (const RegularisationTrial& t : d.trials)
        trials.push_back({{"lambda", t.lambda}, {"rms_MPa", t.rms}, {"roughness", t.roughness}, {"iterations", t.iterations}});
    j["regularisation"]["trials"] = trials;
    j["noise"] = {{"deviation_MPa", d.noise}, {"source", d.noiseSource}};
    if (d.residualNoise > 0.0) j["noise"]["leastRegularisedResidual_MPa"] = d.residualNoise;
    j["misfit"] = {{"rms_MPa", d.rms}, {"rmsOverNoise", d.rms / d.noise}};
    nlohmann::ordered_json rates = nlohmann::ordered_json::array();
    for (std::size_t p = 0; p < data.periods.size(); ++p)
        rates.push_back({{"period", p + 1},
                         {"measured_m3d", d.measuredRates[p]},
                         {"rate_m3d", d.rates[p]},
                         {"correction_percent", correctionPercent(d, p)},
                         {"standardDeviation_m3d", d.rateDeviations[p]},
                         {"role", rateRole(d, p)}});
    j["rates"] = rates;
    j["longestFittedPeriod_h"] = d.longestFitted;
    // The rate is worked out here again, so the drawdown table matches this entry only if it was
    // written with drawdownRate(d) too.
    j["drawdown"] = {{"file", "drawdown.csv"}, {"rate_m3d", drawdownRate(d)}, {"duration_h", d.lastTime()}};
    j["notes"] = d.notes;
    j["warnings"] = d.warnings;
    return j;
}

std::string deconvolutionText(const DeconvolutionData& data, const Deconvolution& d) {
    std::string periods;
    for (int p : data.chosen) periods += (periods.empty() ? "" : ",") + std::to_string(p);
    std::string out = "deconvolved periods " + periods + ": " + std::to_string(data.time.size()) + " points, " +
                      std::to_string(d.nodes.size()) + " nodes from " + significant(d.firstTime(), 3) + " to " +
                      significant(d.lastTime(), 4) + " h\n";
    out += "regularisation λ = " + significant(d.lambda, 3) + " (" + d.lambdaChoice + ")\n";
    out += "gauge noise " + significant(d.noise, 3) + " MPa (" + d.noiseSource + ")" +
           (d.residualNoise > 0.0 ? ", " + significant(d.residualNoise, 3) + " MPa (the least-regularised fit's residual)" : "") +
           "; pressure misfit " + significant(d.rms, 3) + " MPa rms\n";
    out += "initial pressure " + significant(d.initialPressure, 7) + " MPa (" +
           (d.initialPressureFitted ? "fitted, ± " + significant(d.initialPressureDeviation, 2) + " MPa" : "given") + ")\n";
    for (std::size_t j = 0; j < data.periods.size(); ++j)
        if (d.rateCorrected[j])
            out += "rate of period " + std::to_string(j + 1) + ": " + significant(d.measuredRates[j], 5) + " → " +
                   significant(d.rates[j], 5) + " ± " + significant(d.rateDeviations[j], 2) + " m3/d (" +
                   significant(correctionPercent(d, j), 3) + " %)\n";
    return out;
}

}  // namespace welltest::app
