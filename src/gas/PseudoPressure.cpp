/*
 * Converts gas pressure to pseudo-pressure, the integral of 2p/(μZ), and back, and sets the
 * reservoir's gas properties on the way. The forward functions and the bisection reduce the
 * composition to pseudo-critical values and then share one trapezoidal integral, whose integrand
 * asks for Z and μ at each pressure. Going back, gasPressureFromPseudo repeats the whole integral
 * at each midpoint, while pressureFromPseudoTable only interpolates and needs a table that
 * gasPseudoPressureTable has filled. Upper limits and tabulated pressures are gauge; the
 * atmosphere is added inside the integral.
 */
#include "gas/PseudoPressure.h"

#include <cmath>
#include <cstdio>

#include "gas/GasComponentTable.h"
#include "gas/GasViscosity.h"
#include "gas/PseudoCritical.h"
#include "gas/ZFactor.h"
#include "model/ConsoleMessages.h"

namespace welltest {

namespace {

constexpr double kAtmosphere = 0.101325;  // MPa, gauge to absolute
constexpr int kIntervals = kPseudoPressureTableSize - 1;
// 0.101325 MPa / (273.15 + 20) K: standard conditions of the volume factor.
constexpr double kStandardPressureOverTemperature = 0.0003456422;

double viscosityAt(const GasComposition& composition, const PseudoCriticals& criticals, double pressure,
                   double pseudoReducedPressure, double temperatureC) {
    return gasViscosity(pseudoReducedPressure, criticals.pseudoReducedTemperature, pressure, temperatureC,
                        criticals.gasGravity, criticals.molarMass,
                        composition.molePercent[kHydrogenSulfideRow], composition.molePercent[kCarbonDioxideRow],
                        composition.molePercent[kNitrogenRow]);
}

// Running record of the Z-factor states that reached the Newton cap, so that
// one integral reports once rather than once per state.
struct NewtonFailures {
    int count = 0;
    double firstPressure = 0.0;
    double firstReducedPressure = 0.0;
};

// 2p/(μZ) at the absolute pressure p.
double integrand(const GasComposition& composition, const PseudoCriticals& criticals, double p,
                 double temperatureC, NewtonFailures& failures) {
    const double ppr = p / criticals.pseudoCriticalPressure;
    bool converged = true;
    const ZFactorResult z = gasZFactor(criticals.pseudoReducedTemperature, ppr, p, converged);
    // The post-increment counts every failure but lets only the first one record its pressures;
    // the last iterate of Z is used either way.
    if (!converged && failures.count++ == 0) {
        failures.firstPressure = p;
        failures.firstReducedPressure = ppr;
    }
    const double mu = viscosityAt(composition, criticals, p, ppr, temperatureC);
    return 2.0 * p / (mu * z.zFactor);
}

// Trapezoidal rule over 1000 intervals from gauge 0 to upperPressure. Both
// ends of every interval are the same expressions as the neighbouring
// interval's, so each end is evaluated once and shared. Fills the table when
// one is given.
double integratePseudoPressure(const GasComposition& composition, const PseudoCriticals& criticals,
                               double upperPressure, double temperatureC, PseudoPressureTable* table) {
    const double dp = upperPressure / kIntervals;
    NewtonFailures failures;
    if (table) {
        table->pressure[0] = 0.0;
        table->pseudoPressure[0] = 0.0;
    }
    double m = 0.0;
    // Starting at one atmosphere rather than 0 keeps the reduced pressure above 0, which
    // gasViscosity needs because it divides by it.
    double pa = 0.0 * dp + kAtmosphere;
    double ga = integrand(composition, criticals, pa, temperatureC, failures);
    for (int i = 0; i < kIntervals; ++i) {
        // Each end is computed from its index, not by adding dp again and again, so rounding does
        // not build up over the intervals.
        const double pb = (i + 1) * dp + kAtmosphere;
        const double gb = integrand(composition, criticals, pb, temperatureC, failures);
        const double contribution = 0.5 * (ga + gb) * (pb - pa);
        m += contribution;
        if (table) {
            table->pressure[i + 1] = (i + 1) * dp;
            // The table adds up the same contributions as m, in the same order, so its last entry
            // equals the returned integral.
            table->pseudoPressure[i + 1] = table->pseudoPressure[i] + contribution;
        }
        pa = pb;
        ga = gb;
    }
    if (failures.count > 0) {
        writeFormattedLine("gas pseudo-pressure integral to %.9g MPa: the Z-factor Newton iteration did not converge in "
                    "%d steps at %d of its pressures, first at %.9g MPa (Tpr = %.9g, Ppr = %.9g); "
                    "using the last iterates\n",
                    upperPressure, kMaxZFactorNewtonSteps, failures.count, failures.firstPressure,
                    criticals.pseudoReducedTemperature, failures.firstReducedPressure);
    }
    return m;
}

// The gas viscosity, volume factor and compressibility at the initial
// pressure, which is taken as it stands (no atmosphere added) for Z, μ and cg.
void writeReferenceProperties(const GasComposition& composition, const PseudoCriticals& criticals,
                              ReservoirParams& reservoir, double temperatureC) {
    // The initial pressure must be above 0 here: with no atmosphere added, a zero would reach
    // gasViscosity as both pressure and reduced pressure.
    const double p0 = reservoir.initialPressure;
    const double ppr0 = p0 / criticals.pseudoCriticalPressure;
    const ZFactorResult z0 = gasZFactor(criticals.pseudoReducedTemperature, ppr0, p0);
    const double mu0 = viscosityAt(composition, criticals, p0, ppr0, temperatureC);
    // The factor is 1 for an ideal gas at standard conditions: Z = 1, 20 °C and 0.101325 MPa
    // absolute give 0.0003456422 · 293.15 / 0.101325 = 1.
    const double bg0 = kStandardPressureOverTemperature * z0.zFactor * (temperatureC + 273.15) / (p0 + kAtmosphere);
    reservoir.viscosity = mu0;
    reservoir.volumeFactor = bg0;
    reservoir.totalCompressibility = z0.gasCompressibility;
}

}  // namespace

double gasPseudoPressure(const GasComposition& composition, ReservoirParams& reservoir, double upperPressure,
                         double temperatureC) {
    const PseudoCriticals criticals = gasPseudoCritical(composition, temperatureC);
    const double m = integratePseudoPressure(composition, criticals, upperPressure, temperatureC, nullptr);
    writeReferenceProperties(composition, criticals, reservoir, temperatureC);
    return m;
}

double gasPressureFromPseudo(const GasComposition& composition, ReservoirParams& reservoir,
                             double targetPseudoPressure, double temperatureC, int* halvings) {
    double low = 0.0;
    double high = kBisectionUpperPressure;
    double mid = 0.0;
    int halving = 1;
    for (;; ++halving) {
        mid = (high + low) * 0.5;
        const PseudoCriticals criticals = gasPseudoCritical(composition, temperatureC);
        const double m = integratePseudoPressure(composition, criticals, mid, temperatureC, nullptr);
        // Nothing passed here depends on mid: the properties belong to the initial pressure, not
        // to the pressure being sought.
        writeReferenceProperties(composition, criticals, reservoir, temperatureC);
        // Equality moves the high end.
        if (targetPseudoPressure > m) {
            low = mid;
        } else {
            high = mid;
        }
        // The tolerance of 1.0 is absolute and in units of pseudo-pressure, not of pressure, so
        // its relative weight grows as the target gets smaller.
        const double miss = std::fabs(targetPseudoPressure - m);
        if (!(miss > 1.0)) break;  // met, or not a number
        // A target well above the integral at kBisectionUpperPressure ends here: each pass moves
        // low, mid creeps up to that bound and the miss stays above 1.
        if (halving == kMaxBisectionHalvings) {
            writeFormattedLine("gasPressureFromPseudo: the bisection did not converge in %d halvings for the "
                        "pseudo-pressure %.9g (the bracket ends at %g MPa, m there about %.9g); "
                        "using the last midpoint, %.9g MPa\n",
                        kMaxBisectionHalvings, targetPseudoPressure, kBisectionUpperPressure, m, mid);
            break;
        }
    }
    // Counts the midpoints tried, so a hit on the first one reports 1. The pressure returned is
    // the one last integrated, not the middle of the narrowed bracket.
    if (halvings) *halvings = halving;
    return mid;
}

double gasPseudoPressureTable(const GasComposition& composition, ReservoirParams& reservoir,
                              double upperPressure, double temperatureC, PseudoPressureTable& table) {
    const PseudoCriticals criticals = gasPseudoCritical(composition, temperatureC);
    const double m = integratePseudoPressure(composition, criticals, upperPressure, temperatureC, &table);
    writeReferenceProperties(composition, criticals, reservoir, temperatureC);
    return m;
}

// Inverts the table by linear interpolation. With m going from 100 to 300 while p goes from 1 to
// 2, a value of 150 gives 1 + 50 / 200 · 1 = 1.25. A value of 0 or less, one above the last entry
// and a NaN match no interval and return 0, so a caller cannot tell these cases apart by the
// result.
double pressureFromPseudoTable(double value, const PseudoPressureTable& table) {
    const auto& m = table.pseudoPressure;
    const auto& p = table.pressure;
    for (int k = kIntervals; k >= 1; --k) {
        // The strict lower bound makes m[k] greater than m[k - 1] in any match, so the division
        // below never meets a zero width; the closed upper bound lets the last entry itself be
        // found.
        if (m[k - 1] < value && value <= m[k]) {
            return p[k - 1] + (value - m[k - 1]) / (m[k] - m[k - 1]) * (p[k] - p[k - 1]);
        }
    }
    return 0.0;
}

}  // namespace welltest
