// Checks that a column read as pressures can be one, so that a temperature
// or a pressure in another unit is caught at import instead of giving an
// empty or absurd plot.
#pragma once

#include <string>
#include <vector>

#include "data/DataUnits.h"

namespace welltest::app {

// The highest pressure a gauge in a well reads, MPa (about 43 500 psi).
inline constexpr double kHighestGaugePressure = 300.0;

// Throws ModelError naming `file`:line of the first value (already in MPa)
// outside what a gauge reads (below vacuum, above kHighestGaugePressure),
// suggesting the unit the file's values fit when the unit was assumed or
// stated. `raw` holds the values as the file has them, in `unit`.
void checkPressureRange(const std::string& file, const std::vector<double>& mpa, const std::vector<double>& raw,
                        const std::vector<int>& lines, const PressureUnit& unit);

// A warning (empty: none) for a column that barely changes over the whole
// record, as a temperature does and a pressure under a rate change does not.
std::string nearConstantWarning(const std::vector<double>& mpa, const std::string& column);

}  // namespace welltest::app
