/*
 * Catches a column that cannot be a well pressure. checkPressureRange stops at the first value out
 * of range and uses fittingUnits to suggest a unit that would suit the whole column, while
 * nearConstantWarning only returns a text and leaves the import to go on.
 */
#include "data/PressureChecks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "data/DelimitedText.h"
#include "output/NumberText.h"
#include "model/ModelFile.h"

namespace welltest::app {

namespace {

std::string number(double v) { return significant(v, 6); }

// The units in which the raw values would be plausible pressures.
std::string fittingUnits(const std::vector<double>& raw) {
    // `raw` must not be empty, as both iterators are dereferenced; the caller gets here only with
    // a value in hand.
    const auto [lo, hi] = std::minmax_element(raw.begin(), raw.end());
    std::string out;
    const struct {
        const char* name;
        double toMPa;
    } units[] = {{"MPa", 1.0}, {"bar", 0.1}, {"psia or psig", 0.006894757293168361}, {"kPa", 1e-3}};
    // The whole column must fit: nothing below vacuum, and a highest value above 0.5 MPa but
    // within the gauge limit. Values from 200 to 4500 fit psi (up to 31 MPa) and kPa (4.5 MPa),
    // but not bar (450 MPa).
    for (const auto& u : units)
        if (*lo * u.toMPa > -0.101325 && *hi * u.toMPa <= kHighestGaugePressure && *hi * u.toMPa > 0.5)
            out += (out.empty() ? "" : ", ") + std::string(u.name);
    return out;
}

}  // namespace

void checkPressureRange(const std::string& file, const std::vector<double>& mpa, const std::vector<double>& raw,
                        const std::vector<int>& lines, const PressureUnit& unit) {
    const double lowest = unit.reference == PressureReference::absolute ? 0.0 : -0.101325;
    for (std::size_t i = 0; i < mpa.size(); ++i) {
        // The negated comparison also makes NaN count as low; a value exactly at the limit is low
        // too.
        const bool low = !(mpa[i] > lowest), high = mpa[i] > kHighestGaugePressure;
        if (!low && !high) continue;
        std::string problem = "the pressure " + number(raw[i]) + " " + unit.name;
        if (unit.toMPa != 1.0) problem += " (" + number(mpa[i]) + " MPa)";
        problem += low ? " is below vacuum" : " is above what any well reads (" + number(kHighestGaugePressure) + " MPa)";
        const std::string fits = fittingUnits(raw);
        if (!fits.empty() && fits.find(unit.name) == std::string::npos)
            problem += "; the values fit " + fits + ": give --pressure-unit";
        else if (low)
            problem += "; is this column a pressure?";
        throw ModelError(at(file, lines[i]), problem);
    }
}

std::string nearConstantWarning(const std::vector<double>& mpa, const std::string& column) {
    if (mpa.size() < 3) return "";
    const auto [lo, hi] = std::minmax_element(mpa.begin(), mpa.end());
    const double level = std::max(std::fabs(*lo), std::fabs(*hi));
    // The limit is relative to the largest magnitude: at 30 MPa a spread of up to 0.015 MPa draws
    // the warning.
    if (*hi - *lo > 5e-4 * level) return "";
    return column + " changes by only " + significant(*hi - *lo, 3) + " MPa (" + significant(100.0 * (*hi - *lo) / level, 3) +
           " %) over the whole record: a pressure would answer the rate changes; is it a temperature?";
}

}  // namespace welltest::app
