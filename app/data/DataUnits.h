// Units of measured data and their conversion to the program's own: MPa,
// m³/d and h. A pressure unit also says what the reading is measured from
// (absolute or gauge), which the conversion keeps: a psia file gives MPa
// absolute, a psig file MPa gauge.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace welltest::app {

// Exact conversion factors, shared by data files and model files.
inline constexpr double kMegapascalsPerPsi = 0.006894757293168361;
inline constexpr double kMetresPerFoot = 0.3048;
inline constexpr double kCubicMetresPerBarrel = 0.158987294928;
// One standard cubic foot (60 °F, 14.696 psia) at the program's standard
// conditions (20 °C, 0.101325 MPa): 0.3048³ m³ · 293.15 K / 288.705556 K.
// 14.696 psia is 0.101325 MPa.
inline constexpr double kStandardCubicMetresPerScf = 0.028316846592 * 293.15 / 288.7055556;

enum class PressureReference { unstated, absolute, gauge };

struct PressureUnit {
    std::string name;      // as the program writes it: "MPa", "psia", "bar(g)"
    double toMPa = 1.0;    // MPa per unit
    PressureReference reference = PressureReference::unstated;
};

struct RateUnit {
    std::string name;      // "m3/d", "bbl/d", "Mscf/d"
    double toCubicMetresPerDay = 1.0;
    bool gas = false;      // a volume at standard conditions
};

struct TimeUnit {
    std::string name;      // "h", "min", "s", "d"
    double toHours = 1.0;
};

// The unit a text names ("psia", "kPa", "bar(a)", "MPa g"); none for an
// unknown text. Plain "psi" is no unit here: it does not say absolute or
// gauge (see isBarePsi).
std::optional<PressureUnit> pressureUnitNamed(std::string_view text);
bool isBarePsi(std::string_view text);
// "MPa, kPa, Pa, bar, kgf/cm2, at, atm, psia, psig …": the units known.
std::string pressureUnitList();
// What the name holds in brackets: "kgf/cm2" of "Pressure (kgf/cm2)".
std::vector<std::string> bracketedUnitsInName(std::string_view name);

// m3/d, sm3/d, m3/h, bbl/d, stb/d, scf/d, Mscf/d, MMscf/d. Gas volumes in
// standard cubic feet (60 °F, 14.696 psia) are converted to the program's
// standard conditions (20 °C, 0.101325 MPa).
std::optional<RateUnit> rateUnitNamed(std::string_view text);
std::string rateUnitList();

// h, min, s, d (and their long forms).
std::optional<TimeUnit> timeUnitNamed(std::string_view text);
std::string timeUnitList();

// A unit written into a column name: "Pressure (psia)", "P[kPa]",
// "pressure_MPa", "Time, hr", "BHP psig". Each piece of the name that could
// be a unit is tried; the first that is one is returned.
std::optional<PressureUnit> pressureUnitInName(std::string_view name);
bool barePsiInName(std::string_view name);
std::optional<RateUnit> rateUnitInName(std::string_view name);
std::optional<TimeUnit> timeUnitInName(std::string_view name);

// Whether a column name says what the column holds.
bool namesTemperature(std::string_view name);
bool namesPressure(std::string_view name);
bool namesDuration(std::string_view name);

const char* referenceName(PressureReference reference);  // "absolute", "gauge", "as measured"

}  // namespace welltest::app
