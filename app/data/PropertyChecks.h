// Plausibility of the formation and fluid properties given to `welltest
// data`: a value outside what reservoirs have is most often one typed in
// the other system's unit (a thickness in feet, a compressibility in
// 1/psi), which changes k, S and C without a word. Each is warned of,
// naming the option, the value as typed and the likely remedy.
//
// The ranges, in the program's units: thickness 0.3 to 300 m, viscosity
// 0.01 to 10 000 mPa·s, porosity 0.01 to 0.45, total compressibility 1e-4 to
// 1 1/MPa (water alone is 4.4e-4, a low-pressure gas near 1), wellbore
// radius 0.03 to 0.5 m, volume factor up to 5.
#pragma once

#include <string>
#include <vector>

#include "data/Interpretation.h"
#include "model/UnitSystem.h"

namespace welltest::app {

// `metric` holds the values in the program's units; `typed` says the units
// they were given in (for the message and the remedy).
std::vector<std::string> propertyWarnings(const FormationProperties& metric, UnitSystem typed);

// The properties as typed in `units` (ft, cp, 1/psi, ft, ft²) in the
// program's units.
FormationProperties propertiesToMetric(FormationProperties typed, UnitSystem units);

// The line results (k, C, p*, slopes …) in `units`: each value's unit names
// what it is converted to ("m3/MPa" to "bbl/psi", "mD·m" to "mD·ft").
void resultsInUnits(std::vector<PeriodAnalysis>& analyses, UnitSystem units);

}  // namespace welltest::app
