/*
 * Guards and converts units on both sides of an analysis. Typed properties are first brought to
 * metric units, in which the plausibility ranges are held; values outside them give warnings, not
 * errors, worded in the units the user typed. At the far end the line results are converted to
 * field units, each by the unit name it carries.
 */
#include "data/PropertyChecks.h"

#include <map>

#include "data/DataUnits.h"
#include "output/NumberText.h"

namespace welltest::app {

namespace {

struct Plausible {
    const char* option;
    double low, high;  // program's units
    Quantity quantity;
};

}  // namespace

std::vector<std::string> propertyWarnings(const FormationProperties& p, UnitSystem typed) {
    std::vector<std::string> out;
    const bool field = typed == UnitSystem::field;
    // The remedy supposes the value belongs to the other system: a thickness of 1000 typed as
    // metres exceeds 300 and suggests --units field.
    const std::string otherSystem = field ? "typed in metric units? leave --units field out"
                                          : "typed in field units? give --units field";
    // A property not given is passed over, and both limits count as plausible. The comparison is
    // made in metric units; only the figures in the message are converted back.
    const auto check = [&](const std::optional<double>& v, const Plausible& r, const std::string& remedy) {
        if (!v || (*v >= r.low && *v <= r.high)) return;
        const double shown = fromMetric(*v, r.quantity, typed), low = fromMetric(r.low, r.quantity, typed),
                     high = fromMetric(r.high, r.quantity, typed);
        const std::string unit = r.quantity == Quantity::none ? "" : unitName(r.quantity, typed);
        const std::string u = unit.empty() ? "" : " " + unit;
        out.push_back(std::string(r.option) + " " + significant(shown) + u + " lies outside what reservoirs have (" +
                      significant(low) + " to " + significant(high) + u + "): " + remedy);
    };
    check(p.thickness, {"--thickness", 0.3, 300.0, Quantity::length}, otherSystem);
    check(p.viscosity, {"--viscosity", 0.01, 1e4, Quantity::viscosity}, "is it mistyped?");
    check(p.porosity, {"--porosity", 0.01, 0.45, Quantity::none}, "a percentage? give the fraction (0.15)");
    check(p.totalCompressibility, {"--compressibility", 1e-4, 1.0, Quantity::compressibility}, otherSystem);
    check(p.wellRadius, {"--well-radius", 0.03, 0.5, Quantity::length},
          "a diameter, or inches? give the radius" + std::string(field ? " in ft" : " in m") + "; or " + otherSystem);
    // With a lower limit of 0, only a negative factor or one above 5 is warned of.
    check(p.volumeFactor, {"--volume-factor", 0.0, 5.0, Quantity::none}, "is it mistyped?");
    return out;
}

// Works on its own copy. Porosity and volume factor are ratios and stay as typed.
FormationProperties propertiesToMetric(FormationProperties p, UnitSystem units) {
    const auto convert = [&](std::optional<double>& v, Quantity q) {
        if (v) v = toMetric(*v, q, units);
    };
    convert(p.thickness, Quantity::length);
    convert(p.viscosity, Quantity::viscosity);
    convert(p.totalCompressibility, Quantity::compressibility);
    convert(p.wellRadius, Quantity::length);
    // An area needs the length factor twice: 1 ft² is 0.3048 · 0.3048, about 0.0929 m².
    if (p.area && units == UnitSystem::field) p.area = *p.area * kMetresPerFoot * kMetresPerFoot;
    return p;
}

void resultsInUnits(std::vector<PeriodAnalysis>& analyses, UnitSystem units) {
    if (units == UnitSystem::metric) return;
    const double psi = kMegapascalsPerPsi, ft = kMetresPerFoot, bbl = kCubicMetresPerBarrel;
    // Metric unit → field unit and the factor from one to the other.
    static const std::map<std::string, std::pair<std::string, double>> kField{
        {"m3/MPa", {"bbl/psi", psi / bbl}},
        {"MPa per ln cycle", {"psi per ln cycle", 1 / psi}},
        {"MPa per log cycle", {"psi per log cycle", 1 / psi}},
        {"MPa", {"psi", 1 / psi}},
        {"MPa/√h", {"psi/√h", 1 / psi}},
        {"MPa/h^¼", {"psi/h^¼", 1 / psi}},
        {"MPa/h", {"psi/h", 1 / psi}},
        {"mD·m", {"mD·ft", 1 / ft}},
        {"m·√mD", {"ft·√mD", 1 / ft}},
        {"m", {"ft", 1 / ft}},
        {"m3", {"bbl", 1 / bbl}},
        {"m2", {"ft2", 1 / (ft * ft)}},
        {"m3/d/MPa", {"bbl/d/psi", psi / bbl}},
    };
    // A unit missing from the table leaves its value alone. Value and unit must change together:
    // no field unit is itself a key, so a second pass converts nothing twice. For example, 1
    // m3/MPa becomes about 0.0434 bbl/psi.
    for (PeriodAnalysis& a : analyses)
        for (LineResult& l : a.lines)
            for (ResultValue& v : l.values)
                if (const auto it = kField.find(v.unit); it != kField.end()) {
                    v.value *= it->second.second;
                    v.unit = it->second.first;
                }
}

}  // namespace welltest::app
