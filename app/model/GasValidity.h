// Whether the gas correlations hold for a gas: the pseudo-reduced
// temperature and pressure within the Z-factor correlation's range, acid
// gases and gravity within the corrections' data, and the properties they
// give physical (a Z factor and a viscosity that are positive numbers, a
// pseudo-pressure that grows with pressure). Outside that, the correlations
// give negative viscosities, negative Z factors or no number at all, and a
// run would turn every pressure into 0.
#pragma once

#include <string>

#include <welltest/records.h>

namespace welltest::app {

// Where each input comes from, for messages: a model's fields or the gas
// command's options.
struct GasInputNames {
    std::string composition;
    std::string temperature;
    std::string pressure;
};

// Throws ModelError naming the input to blame unless the correlations hold
// from 0 to `highestPressure` (gauge MPa) at the temperature.
void checkGasValidity(const GasComposition& composition, double temperatureC, double highestPressure,
                      const GasInputNames& names);

}  // namespace welltest::app
