/*
 * Turns the library's metric values into the model's unit system and supplies the matching labels.
 * Numbers and labels both depend on the model's units and on whether its fluid is a gas, so the
 * two choices have to stay in step.
 */
#include "output/OutputUnits.h"

namespace welltest::app {

OutputUnits outputUnits(const Model& model) {
    OutputUnits u;
    u.system = model.units;
    const bool gas = model.fluid.gas;
    u.rateQuantity = gas ? Quantity::gasRate : Quantity::liquidRate;
    // The metric branch leaves pressureChange at its default, MPa.
    if (model.units == UnitSystem::field) {
        u.pressure = gas ? "psig" : "psia";
        u.pressureChange = "psi";
        u.rate = gas ? "Mscf/d" : "bbl/d";
    } else {
        u.pressure = gas ? "MPa(g)" : "MPa";
        u.rate = gas ? "Sm³/d" : "m³/d";  // S: at standard conditions
    }
    return u;
}

double reportedPressure(double metric, const Model& model) { return fromMetric(metric, Quantity::pressure, model.units); }

// The same gas or liquid choice as rateQuantity in outputUnits: a field-unit gas rate comes out in
// Mscf/d, a liquid one in bbl/d.
double reportedRate(double metric, const Model& model) {
    return fromMetric(metric, model.fluid.gas ? Quantity::gasRate : Quantity::liquidRate, model.units);
}

// Works on a copy; durations stay in hours in both systems.
std::vector<FlowPeriod> reportedPeriods(const std::vector<FlowPeriod>& periods, const Model& model) {
    std::vector<FlowPeriod> out = periods;
    for (FlowPeriod& p : out) p.rate = reportedRate(p.rate, model);
    return out;
}

nlohmann::ordered_json unitsJson(const Model& model) {
    const OutputUnits u = outputUnits(model);
    const UnitSystem s = model.units;
    nlohmann::ordered_json j;
    j["system"] = unitSystemName(s);
    j["time"] = "h";
    j["pressure"] = u.pressure;
    j["pressureChange"] = u.pressureChange;
    // Metric rates are spelled in plain ASCII here, with the gas reference conditions written out
    // instead of the "Sm³/d" of the plots.
    j["rate"] = s == UnitSystem::field ? u.rate
                                       : model.fluid.gas ? "m3/d at 20 °C and 0.101325 MPa" : "m3/d";
    j["length"] = unitName(Quantity::length, s);
    j["permeability"] = unitName(Quantity::permeability, s);
    j["viscosity"] = unitName(Quantity::viscosity, s);
    j["compressibility"] = unitName(Quantity::compressibility, s);
    j["storage"] = unitName(Quantity::storage, s);
    j["conductivity"] = unitName(Quantity::conductivity, s);
    j["temperature"] = unitName(Quantity::temperature, s);
    // The mesh is the program's own: its statistics stay in metres.
    j["mesh"] = "m";
    return j;
}

}  // namespace welltest::app
