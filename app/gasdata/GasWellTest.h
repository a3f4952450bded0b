// A measured gas-well test analysed in pseudo-pressure (and, side by side,
// in pressure squared): the gauge's pressures turned into the normalised
// variable of PseudoPressureScale.h, the liquid lines of every period read
// on it with the gas properties at the static pressure (μ_i, B_gi, c_gi),
// the apparent skins S' of the periods fitted to S + D q (NonDarcySkin.h),
// and the deliverability of the flowing periods (Deliverability.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/Interpretation.h"
#include "data/MeasuredTest.h"
#include "gasdata/Deliverability.h"
#include "gasdata/NonDarcySkin.h"
#include "gasdata/PseudoPressureScale.h"
#include "model/UnitSystem.h"

namespace welltest::app {

struct GasConversion {
    PseudoPressureScale scale;
    GaugeData gauge;                  // the readings in gauge MPa
    std::vector<std::string> notes;   // how the reference and the static pressure were taken
};

// The composition file and temperature (°C) checked over the data's
// pressures; absolute readings brought to gauge, readings of unstated
// reference taken as gauge (as the program's own runs write them). Throws
// ModelError naming the option or field.
GasConversion convertGasGauge(const MeasuredTest& test, const GasComposition& composition, double temperatureC,
                              const std::string& compositionName);

// The gauge in the normalised variable.
GaugeData normalisedGauge(const GasConversion& conversion, GasVariable variable);

// The user's properties completed by the gas's at p_i: μ_i, B_gi, and c_t
// (c_gi unless given).
FormationProperties gasFormationProperties(FormationProperties given, const PseudoPressureScale& scale,
                                           std::vector<std::string>& notes);

struct GasAnalysis {
    GasVariable variable = GasVariable::pseudoPressure;
    std::vector<PeriodAnalysis> periods;
    std::optional<NonDarcyFit> nonDarcy;
    std::optional<double> permeability;   // mean of the semilog lines' k, mD
    Deliverability deliverability;
    std::vector<std::string> notes;
};

// Non-Darcy skin and deliverability from the analysed periods (`analyses`,
// on `variable`) of the test; `kinds`, the periods' as the rate file marks
// them (empty: unmarked).
GasAnalysis gasAnalysis(GasVariable variable, std::vector<PeriodAnalysis> analyses, const GasConversion& conversion,
                        const std::vector<FlowPeriod>& periods, const FormationProperties& properties,
                        const std::vector<PeriodKind>& kinds = {});

// p* and p̄ of the semilog lines, read on the normalised variable, given back
// as pressures.
void pressuresOfLines(std::vector<PeriodAnalysis>& analyses, const PseudoPressureScale& scale, GasVariable variable);

// The whole gas analysis of a test, as `welltest data --gas` and the Python
// module make it: the conversion, the properties completed by the gas's,
// the periods' lines on pseudo-pressure (p* and p̄ given back as pressures)
// and, for both variables, the non-Darcy skin and the deliverability.
// Periods that cannot be analysed are appended to `problems`. With
// `pseudoTime`, each build-up's lines on pseudo-pressure are read against
// its pseudo-time Δt_a (PseudoTime.h); pressure squared keeps Δt.
struct GasTestAnalysis {
    GasConversion conversion;
    FormationProperties properties;
    std::vector<PeriodAnalysis> periods;
    std::vector<GasAnalysis> variables;  // pseudo-pressure, pressure squared
    std::vector<std::string> notes;
};
GasTestAnalysis analyseGasTest(const MeasuredTest& test, const GasComposition& composition, double temperatureC,
                               const std::string& compositionName, const FormationProperties& given,
                               const LineRanges& ranges, double window, std::optional<int> period,
                               std::vector<std::string>& problems, bool pseudoTime = false);

// results.json's "gas" block and the console's lines, in `units` (pressures
// psi, rates Mscf/d, D per Mscf/d for field; a, b and C keep the program's
// units, named).
nlohmann::ordered_json gasJson(const GasConversion& conversion, const std::vector<GasAnalysis>& analyses, UnitSystem units);
std::string gasText(const GasConversion& conversion, const std::vector<GasAnalysis>& analyses, UnitSystem units);

}  // namespace welltest::app
