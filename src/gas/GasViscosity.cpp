/*
 * Builds the viscosity in three stages: a low-pressure value from the reduced temperature and
 * molar mass, an additive correction for the non-hydrocarbon gases, and a factor that carries the
 * sum to the actual pressure. It keeps no state and checks no input.
 */
#include "gas/GasViscosity.h"

#include <cmath>

namespace welltest {

double gasViscosity(double pseudoReducedPressure, double pseudoReducedTemperature, double pressure,
                    double temperatureC, double gasGravity, double molarMass, double hydrogenSulfidePercent,
                    double carbonDioxidePercent, double nitrogenPercent) {
    const double tr = pseudoReducedTemperature;
    const double pr = pseudoReducedPressure;

    // The correlation works in °R and psia; the pseudo-critical values are
    // formed back from the reduced ones and the actual state.
    const double tpcRankine = 1.8 * (temperatureC + 273.15) / tr;
    // Recovers Ppc from p / pr, so neither may be 0: at zero pressure this is 0 / 0, and the NaN
    // would spread through xi to the result.
    const double ppcPsia = 145.038 * pressure / pr;
    const double molarMass3 = molarMass * molarMass * molarMass;
    const double ppcPsia4 = ppcPsia * ppcPsia * ppcPsia * ppcPsia;
    const double xi = 9490.0 * std::pow(tpcRankine / (molarMass3 * ppcPsia4), 1.0 / 6.0);

    const double lowPressure =
        (0.807 * std::pow(tr, 0.618) - 0.357 * std::exp(-0.449 * tr) + 0.34 * std::exp(-4.058 * tr) + 0.018) / xi;

    const double logGravity = std::log10(gasGravity);
    const double corrected = lowPressure + (0.00849 * logGravity + 0.00373) * hydrogenSulfidePercent * 0.01 +
                             (0.00908 * logGravity + 0.00624) * carbonDioxidePercent * 0.01 +
                             (0.00848 * logGravity + 0.00959) * nitrogenPercent * 0.01;

    const double a1 = 0.001245 * std::exp(5.1726 * std::pow(tr, -0.3286)) / tr;
    const double a2 = a1 * (1.6553 * tr - 1.2723);
    const double a3 = 0.4489 * std::exp(3.0578 * std::pow(tr, -37.7332)) / tr;
    const double a4 = 1.7368 * std::exp(2.231 * std::pow(tr, -7.6351)) / tr;
    const double a5 = 0.9425 * std::exp(-0.1853 * std::pow(tr, 0.4489));
    // As pr falls towards 0 the term with a1 vanishes and the factor tends to 1, which leaves the
    // corrected low-pressure value.
    const double ratio = 1.0 + a1 * std::pow(pr, 1.3088) / (a2 * std::pow(pr, a5) + 1.0 / (1.0 + a3 * std::pow(pr, a4)));

    // The non-hydrocarbon corrections are scaled by the pressure ratio too.
    return corrected * ratio;
}

}  // namespace welltest
