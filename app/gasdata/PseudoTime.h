// Pseudo-time of a gas build-up: the elapsed shut-in time weighted by how
// far the gas's viscosity–compressibility product has moved from its value
// at the static pressure p_i,
//
//   Δt_a(Δt) = ∫_0^Δt (μ c_t)_i / (μ c_t)(p_ws(τ)) dτ,
//   c_t(p) = c_g(p) + (c_t,i − c_g,i),
//
// taken along the measured shut-in pressure p_ws (the rock's and the
// water's compressibility, c_t,i − c_g,i, held constant). Read against
// Δt_a, the build-up's Δm obeys the diffusivity equation of the gas frozen
// at p_i, which is what the lines' formulas (μ_i, B_gi, c_t,i) assume;
// read against Δt, a build-up after a large drawdown, where μ c_t near the
// well differs much from its value at p_i, bends its derivative.
//
// Steps: the ratio (μ c_t)_i/(μ c_t)(p) tabulated over the period's
// pressures (the library's correlations at 64 pressures, linear between);
// the trapezoidal rule over the readings from the period's start; the
// period's readings moved to T_start + Δt_a, the later ones by the period's
// change of length, so that the earlier periods' times (and so the
// superposition of their rates) stay as they were.
#pragma once

#include <vector>

#include "data/GaugeImport.h"
#include "gasdata/PseudoPressureScale.h"
#include "model/Model.h"

namespace welltest::app {

// (μ c_t)_i / (μ c_t)(p) for gauge pressures p from `low` to `high`.
struct PseudoTimeRatio {
    double low = 0.0, high = 0.0;
    std::vector<double> ratio;  // at equal steps from low to high
    double at(double pressure) const;
};
PseudoTimeRatio pseudoTimeRatio(const PseudoPressureScale& scale, double totalCompressibility, double low, double high);

struct PseudoTimeGauge {
    GaugeData gauge;                   // the times of period `period` in pseudo-time
    std::vector<FlowPeriod> periods;   // its duration Δt_a at its end
    double shutInHours = 0.0, pseudoHours = 0.0;  // the period's Δt and Δt_a at its end
    double lowestRatio = 1.0;          // the smallest weight met over the period
};

// `gauge` in gauge MPa; `period` from 1.
PseudoTimeGauge inPseudoTime(const GaugeData& gauge, const std::vector<FlowPeriod>& periods, int period,
                             const PseudoPressureScale& scale, double totalCompressibility);

}  // namespace welltest::app
