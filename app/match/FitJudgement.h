// Whether a fitted model reproduces the data, judged against the gauge's
// own scatter rather than against nothing:
//
//   σ   the gauge's scatter, from the high-frequency part of the
//       residuals r = p_model − p_data: the model is smooth between
//       neighbouring points, so what changes from point to point is the
//       gauge's noise, while a smooth misfit, however large, is taken out.
//       In each flow period, over every k + 1 = 4 neighbouring residuals
//       (x = ln of the time since the period began), the divided
//       difference d = Σ c_m r_m, c_m = 1 / Π_{l≠m} (x_m − x_l), which is
//       nil for a misfit quadratic in x and has Var d = σ² Σ c_m² for
//       independent noise; σ is the median of |d| / √(Σ c_m²) divided by
//       0.6745 (the median of |N(0, 1)|), robust to the few places where
//       the misfit bends more between sparse neighbours (which can only make
//       σ larger and the verdict milder). The data's pressures themselves
//       would not do: between the points of a sparse record a transient
//       bends by far more than the noise.
//   RMS of the history residuals r = p_model − p_data, per flow period and
//       over the test, against σ.
//   runs test, per period, of the residuals' signs in time: R runs among
//       n₊ positive and n₋ negative residuals, against the R of independent
//       signs, μ = 2 n₊ n₋ / n + 1, σ_R² = (μ − 1)(μ − 2) / (n − 1),
//       z = (R − μ) / σ_R; z < −3 (too few runs) means structure.
//
// The model does not reproduce the data when the RMS over the test is
// above 3 σ, or a period's residuals are systematic with its RMS above 2 σ:
// the intervals then hold for a model that is wrong and are not to be
// called determined. Systematic residuals at an RMS near σ are the model's
// own discretisation error or a small misfit: a note, not a verdict.
#pragma once

#include "model/UnitSystem.h"

#include <optional>
#include <string>
#include <vector>

#include <welltest/records.h>

#include "match/MeasuredData.h"

namespace welltest::app {

// The scatter σ (MPa) of `value` at `time` (h) from point to point, as
// above; none with fewer than five points between neighbours in their
// period. At least kScatterFloor: a gauge resolves no finer, and
// noise-free data would otherwise make any model error a failure.
inline constexpr double kScatterFloor = 5e-5;  // MPa
std::optional<double> neighbourScatter(const std::vector<double>& time, const std::vector<double>& value,
                                       const std::vector<FlowPeriod>& periods);

// The scatter of the data's static record before the first rate, known
// before any run; none with fewer than eight points.
std::optional<double> staticScatter(const MeasuredData& data, const std::vector<FlowPeriod>& periods);

struct PeriodFit {
    int period = 0;              // from 1
    double from = 0.0, to = 0.0; // h, the compared points' times
    int points = 0;
    double rms = 0.0;            // MPa
    double runsZ = 0.0;          // 0 with too few points of either sign
    bool systematic = false;     // z < −3
    bool fails = false;
    double failFrom = 0.0, failTo = 0.0;  // h, where |r| > 3 σ
};

struct FitJudgement {
    std::optional<double> scatter;  // σ, MPa
    double rms = 0.0;               // MPa, of the history residuals
    std::vector<PeriodFit> periods;
    bool reproduces = true;
    std::string verdict;            // in words, for the console and match.json
    std::vector<std::string> notes; // systematic residuals that are no verdict
};

// `time` and `residual` (model − data, MPa) of the history points.
// The verdict quotes its pressures in `shown` (psi for a field file).
FitJudgement judgeFit(const std::vector<FlowPeriod>& periods, const std::vector<double>& time,
                      const std::vector<double>& residual, UnitSystem shown = UnitSystem::metric);

// The static record before the first rate (points at or before time 0, or
// before the first flow period that flows): their mean pressure, if any.
std::optional<double> staticPressure(const MeasuredData& data, const std::vector<FlowPeriod>& periods);

// With the initial pressure held at `initialPressure` (MPa), a warning
// when the static record lies farther from it than 5 σ (and 0.001 MPa).
std::optional<std::string> heldInitialPressureWarning(const MeasuredData& data, const std::vector<FlowPeriod>& periods,
                                                      double initialPressure,
                                                      UnitSystem shown = UnitSystem::metric);

}  // namespace welltest::app
