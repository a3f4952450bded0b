// The unit systems of model files. The program computes in the library's
// metric units (MPa, m, m³/d, mPa·s, mD, 1/MPa, m³/MPa, °C, h); a model in
// field units is converted once, as it is read, and its results are
// converted back as they are written, so that everything the user reads is
// in the units the user wrote.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace welltest::app {

enum class UnitSystem { metric, field };

// The physical quantities of a model and its results.
enum class Quantity {
    none,             // dimensionless, percent, degrees of angle
    pressure,         // MPa | psi (a gas: gauge in both)
    permeability,     // mD | mD
    length,           // m | ft
    viscosity,        // mPa·s | cp
    compressibility,  // 1/MPa | 1/psi
    storage,          // m³/MPa | bbl/psi
    liquidRate,       // m³/d | bbl/d
    gasRate,          // m³/d at 20 °C and 0.101325 MPa | Mscf/d at 60 °F and 14.696 psia
    conductivity,     // mD·m | mD·ft
    temperature,      // °C | °F
    time,             // h | h
};

// "metric", "field"; none for other text.
const char* unitSystemName(UnitSystem units);
std::optional<UnitSystem> unitSystemNamed(std::string_view text);

// The unit of a quantity in a system, as messages and outputs write it:
// "MPa", "psi", "ft", "bbl/d", "Mscf/d", "°F".
const char* unitName(Quantity quantity, UnitSystem units);

// A value in the system's unit to the program's metric one, and back.
double toMetric(double value, Quantity quantity, UnitSystem units);
double fromMetric(double value, Quantity quantity, UnitSystem units);

// The unit of a number: a quantity, or one over it (a rate-dependent skin
// D, per unit of rate).
struct NumberUnit {
    Quantity quantity = Quantity::none;
    bool inverse = false;
};
double toMetric(double value, NumberUnit unit, UnitSystem units);
double fromMetric(double value, NumberUnit unit, UnitSystem units);
// Metric units per unit of the system for a difference of values (a
// standard error, an interval's half-width): the temperature's offset apart.
double metricPerUnit(NumberUnit unit, UnitSystem units);
// "bbl/psi", "d/bbl" (a D per bbl/d) …
std::string unitName(NumberUnit unit, UnitSystem units);

// The quantity a metric unit as the model's ranges write it stands for
// ("MPa", "MPa (gauge)", "m³/d (standard)", "mD·m"), with the field unit
// to write in its place ("psi", "psi (gauge)", "Mscf/d", "mD·ft"). None for
// a unit of no system (%, degrees) or none at all.
struct RangeUnit {
    Quantity quantity = Quantity::none;
    const char* fieldUnit = "";
};
std::optional<RangeUnit> rangeUnitOf(std::string_view metricUnit);

}  // namespace welltest::app
