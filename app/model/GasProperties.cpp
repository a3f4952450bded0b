/*
 * Checks a gas state against the allowed ranges and the correlations, then computes its properties
 * through the library. The two steps are separate: gasProperties does no checking itself, so
 * callers run checkGasConditions first.
 */
#include "model/GasProperties.h"

#include "gas/PseudoPressure.h"
#include "gas/ZFactor.h"
#include "model/ModelFile.h"
#include "run/StdoutCapture.h"

namespace welltest::app {

void checkGasConditions(const GasComposition& composition, double temperatureC, double pressure,
                        const GasInputNames& names) {
    // The plain ranges come first, so that the correlations are tried only on values within them.
    checkRange(temperatureC, limits::temperature, names.temperature);
    checkRange(pressure, limits::gasInitialPressure, names.pressure);
    checkGasValidity(composition, temperatureC, pressure, names);
}

GasProperties gasProperties(const GasComposition& composition, double temperatureC, double pressure, bool withTable) {
    GasProperties g;
    g.criticals = gasPseudoCritical(composition, temperatureC);
    ReservoirParams reservoir;
    // The record carries data both ways: the pressure goes in here, and compressibility, viscosity
    // and volume factor are read from it after the call.
    reservoir.initialPressure = pressure;
    {
        StdoutCapture quiet;  // the library's own lines, if any, stay off the results
        if (withTable) {
            // The table must exist before the library fills it; otherwise the optional stays
            // empty.
            g.table.emplace();
            g.pseudoPressure = gasPseudoPressureTable(composition, reservoir, pressure, temperatureC, *g.table);
        } else {
            g.pseudoPressure = gasPseudoPressure(composition, reservoir, pressure, temperatureC);
        }
    }
    // The same Z factor the properties above are computed with.
    g.zFactor = gasZFactor(g.criticals.pseudoReducedTemperature, pressure / g.criticals.pseudoCriticalPressure, pressure)
                    .zFactor;
    g.compressibility = reservoir.totalCompressibility;
    g.viscosity = reservoir.viscosity;
    g.volumeFactor = reservoir.volumeFactor;
    return g;
}

}  // namespace welltest::app
