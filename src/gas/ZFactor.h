// Real-gas deviation factor and isothermal gas compressibility from the
// Dranchuk–Abou-Kassem equation of state.
#pragma once

namespace welltest {

struct ZFactorResult {
    double zFactor = 0.0;             // dimensionless
    double gasCompressibility = 0.0;  // 1/MPa
};

// Newton steps allowed for the reduced density; convergent states need three
// to seven.
inline constexpr int kMaxZFactorNewtonSteps = 100;

// pseudoReducedPressure = pressure / Ppc; the pressure (MPa) enters only the
// compressibility. When the Newton iteration reaches its step cap, one line on
// standard output names the state and the last iterate is used. A state that
// makes the iteration produce not-a-number gives not-a-number results.
ZFactorResult gasZFactor(double pseudoReducedTemperature, double pseudoReducedPressure, double pressure);

// The same without the message: `converged` is set to false when the step cap
// was reached, so that a caller evaluating many states can report once.
ZFactorResult gasZFactor(double pseudoReducedTemperature, double pseudoReducedPressure, double pressure,
                         bool& converged);

}  // namespace welltest
