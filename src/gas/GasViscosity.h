// Gas viscosity: the Lucas correlation in its petroleum form, with Standing's
// fits of the hydrogen sulfide, carbon dioxide and nitrogen corrections.
#pragma once

namespace welltest {

// Viscosity in mPa·s. pseudoReducedPressure is pressure / Ppc, pressure in
// MPa, the percentages are mole percent of the composition. Needs a positive
// gas gravity, pressure and reduced pressure. Pure.
double gasViscosity(double pseudoReducedPressure, double pseudoReducedTemperature, double pressure,
                    double temperatureC, double gasGravity, double molarMass, double hydrogenSulfidePercent,
                    double carbonDioxidePercent, double nitrogenPercent);

}  // namespace welltest
