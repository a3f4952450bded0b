// The real-gas pseudo-pressure m(p) = ∫ 2p/(μZ) dp, its inverse by bisection
// and by table, and the gas properties at the reservoir's initial pressure.
//
// Pressures given and returned are gauge MPa: inside the integral the absolute
// pressure is the gauge value plus 0.101325 MPa, and the integral starts at
// gauge 0. Pseudo-pressures are in MPa²/(mPa·s).
#pragma once

#include <welltest/records.h>

namespace welltest {

// Bracket of the bisection (gauge MPa) and its halving cap: a target inside
// the bracket is met within 1 in about twenty halvings.
inline constexpr double kBisectionUpperPressure = 80.0;
inline constexpr int kMaxBisectionHalvings = 100;

// Each of the first three operations ends by writing the gas viscosity,
// formation volume factor and compressibility at reservoir.initialPressure
// into reservoir.viscosity, volumeFactor and totalCompressibility; no other
// field is touched.

// m(upperPressure), by the trapezoidal rule over 1000 equal intervals.
double gasPseudoPressure(const GasComposition& composition, ReservoirParams& reservoir, double upperPressure,
                         double temperatureC);

// The gauge pressure whose m is within 1 of the target, by bisection of
// 0 … 80 MPa. A target the bracket cannot reach ends after
// kMaxBisectionHalvings with one line on standard output and the last
// midpoint as the result. *halvings, when given, receives the number of
// halvings made (one integral each).
double gasPressureFromPseudo(const GasComposition& composition, ReservoirParams& reservoir,
                             double targetPseudoPressure, double temperatureC, int* halvings = nullptr);

// Fills `table` with the pressures 0, Δp, …, upperPressure (Δp = upper / 1000)
// and their pseudo-pressures; returns m(upperPressure).
double gasPseudoPressureTable(const GasComposition& composition, ReservoirParams& reservoir,
                              double upperPressure, double temperatureC, PseudoPressureTable& table);

// The gauge pressure of a pseudo-pressure by linear interpolation in the
// table, scanning the intervals from the top down; 0 when no interval holds
// the value (value ≤ table start, above the table's top, or not a number).
double pressureFromPseudoTable(double value, const PseudoPressureTable& table);

}  // namespace welltest
