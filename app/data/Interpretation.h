// Straight-line interpretation of a flow period in the program's units (MPa,
// mD, m, mPa·s, m³/d, h, 1/MPa, m³/MPa), from the same constants as the
// simulator's runs (the exact ones, a = 1.8664785, b = 281.45833; the
// formulas below write them 1.866 and 281.46):
//
//   Δp = a q μ B / (k h) · p_D,   t_D = η t / L²,   η = k / (b μ φ c_t).
//
// Each line is fitted to the period's Δp against a superposition function
// F (see SuperpositionFunction.h); its slope m is |Δq| times the slope of
// the unit-rate response, so every formula takes the period's rate change:
//
//   unit slope, Δp = |Δq| B Δt / (24 C):         C = |Δq| B / (24 a), a = Δp/Δt on the line
//   semilog, p_D = ½ (ln t_D + 0.80907) + S:    k = 1.866 |Δq| μ B / (2 h m),
//                                               S = ½ (b/m − ln(η · 1 h / r_w²) − 0.80907)
//   √t, p_D = √(π t_Dxf):                       x_f √k = 1.866 |Δq| μ B √π / (h m √(281.46 μ φ c_t))
//   ⁴√t, p_D = 2.4508 t_Dxf^¼ / √C_fD:          k_f w = [1.866 · 2.4508 |Δq| μ B / (h m)]² / √(281.46 μ φ c_t k)
//   Cartesian, pseudo-steady state:             V_p = 2π · 1.866 |Δq| B / (281.46 c_t m)
//
// (b is the semilog line's Δp at F = 0; 2π a / b = 1/24 exactly, the
// material balance's; the stored decimals gave 1/24.006.) The
// semilog line of a build-up also gives p*, its pressure at the
// superposition time of an infinite shut-in, and, with a drainage area A,
// the average pressure p̄: p* less the material balance of the volume
// produced when the producing time was still infinite-acting
// (t_pDA = η t_p / A ≤ 0.1), else Dietz's point of the line at
// Δt = A / (η C_A).
//
// The radius of investigation after a time t (h) of the period, where
// the pressure front of radial flow has gone, r_inv = 2 √(η t):
//
//   r_inv = √(k t / (70.36 φ μ c_t))       (m; field units: √(k t / (948 φ μ c_t)), ft)
//
// 70.36 = b / 4. The field form in metric units: r = 0.3048 m/ft · r_ft and
// c_t (1/psi) = 0.006894757 MPa/psi · c_t (1/MPa) make its constant
// 948 · 0.006894757 / 0.3048² = 70.36 (the field 948 is b's rounded:
// b/4 · 0.3048² / 0.006894757 = 948.1).
// The data command gives it at the period's end, t the period's duration.
//
// Two semilog lines of one period, the second of slope m₂ after the first's
// m₁: a sealing fault at a distance L doubles the slope (m₂/m₁ = 2, the
// image well's ½ E₁(L²/(η t)) joining the line) and the lines cross where
// the image's term is nought, ln(η t_x / L²) = γ:
//
//   L = √(0.001995 k t_x / (φ μ c_t))      (m; field units: √(0.000148 k t_x / (φ μ c_t)), ft)
//
// 0.001995 = 1 / (e^γ b) (b = 281.458, e^γ = 1.7811). The field form in
// metric units: r = 0.3048 m/ft · r_ft and c_t (1/psi) = 0.006894757
// MPa/psi · c_t (1/MPa) make 0.001995 · 0.006894757 / 0.3048² = 0.0001481,
// the published 0.000148. t_x = e^{F_x}, F_x where the
// lines cross: the elapsed time of a drawdown, Agarwal's equivalent time
// of a build-up; k is the first line's.
//
// With S, the skin's share of the pressure drop, p_D's 2S:
//
//   ΔP_skin = 2 m S
//
// and of a build-up, with p_wf the flowing pressure at the shut-in and p̄
// (p* where no area gives p̄) the reservoir's,
//
//   flow efficiency FE = (p̄ − p_wf − ΔP_skin) / (p̄ − p_wf),
//   productivity index PI = |q| / |p̄ − p_wf|  (m³/d per MPa; q the last rate).
//
// A build-up's Horner line is the semilog line of one rate q lasting the
// producing time t_p = 24 N_p / q (N_p the volume produced, m³): Δp against
// ln(Δt / (t_p + Δt)) over the semilog line's range, so that the slope m_H
// gives k as m does and the line at Horner time (t_p + Δt)/Δt = 1 gives p*.
// For one rate it is the semilog line; for several, Horner's approximation
// of them, reported beside the superposition's.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <welltest/unit_constants.h>

#include "data/PeriodResponse.h"
#include "data/StraightLine.h"
#include "data/SuperpositionFunction.h"
#include "model/Model.h"

namespace welltest::app {

// The exact constants (welltest/unit_constants.h), those of the program's
// runs: a measured response is read with the values the units give.
inline constexpr double kRateConstant = kExactUnitConstants.radialFlow;     // 1.8664785 MPa · mD · m / (m³/d · mPa·s)
inline constexpr double kDiffusivityConstant = kExactUnitConstants.diffusivity;  // 281.45833: η = k / (b μ φ c_t), m²/h
inline constexpr double kSemilogConstant = 0.8090787;   // ln 4 − γ
inline constexpr double kInvestigationConstant = kDiffusivityConstant / 4.0;  // 70.36: r_inv = 2 √(η t)
inline constexpr double kFaultConstant = 1.7810724179901979 * kDiffusivityConstant;  // e^γ b = 1/0.001995: L = √(η t_x / e^γ)
inline constexpr double kBilinearConstant = 2.4508;     // π / (Γ(5/4) √2)
inline constexpr double kCircleShapeFactor = 31.62;     // Dietz's C_A of a well at the centre of a circle

// What the formulas need; each result is given when its inputs are.
struct FormationProperties {
    std::optional<double> thickness;             // h, m
    std::optional<double> viscosity;             // μ, mPa·s
    std::optional<double> volumeFactor;          // B
    std::optional<double> porosity;              // φ
    std::optional<double> totalCompressibility;  // c_t, 1/MPa
    std::optional<double> wellRadius;            // r_w, m
    std::optional<double> area;                  // A, m², for p̄
    double shapeFactor = kCircleShapeFactor;     // C_A
    std::optional<double> permeability;          // k, mD, for the fracture conductivity when no semilog line gives it
};

// The ranges (elapsed time, h) to fit over; none: found from the data
// (unit slope and semilog) or not fitted (the others).
struct LineRanges {
    std::optional<std::pair<double, double>> unitSlope, semilog, squareRoot, quarterRoot, cartesian;
    // Further semilog lines of the same period, after the first (a fault's
    // doubling): each fitted over its range.
    std::vector<std::pair<double, double>> laterSemilog;
};

enum class LineKind { unitSlope, semilog, squareRoot, quarterRoot, cartesian, horner };
const char* lineKindName(LineKind kind);  // "unit slope", "semilog" …
const char* lineKindKey(LineKind kind);   // "unitSlope", "semilog" … (results.json, file names)

struct ResultValue {
    std::string key;     // "permeability"
    std::string symbol;  // "k"
    double value = 0.0;
    std::string unit;    // "mD"
};

struct LineResult {
    LineKind kind = LineKind::semilog;
    std::string rangeSource;     // "given", "flat derivative", "early unit slope"
    std::string rangeReason;     // a found range: what was chosen there and why
    double from = 0.0, to = 0.0; // elapsed time of the first and last points, h
    LineFit fit;                 // on the plot's own axes (unit slope: log10 Δp against log10 Δt)
    std::vector<ResultValue> values;
    std::vector<std::string> notes;  // results left out and why
    // The x of every point of the period on this line's plot (F, log10 Δt for
    // the unit slope, ln(Δt / (t_p + Δt)) for Horner's).
    std::vector<double> x;
};

struct PeriodAnalysis {
    PeriodResponse response;
    std::vector<LineResult> lines;
    std::vector<std::string> notes;   // lines not drawn and why
};

// Fits the lines of one period and evaluates their formulas.
PeriodAnalysis analysePeriod(PeriodResponse response, const std::vector<FlowPeriod>& periods,
                             const FormationProperties& properties, const LineRanges& ranges);

// Every period of the gauge's (or only `period`, from 1), each read by
// analysePeriod. A period that cannot be analysed is skipped, its reason
// appended to `problems` as "not analysed: …"; throws ModelError when
// `period` cannot be, or none can.
std::vector<PeriodAnalysis> analysePeriods(const GaugeData& gauge, const std::vector<FlowPeriod>& periods,
                                           const FormationProperties& properties, const LineRanges& ranges,
                                           double window, std::optional<int> period, std::vector<std::string>& problems);

// The x of every point of the period on a line's plot, as LineResult::x
// has it: log10 Δt (unit slope), the superposition time (semilog), ln(Δt /
// (t_p + Δt)) (Horner's), the superposition of √Δt, Δt^¼ or Δt. Empty for
// Horner's of a period that is not a shut-in after flow.
std::vector<double> lineAxis(LineKind kind, const PeriodResponse& response, const std::vector<FlowPeriod>& periods);

// Horner's producing time t_p = 24 N_p / q of a build-up (h); none for a
// period that is not a shut-in after flow.
std::optional<double> hornerProducingTime(const PeriodResponse& response, const std::vector<FlowPeriod>& periods);

// The value of a result, when the line has it.
std::optional<double> resultValue(const LineResult& line, const std::string& key);

}  // namespace welltest::app
