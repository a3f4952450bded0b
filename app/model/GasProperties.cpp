#include "model/GasProperties.h"

#include "gas/PseudoPressure.h"
#include "gas/ZFactor.h"
#include "model/ModelFile.h"
#include "run/StdoutCapture.h"

namespace welltest::app {

void checkGasConditions(double temperatureC, double pressure, const std::string& temperatureField,
                        const std::string& pressureField) {
    if (!(temperatureC > -273.15)) throw ModelError(temperatureField, "must be above -273.15 °C");
    if (!(pressure > 0.0 && pressure < kMaxGasInitialPressure))
        throw ModelError(pressureField,
                         "must be above 0 and below " + std::to_string(int(kMaxGasInitialPressure)) + " MPa");
}

GasProperties gasProperties(const GasComposition& composition, double temperatureC, double pressure, bool withTable) {
    GasProperties g;
    g.criticals = gasPseudoCritical(composition, temperatureC);
    ReservoirParams reservoir;
    reservoir.initialPressure = pressure;
    {
        StdoutCapture quiet;  // the library's own lines, if any, stay off the results
        if (withTable) {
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
