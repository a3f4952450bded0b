/*
 * Rejects a gas for which the correlations would give meaningless numbers, throwing a ModelError
 * at the first problem found. Cheap checks on composition, pseudo-critical point and reduced
 * temperature and pressure come first, each making the next computation meaningful. Then Z factor
 * and viscosity are evaluated over the whole pressure span, and finally the library's own
 * pseudo-pressure table is built and inspected. Messages blame the input named by the caller, so
 * the same checks serve a model file and a command line.
 */
#include "model/GasValidity.h"

#include <cmath>

#include "gas/GasComponentTable.h"
#include "gas/GasViscosity.h"
#include "gas/PseudoCritical.h"
#include "gas/PseudoPressure.h"
#include "gas/ZFactor.h"
#include "model/ModelFile.h"
#include "model/ModelLimits.h"
#include "run/StdoutCapture.h"

namespace welltest::app {

namespace {

constexpr double kAtmosphere = 0.101325;  // MPa, gauge to absolute
// Pressures at which Z and the viscosity are checked, 0 to the highest.
constexpr int kCheckedPressures = 100;

// False for NaN and infinity as well as for zero and negative values.
bool physical(double v) { return std::isfinite(v) && v > 0.0; }

}  // namespace

void checkGasValidity(const GasComposition& composition, double temperatureC, double highestPressure,
                      const GasInputNames& names) {
    // Always throws, so the code after each check can rely on that check having passed.
    const auto fail = [](const std::string& path, const std::string& problem) { throw ModelError(path, problem); };
    const double h2s = composition.molePercent[kHydrogenSulfideRow];
    const double co2 = composition.molePercent[kCarbonDioxideRow];
    if (h2s > limits::maxHydrogenSulfidePercent)
        fail(names.composition, "holds " + numberText(h2s) + " % hydrogen sulfide; the acid-gas correction (Wichert–Aziz) "
                                "holds up to " + numberText(limits::maxHydrogenSulfidePercent) + " %");
    if (co2 > limits::maxCarbonDioxidePercent)
        fail(names.composition, "holds " + numberText(co2) + " % carbon dioxide; the acid-gas correction (Wichert–Aziz) "
                                "holds up to " + numberText(limits::maxCarbonDioxidePercent) + " %");

    const PseudoCriticals pc = gasPseudoCritical(composition, temperatureC);
    if (pc.gasGravity > limits::maxGasGravity)
        fail(names.composition, "has a gravity of " + approxText(pc.gasGravity, limits::maxGasGravity) + " (air = 1); the gas correlations hold up to " +
                                    numberText(limits::maxGasGravity) + ": this is not a natural gas");
    // Must precede the reduced pressures below, which divide by the pseudo-critical pressure.
    if (!physical(pc.pseudoCriticalTemperature) || !physical(pc.pseudoCriticalPressure))
        fail(names.composition, "has no pseudo-critical point the correlations can use (Tpc " +
                                    approxText(pc.pseudoCriticalTemperature, 0.0) + " K, Ppc " +
                                    approxText(pc.pseudoCriticalPressure, 0.0) + " MPa)");
    const double tpr = pc.pseudoReducedTemperature;
    const ValueRange& t = limits::reducedTemperature;
    // Written as a negated "inside" test so that NaN, for which every comparison is false, is
    // rejected too.
    if (!(tpr >= t.low && tpr <= t.high)) {
        const std::string state = tpr < t.low ? "below its pseudo-critical temperature, so it is not a gas there"
                                              : "far above its pseudo-critical temperature";
        // With no composition name to blame, the message falls back on the temperature.
        fail(names.composition.empty() ? names.temperature : names.composition,
             "at " + numberText(temperatureC) + " °C this composition lies " + state + " (pseudo-critical " +
                 approxText(pc.pseudoCriticalTemperature, 0.0) + " K, reduced temperature " +
                 approxText(tpr, tpr < t.low ? t.low : t.high) +
                 "); the Z-factor correlation (Dranchuk–Abou-Kassem) holds for reduced temperatures between " +
                 numberText(t.low) + " and " + numberText(t.high));
    }
    // Reduced pressure needs absolute pressure. With 30 MPa gauge and a pseudo-critical pressure
    // of 4.6 MPa, this is 30.101325 / 4.6, about 6.54. The highest pressure gives the largest
    // ratio, so one test covers the span.
    const double pprTop = (highestPressure + kAtmosphere) / pc.pseudoCriticalPressure;
    if (pprTop > limits::maxReducedPressure)
        fail(names.pressure, "gives a reduced pressure of " + approxText(pprTop, limits::maxReducedPressure) +
                                 " (pseudo-critical " + approxText(pc.pseudoCriticalPressure, 0.0) + " MPa); the Z-factor correlation holds up to " +
                                 numberText(limits::maxReducedPressure));

    // The properties the library will compute, at pressures from 0 up.
    for (int k = 0; k <= kCheckedPressures; ++k) {
        // Both ends are included, which makes 101 pressures. For a highest pressure of 30 MPa, k =
        // 0 gives 0.101325 MPa absolute, k = 50 gives 15.101325 and k = 100 gives 30.101325.
        const double p = highestPressure * k / kCheckedPressures + kAtmosphere;
        const double ppr = p / pc.pseudoCriticalPressure;
        // Starts as true for each pressure, so the result of one step does not carry over to the
        // next.
        bool converged = true;
        const ZFactorResult z = gasZFactor(tpr, ppr, p, converged);
        const double mu = gasViscosity(ppr, tpr, p, temperatureC, pc.gasGravity, pc.molarMass, h2s, co2,
                                       composition.molePercent[kNitrogenRow]);
        // Converging is not enough: an iteration can settle on a negative Z factor, so the values
        // are tested as well.
        if (!converged || !physical(z.zFactor) || !physical(mu))
            fail(names.composition.empty() ? names.temperature : names.composition,
                 "the gas correlations give no physical gas at " + numberText(temperatureC) + " °C and " +
                     approxText(p - kAtmosphere, 0.0) + " MPa (Z factor " + approxText(z.zFactor, 0.0) + ", viscosity " +
                     approxText(mu, 0.0) + " mPa·s)");
    }
    // Runs the table routine that gasProperties also uses, so its results are inspected here
    // before anyone relies on them.
    ReservoirParams reservoir;
    reservoir.initialPressure = highestPressure;
    PseudoPressureTable table;
    {
        StdoutCapture quiet;  // the gas routines' own lines
        gasPseudoPressureTable(composition, reservoir, highestPressure, temperatureC, table);
    }
    bool increasing = true;
    // The rise must be strict: neighbours such as 5 and 5 fail, as does a NaN or infinite entry.
    // Once false, the flag stays false through the rest of the table.
    for (int i = 1; i < kPseudoPressureTableSize; ++i)
        increasing = increasing && std::isfinite(table.pseudoPressure[i]) && table.pseudoPressure[i] > table.pseudoPressure[i - 1];
    // All results are tested together so that one message can show every value, with the
    // pseudo-pressure remark added only when the table fails to rise.
    if (!increasing || !physical(reservoir.viscosity) || !physical(reservoir.volumeFactor) ||
        !physical(reservoir.totalCompressibility))
        fail(names.composition.empty() ? names.temperature : names.composition,
             "the gas properties at " + numberText(highestPressure) + " MPa are not physical (viscosity " +
                 approxText(reservoir.viscosity, 0.0) + " mPa·s, volume factor " +
                 approxText(reservoir.volumeFactor, 0.0) + ", compressibility " +
                 approxText(reservoir.totalCompressibility, 0.0) + " 1/MPa" +
                 (increasing ? "" : ", a pseudo-pressure that does not grow with pressure") + ")");
}

}  // namespace welltest::app
