#include <cstdio>
#include <fstream>
#include <sstream>

#include "commands/Commands.h"
#include "gas/PseudoCritical.h"
#include "gas/PseudoPressure.h"
#include "gas/ZFactor.h"
#include "model/ModelFile.h"
#include "run/StdoutCapture.h"

namespace welltest::app {

namespace {

GasComposition readComposition(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ModelError("", "cannot open " + file);
    std::ostringstream text;
    text << in.rdbuf();
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(text.str());
    } catch (const nlohmann::json::parse_error& e) {
        throw ModelError("", file + " is not valid JSON: " + e.what());
    }
    // A bare composition, {"composition": …}, or a gas model file.
    if (root.is_object() && root.contains("fluid") && root["fluid"].is_object() && root["fluid"].contains("composition"))
        return parseComposition(root["fluid"]["composition"], "fluid.composition");
    if (root.is_object() && root.contains("composition")) return parseComposition(root["composition"], "composition");
    return parseComposition(root, "");
}

}  // namespace

int gasCommand(const GasOptions& o, const Console& console) {
    const GasComposition composition = readComposition(o.compositionFile);
    if (!(o.temperatureC > -273.15)) throw ModelError("--temperature", "must be above -273.15 °C");
    if (!(o.pressure > 0.0 && o.pressure < kMaxGasInitialPressure))
        throw ModelError("--pressure", "must be above 0 and below " + std::to_string(int(kMaxGasInitialPressure)) + " MPa");

    const PseudoCriticals pc = gasPseudoCritical(composition, o.temperatureC);
    ReservoirParams reservoir;
    reservoir.initialPressure = o.pressure;
    PseudoPressureTable table;
    double m = 0.0;
    {
        StdoutCapture quiet;  // the library's own lines, if any, stay off the results
        m = o.table ? gasPseudoPressureTable(composition, reservoir, o.pressure, o.temperatureC, table)
                    : gasPseudoPressure(composition, reservoir, o.pressure, o.temperatureC);
    }
    // The same Z factor the gas properties above are computed with.
    const ZFactorResult z = gasZFactor(pc.pseudoReducedTemperature, o.pressure / pc.pseudoCriticalPressure, o.pressure);

    char buf[256];
    std::string out;
    std::snprintf(buf, sizeof buf, "gas: molar mass %.4g g/mol, gravity %.4g (air = 1)\n", pc.molarMass, pc.gasGravity);
    out += buf;
    std::snprintf(buf, sizeof buf, "     pseudo-critical temperature %.4g K, pressure %.4g MPa; reduced temperature %.4g at %g °C\n",
                  pc.pseudoCriticalTemperature, pc.pseudoCriticalPressure, pc.pseudoReducedTemperature, o.temperatureC);
    out += buf;
    std::snprintf(buf, sizeof buf, "at %g MPa (gauge), %g °C:\n", o.pressure, o.temperatureC);
    out += buf;
    std::snprintf(buf, sizeof buf, "  Z factor          %.6g\n", z.zFactor);
    out += buf;
    std::snprintf(buf, sizeof buf, "  compressibility   %.6g 1/MPa\n", reservoir.totalCompressibility);
    out += buf;
    std::snprintf(buf, sizeof buf, "  viscosity         %.6g mPa·s\n", reservoir.viscosity);
    out += buf;
    std::snprintf(buf, sizeof buf, "  volume factor     %.6g m³/m³ (reservoir per standard, 0.101325 MPa and 20 °C)\n",
                  reservoir.volumeFactor);
    out += buf;
    std::snprintf(buf, sizeof buf, "  pseudo-pressure   %.6g MPa²/(mPa·s)", m);
    out += buf;
    console.result(out);

    if (o.table) {
        std::string csv = "pressure_MPa,pseudo_pressure_MPa2_per_mPas\n";
        for (int i = 0; i < kPseudoPressureTableSize; ++i) {
            std::snprintf(buf, sizeof buf, "%.10g,%.10g\n", table.pressure[i], table.pseudoPressure[i]);
            csv += buf;
        }
        if (o.tableFile.empty()) {
            console.result(csv.substr(0, csv.size() - 1));
        } else {
            std::ofstream f(o.tableFile);
            f << csv;
            if (!f) throw std::runtime_error("cannot write " + o.tableFile);
            console.note("pseudo-pressure table written to " + o.tableFile);
        }
    }
    return 0;
}

}  // namespace welltest::app
