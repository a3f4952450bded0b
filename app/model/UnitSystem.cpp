/*
 * Converts values between field and metric units with the factors in kUnits, looked up by
 * quantity. The NumberUnit overloads pass plain units on to the Quantity overloads, and use
 * metricPerUnit when the unit is one over a quantity. Temperature has an offset, so formulas
 * handle it before the table is read. kRangeUnits is a separate table, keyed by unit text, for
 * rangeUnitOf.
 */
#include "model/UnitSystem.h"

#include <array>

#include "data/DataUnits.h"

namespace welltest::app {

namespace {

struct QuantityUnits {
    Quantity quantity;
    const char* metric;
    const char* field;
    double fieldToMetric;  // metric units per field unit (temperatures apart)
};

// A unit in a denominator divides: 1/psi to 1/MPa takes one over the pressure factor. The array
// size must match the rows, since a larger one would add zeroed entries that match Quantity::none
// and carry null names.
constexpr std::array<QuantityUnits, 11> kUnits{{
    {Quantity::pressure, "MPa", "psi", kMegapascalsPerPsi},
    {Quantity::permeability, "mD", "mD", 1.0},
    {Quantity::length, "m", "ft", kMetresPerFoot},
    {Quantity::viscosity, "mPa·s", "cp", 1.0},
    {Quantity::compressibility, "1/MPa", "1/psi", 1.0 / kMegapascalsPerPsi},
    {Quantity::storage, "m³/MPa", "bbl/psi", kCubicMetresPerBarrel / kMegapascalsPerPsi},
    {Quantity::liquidRate, "m³/d", "bbl/d", kCubicMetresPerBarrel},
    {Quantity::gasRate, "m³/d", "Mscf/d", 1e3 * kStandardCubicMetresPerScf},
    {Quantity::conductivity, "mD·m", "mD·ft", kMetresPerFoot},
    {Quantity::temperature, "°C", "°F", 1.0},
    {Quantity::time, "h", "h", 1.0},
}};

const QuantityUnits* unitsOf(Quantity q) {
    for (const QuantityUnits& u : kUnits)
        if (u.quantity == q) return &u;
    // Quantity::none ends here. Callers read null as no unit: unitName gives an empty text, and
    // the conversions give the value back unchanged.
    return nullptr;
}

struct NamedRangeUnit {
    const char* metric;
    RangeUnit unit;
};
// The whole text is matched, because the part in brackets can decide the quantity: "m³/d" is a
// liquid rate, "m³/d (standard)" a gas rate.
constexpr std::array<NamedRangeUnit, 12> kRangeUnits{{
    {"MPa", {Quantity::pressure, "psi"}},
    {"MPa (gauge)", {Quantity::pressure, "psi (gauge)"}},
    {"mD", {Quantity::permeability, "mD"}},
    {"m", {Quantity::length, "ft"}},
    {"mPa·s", {Quantity::viscosity, "cp"}},
    {"1/MPa", {Quantity::compressibility, "1/psi"}},
    {"m³/MPa", {Quantity::storage, "bbl/psi"}},
    {"m³/d", {Quantity::liquidRate, "bbl/d"}},
    {"m³/d (standard)", {Quantity::gasRate, "Mscf/d"}},
    {"mD·m", {Quantity::conductivity, "mD·ft"}},
    {"°C", {Quantity::temperature, "°F"}},
    {"h", {Quantity::time, "h"}},
}};

}  // namespace

const char* unitSystemName(UnitSystem units) { return units == UnitSystem::field ? "field" : "metric"; }

std::optional<UnitSystem> unitSystemNamed(std::string_view text) {
    if (text == "metric") return UnitSystem::metric;
    if (text == "field") return UnitSystem::field;
    return std::nullopt;
}

const char* unitName(Quantity quantity, UnitSystem units) {
    const QuantityUnits* u = unitsOf(quantity);
    if (!u) return "";
    return units == UnitSystem::field ? u->field : u->metric;
}

double toMetric(double value, Quantity quantity, UnitSystem units) {
    if (units == UnitSystem::metric) return value;
    // For example, 212 °F gives (212 - 32) * 5 / 9 = 100 °C.
    if (quantity == Quantity::temperature) return (value - 32.0) * 5.0 / 9.0;
    const QuantityUnits* u = unitsOf(quantity);
    return u ? value * u->fieldToMetric : value;
}

double fromMetric(double value, Quantity quantity, UnitSystem units) {
    if (units == UnitSystem::metric) return value;
    if (quantity == Quantity::temperature) return value * 9.0 / 5.0 + 32.0;
    const QuantityUnits* u = unitsOf(quantity);
    return u ? value / u->fieldToMetric : value;
}

double metricPerUnit(NumberUnit unit, UnitSystem units) {
    if (units == UnitSystem::metric) return 1.0;
    // The offset of 32 must stay out of a difference: a spread of 9 °F is 5 °C, whereas
    // toMetric(1.0) for a temperature would give about -17.2.
    const double per = unit.quantity == Quantity::temperature ? 5.0 / 9.0 : toMetric(1.0, unit.quantity, units);
    return unit.inverse ? 1.0 / per : per;
}

double toMetric(double value, NumberUnit unit, UnitSystem units) {
    // With a factor of 0.25 metric units per field unit, 3 per field unit becomes 3 / 0.25 = 12
    // per metric unit.
    return unit.inverse ? value * metricPerUnit(unit, units) : toMetric(value, unit.quantity, units);
}

double fromMetric(double value, NumberUnit unit, UnitSystem units) {
    return unit.inverse ? value / metricPerUnit(unit, units) : fromMetric(value, unit.quantity, units);
}

std::string unitName(NumberUnit unit, UnitSystem units) {
    if (!unit.inverse) return unitName(unit.quantity, units);
    // D·q is a skin: D is in days per volume.
    if (units == UnitSystem::metric) return "d/m³";
    // Metric needs one text because both rates are in m³/d; here the gas rate is told apart, and
    // every other inverse quantity is written d/bbl.
    return unit.quantity == Quantity::gasRate ? "d/Mscf" : "d/bbl";
}

std::optional<RangeUnit> rangeUnitOf(std::string_view metricUnit) {
    for (const NamedRangeUnit& u : kRangeUnits)
        if (metricUnit == u.metric) return u.unit;
    return std::nullopt;
}

}  // namespace welltest::app
