// The units a model's results are written in: the model's own system.
// Pressures name their reference where the system's unit leaves it open
// (psia for a liquid, psig for a gas, as the data import reads them back);
// pressure changes and derivatives are differences and have none.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/Model.h"

namespace welltest::app {

struct OutputUnits {
    UnitSystem system = UnitSystem::metric;
    std::string pressure = "MPa";        // readings: "MPa", "MPa(g)", "psia", "psig"
    std::string pressureChange = "MPa";  // Δp and derivatives: "MPa", "psi"
    std::string rate = "m³/d";           // plots and legends: "m³/d", "Sm³/d", "bbl/d", "Mscf/d"
    Quantity rateQuantity = Quantity::liquidRate;
};

OutputUnits outputUnits(const Model& model);

// A pressure or a rate of the library (metric) in the model's units.
double reportedPressure(double metric, const Model& model);
double reportedRate(double metric, const Model& model);
// Flow periods with their rates in the model's units (legends, plots).
std::vector<FlowPeriod> reportedPeriods(const std::vector<FlowPeriod>& periods, const Model& model);

// summary.json's "units": the system and the unit of every quantity the
// summary and the other outputs hold.
nlohmann::ordered_json unitsJson(const Model& model);

}  // namespace welltest::app
