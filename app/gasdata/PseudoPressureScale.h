// Gauge pressures of a gas well turned into a pressure-like variable in
// which the gas behaves as a liquid of the properties at a reference
// pressure p_i (the static pressure before the test), so that the liquid
// straight lines and their formulas apply unchanged:
//
//   pseudo-pressure    p_n = p_i + f (m(p) − m(p_i)),   f = μ_i B_gi T_sc / (2 p_sc T),
//   pressure squared   p_n = p_i + (P² − P_i²) / (2 P_i)          (P absolute),
//
// m(p) = ∫ 2p/(μZ) dp the program's own pseudo-pressure (src/gas, gauge MPa,
// MPa²/(mPa·s)). With f, Δp_n = a q μ_i B_gi / (k h) · p_D is the same as
// the simulator's Δm = a (2 p_sc / T_sc) T q / (k h) · p_D, q in standard
// m³/d: dp_n/dp = 1 at p_i, so Δp_n reads as a pressure change. The
// pressure-squared form holds where μZ is constant (low pressures); its
// departure from the pseudo-pressure form at high pressure is the known
// error of that method.
//
// Steps: the gas properties at p_i (Z, μ, B_g, c_g) and a table of m from 0
// to the highest pressure of the data (the library's, 1000 equal steps),
// read by linear interpolation; the inverse through the library's own
// table lookup.
#pragma once

#include <string>

#include <welltest/records.h>

#include "model/GasProperties.h"

namespace welltest::app {

inline constexpr double kStandardPressure = 0.101325;  // MPa, also the step from gauge to absolute
inline constexpr double kStandardTemperatureK = 293.15;

enum class GasVariable { pseudoPressure, pressureSquared };
const char* gasVariableKey(GasVariable v);   // "pseudoPressure", "pressureSquared"
const char* gasVariableName(GasVariable v);  // "pseudo-pressure", "pressure squared"

struct PseudoPressureScale {
    GasComposition composition;
    double temperatureC = 0.0;
    double referencePressure = 0.0;  // p_i, gauge MPa
    GasProperties reference;         // at p_i
    double factor = 0.0;             // f, MPa per MPa²/(mPa·s)
    PseudoPressureTable table;       // 0 … top (gauge MPa)
    double top = 0.0;
};

// Checks the composition and temperature over 0 … highestPressure (names
// the inputs to blame by `names`) and builds the scale. Gauge MPa.
PseudoPressureScale makePseudoPressureScale(const GasComposition& composition, double temperatureC,
                                            double referencePressure, double highestPressure,
                                            const GasInputNames& names);

// m(p), p gauge MPa within the table.
double pseudoPressureAt(const PseudoPressureScale& scale, double pressure);
// The gauge pressure of a pseudo-pressure.
double pressureOfPseudo(const PseudoPressureScale& scale, double pseudoPressure);

// p_n of a gauge pressure, and back.
double normalisedPressure(const PseudoPressureScale& scale, GasVariable v, double pressure);
double pressureOfNormalised(const PseudoPressureScale& scale, GasVariable v, double normalised);

}  // namespace welltest::app
