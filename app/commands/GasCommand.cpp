/*
 * Prints the properties of a gas at one temperature and pressure, worked out from a composition
 * file, and on request its pseudo-pressure table as CSV. The conditions are checked before the
 * properties are computed, and the table is computed in that same call, so both outputs describe
 * the same gas. The table goes to the console or, when a file is named, to that file.
 */
#include <cstdio>
#include <fstream>
#include <sstream>

#include "commands/Commands.h"
#include "model/CompositionFile.h"
#include "model/GasProperties.h"
#include "model/JsonText.h"
#include "model/InputFile.h"
#include "model/ModelFile.h"
#include "output/CheckedFile.h"

namespace welltest::app {

int gasCommand(const GasOptions& o, const Console& console) {
    const GasComposition composition = readCompositionFile(o.compositionFile);
    checkGasConditions(composition, o.temperatureC, o.pressure, {o.compositionFile, "--temperature", "--pressure"});
    // The last argument asks for the table; g.table is dereferenced below only under the same
    // o.table condition, and the two must stay in step.
    const GasProperties g = gasProperties(composition, o.temperatureC, o.pressure, o.table);
    const PseudoCriticals& pc = g.criticals;

    // One buffer serves every line, so each must be appended to out before the next snprintf
    // overwrites it.
    char buf[256];
    std::string out;
    std::snprintf(buf, sizeof buf, "gas: molar mass %.4g g/mol, gravity %.4g (air = 1)\n", pc.molarMass, pc.gasGravity);
    out += buf;
    std::snprintf(buf, sizeof buf, "     pseudo-critical temperature %.4g K, pressure %.4g MPa; reduced temperature %.4g at %g °C\n",
                  pc.pseudoCriticalTemperature, pc.pseudoCriticalPressure, pc.pseudoReducedTemperature, o.temperatureC);
    out += buf;
    std::snprintf(buf, sizeof buf, "at %g MPa (gauge), %g °C:\n", o.pressure, o.temperatureC);
    out += buf;
    std::snprintf(buf, sizeof buf, "  Z factor          %.6g\n", g.zFactor);
    out += buf;
    std::snprintf(buf, sizeof buf, "  compressibility   %.6g 1/MPa\n", g.compressibility);
    out += buf;
    std::snprintf(buf, sizeof buf, "  viscosity         %.6g mPa·s\n", g.viscosity);
    out += buf;
    std::snprintf(buf, sizeof buf, "  volume factor     %.6g m³/m³ (reservoir per standard, 0.101325 MPa and 20 °C)\n",
                  g.volumeFactor);
    out += buf;
    std::snprintf(buf, sizeof buf, "  pseudo-pressure   %.6g MPa²/(mPa·s)", g.pseudoPressure);
    out += buf;
    console.result(out);

    if (o.table) {
        std::string csv = "pressure_MPa,pseudo_pressure_MPa2_per_mPas\n";
        for (int i = 0; i < kPseudoPressureTableSize; ++i) {
            std::snprintf(buf, sizeof buf, "%.10g,%.10g\n", g.table->pressure[i], g.table->pseudoPressure[i]);
            csv += buf;
        }
        if (o.tableFile.empty()) {
            // Drops the final newline, which the file version keeps. The header means csv is never
            // empty, so size() - 1 can't wrap round.
            console.result(csv.substr(0, csv.size() - 1));
        } else {
            replaceFileAtomically(o.tableFile, csv);
            console.note("pseudo-pressure table written to " + o.tableFile);
        }
    }
    return 0;
}

}  // namespace welltest::app
