// Apparent molar mass, gas gravity and pseudo-critical properties of a gas
// mixture.
#pragma once

#include <welltest/records.h>

namespace welltest {

struct PseudoCriticals {
    double molarMass = 0.0;                  // g/mol
    double gasGravity = 0.0;                 // air = 1
    double pseudoCriticalTemperature = 0.0;  // K
    double pseudoCriticalPressure = 0.0;     // MPa
    double pseudoReducedTemperature = 0.0;   // (T + 273.15) / Tpc
};

// Kay's mixing rule with the Wichert–Aziz acid-gas correction; gases heavier
// than a gravity of 0.75 use the Stewart–Burkhardt–Voo rule with Sutton's
// heavy-fraction corrections instead. The composition is trusted as given
// (not normalised, not checked). Pure.
PseudoCriticals gasPseudoCritical(const GasComposition& composition, double temperatureC);

}  // namespace welltest
