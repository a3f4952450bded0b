// The results of a deconvolution as files and text: the unit-rate response
// (Δp_u and its derivative, MPa per m³/d), the pressure match, the rates
// with their corrections, results.json, and the report printed.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "deconvolution/Deconvolution.h"

namespace welltest::app {

// The response at `perNode` times per node spacing, from t_0 to the end:
// the times (h), Δp_u and dΔp_u/d ln t.
struct ResponseSeries {
    std::vector<double> time, change, derivative;
};
ResponseSeries responseSeries(const Deconvolution& d, int perNode = 4);

// time_h, unit_change_MPa_per_m3d, unit_derivative_MPa_per_m3d.
std::string responseCsv(const ResponseSeries& series);
// time_h, period, measured_MPa, reconstructed_MPa, residual_MPa.
std::string pressureMatchCsv(const DeconvolutionData& data, const Deconvolution& d);
// period, duration_h, measured_rate_m3d, rate_m3d, correction_percent, role.
std::string ratesCsv(const DeconvolutionData& data, const Deconvolution& d);

// The response as the record of one drawdown at `rate` (m³/d) from p_i:
// time_h, pressure_MPa, p_i − rate · Δp_u(t), from a point at time 0 (at
// p_i) to the end, for `welltest match --data` with --durations and
// --rates of that one drawdown.
std::string drawdownCsv(const Deconvolution& d, const ResponseSeries& series, double rate);
// The rate of that drawdown: the largest flowing rate of the test (after
// correction), so that Δp stays in the range the data had.
double drawdownRate(const Deconvolution& d);

nlohmann::ordered_json deconvolutionJson(const DeconvolutionData& data, const Deconvolution& d);

// The weight and how it was chosen, the noise, the misfit, p_i, the rates.
std::string deconvolutionText(const DeconvolutionData& data, const Deconvolution& d);

}  // namespace welltest::app
