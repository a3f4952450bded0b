// The properties of a gas composition, as `welltest gas` evaluates them.
#include "Bindings.h"

#include "model/GasProperties.h"
#include "model/JsonText.h"
#include "model/ModelFile.h"

namespace welltest::python {

void bindGas(py::module_& m) {
    m.def(
        "gas_properties",
        [](const std::string& compositionJson, double temperature, double pressure, bool table) {
            // Text to JSON, then JSON to a GasComposition; both steps and the check after them
            // come before the release of the GIL, so refused input raises before the properties
            // are computed.
            const GasComposition composition =
                app::parseComposition(app::parseJsonText(compositionJson, "the composition"), "composition");
            app::checkGasConditions(composition, temperature, pressure, {"composition", "temperature", "pressure"});
            app::GasProperties g;
            {
                // The computation works on C++ values alone, so other Python threads may run
                // meanwhile. The inner block takes the GIL back at its end, which the dict below
                // needs; g is declared outside it to outlive it.
                const py::gil_scoped_release release;
                g = app::gasProperties(composition, temperature, pressure, table);
            }
            py::dict d;
            d["molar_mass"] = g.criticals.molarMass;
            d["gas_gravity"] = g.criticals.gasGravity;
            d["pseudo_critical_temperature"] = g.criticals.pseudoCriticalTemperature;
            d["pseudo_critical_pressure"] = g.criticals.pseudoCriticalPressure;
            d["pseudo_reduced_temperature"] = g.criticals.pseudoReducedTemperature;
            d["z_factor"] = g.zFactor;
            d["compressibility"] = g.compressibility;
            d["viscosity"] = g.viscosity;
            d["volume_factor"] = g.volumeFactor;
            d["pseudo_pressure"] = g.pseudoPressure;
            // The two table keys come together or not at all: without a table they are left out,
            // not set to None, so a caller must test for them. Entry i of one array belongs to
            // entry i of the other.
            if (g.table) {
                d["table_pressure"] = vectorArray(kPseudoPressureTableSize, [&](std::size_t i) { return g.table->pressure[i]; });
                d["table_pseudo_pressure"] =
                    vectorArray(kPseudoPressureTableSize, [&](std::size_t i) { return g.table->pseudoPressure[i]; });
            }
            return d;
        },
        py::arg("composition_json"), py::arg("temperature"), py::arg("pressure"), py::arg("table") = false);
}

}  // namespace welltest::python
