/*
 * Builds the scale that maps gauge pressures of a gas to a pressure-like variable, and converts in
 * both directions. The scale holds the gas properties at the reference pressure, a factor made
 * from them and a pseudo-pressure table, and the conversions only read it. It therefore has to be
 * built first, with a highest pressure that covers the readings to be converted.
 */
#include "gasdata/PseudoPressureScale.h"

#include <algorithm>
#include <cmath>

#include "gas/PseudoPressure.h"
#include "model/ModelFile.h"
#include "run/StdoutCapture.h"

namespace welltest::app {

const char* gasVariableKey(GasVariable v) {
    return v == GasVariable::pseudoPressure ? "pseudoPressure" : "pressureSquared";
}
const char* gasVariableName(GasVariable v) {
    return v == GasVariable::pseudoPressure ? "pseudo-pressure" : "pressure squared";
}

PseudoPressureScale makePseudoPressureScale(const GasComposition& composition, double temperatureC,
                                            double referencePressure, double highestPressure,
                                            const GasInputNames& names) {
    // The table reaches a little above the data, so that every reading
    // interpolates inside it.
    const double top = std::max(highestPressure, referencePressure) * 1.02 + 0.01;
    // Checked up to the table's top, margin included, before any property is computed.
    checkGasConditions(composition, temperatureC, top, names);
    if (!(referencePressure > 0.0))
        throw ModelError(names.pressure, "the static pressure before the test is " + std::to_string(referencePressure) +
                                             " MPa (gauge): a gas analysis needs a pressure above 0");
    PseudoPressureScale s;
    s.composition = composition;
    s.temperatureC = temperatureC;
    s.referencePressure = referencePressure;
    s.reference = gasProperties(composition, temperatureC, referencePressure, false);
    // The factor uses the properties at the reference pressure, with the temperature in kelvin, so
    // it belongs to this one reference and must be recomputed if that changes.
    s.factor = s.reference.viscosity * s.reference.volumeFactor * kStandardTemperatureK /
               (2.0 * kStandardPressure * (temperatureC + 273.15));
    ReservoirParams scratch;
    {
        // The inner braces end the capture as soon as the table is built.
        StdoutCapture quiet;
        gasPseudoPressureTable(composition, scratch, top, temperatureC, s.table);
    }
    s.top = top;
    return s;
}

double pseudoPressureAt(const PseudoPressureScale& s, double p) {
    // Equal steps of pressure: the interval is found by division.
    const double step = s.table.pressure[1] - s.table.pressure[0];
    const int last = kPseudoPressureTableSize - 1;
    // Only the interval is clamped, not the weight, so a pressure outside the table is
    // extrapolated along the first or last interval. With a step of 0.05, p = 0.12 gives i = 2 and
    // w = 0.4.
    const int i = std::clamp(static_cast<int>(std::floor(p / step)), 0, last - 1);
    const double w = (p - s.table.pressure[i]) / step;
    return s.table.pseudoPressure[i] + w * (s.table.pseudoPressure[i + 1] - s.table.pseudoPressure[i]);
}

double pressureOfPseudo(const PseudoPressureScale& s, double m) {
    // Values at or below the table's first entry come back as gauge 0, so negative gauge pressures
    // do not survive a round trip.
    if (m <= s.table.pseudoPressure[0]) return 0.0;
    return pressureFromPseudoTable(m, s.table);
}

namespace {
double absolute(double gauge) { return gauge + kStandardPressure; }
}  // namespace

// Both variables return the reference pressure unchanged at the reference itself. For pressure
// squared with absolute pressures 20 and 10, the change is (100 − 400) / 40 = −7.5.
double normalisedPressure(const PseudoPressureScale& s, GasVariable v, double p) {
    if (v == GasVariable::pseudoPressure)
        return s.referencePressure + s.factor * (pseudoPressureAt(s, p) - pseudoPressureAt(s, s.referencePressure));
    const double pi = absolute(s.referencePressure), pa = absolute(p);
    return s.referencePressure + (pa * pa - pi * pi) / (2.0 * pi);
}

double pressureOfNormalised(const PseudoPressureScale& s, GasVariable v, double n) {
    if (v == GasVariable::pseudoPressure)
        return pressureOfPseudo(s, pseudoPressureAt(s, s.referencePressure) + (n - s.referencePressure) / s.factor);
    const double pi = absolute(s.referencePressure);
    // Undoes the example above: 400 + 40 · (−7.5) = 100, whose root is 10 absolute. A square of
    // zero or less has no usable root and gives absolute zero, which is −0.101325 gauge.
    const double square = pi * pi + 2.0 * pi * (n - s.referencePressure);
    return square > 0.0 ? std::sqrt(square) - kStandardPressure : -kStandardPressure;
}

}  // namespace welltest::app
