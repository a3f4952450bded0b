// The properties of a gas composition at one temperature and gauge pressure,
// as the library's gas entry computes them: pseudo-criticals, Z factor,
// compressibility, viscosity, volume factor and pseudo-pressure.
#pragma once

#include <optional>
#include <string>

#include <welltest/records.h>

#include "gas/PseudoCritical.h"
#include "model/GasValidity.h"

namespace welltest::app {

struct GasProperties {
    PseudoCriticals criticals;
    double zFactor = 0.0;
    double compressibility = 0.0;  // 1/MPa
    double viscosity = 0.0;        // mPa·s
    double volumeFactor = 0.0;     // reservoir m³ per standard m³ (0.101325 MPa, 20 °C)
    double pseudoPressure = 0.0;   // MPa²/(mPa·s), from 0 to the pressure
    std::optional<PseudoPressureTable> table;  // 0 … the pressure, when asked for
};

// Throws ModelError, naming the input to blame by `names`, for a
// temperature or pressure outside their ranges (limits::temperature,
// limits::gasInitialPressure) or a gas the correlations do not cover there
// (checkGasValidity).
void checkGasConditions(const GasComposition& composition, double temperatureC, double pressure,
                        const GasInputNames& names);

// What the library's lines say, if anything, is kept off standard output.
GasProperties gasProperties(const GasComposition& composition, double temperatureC, double pressure, bool withTable);

}  // namespace welltest::app
