/*
 * Turns a well's skin, storage, rates and geometry, together with the reservoir properties, into
 * the factors the simulation applies at that well. A radial well scales with its radius. A
 * fractured well first gets a dimensionless conductivity on each wing or fracture, and its terms
 * are then built from the total length and the first of these conductivities. Nothing is kept
 * between calls.
 */
#include "model/WellCoefficients.h"

#include <cmath>

namespace welltest {

namespace {
// Added to a Celsius temperature to make it absolute: 60 °C becomes 333.15 K.
constexpr double kKelvinOffset = 273.15;
}  // namespace

bool computeWellCoefficients(int wellIndex, WellRecord& well, double permeability,
                             double thickness, double viscosity, double volumeFactor,
                             std::vector<double>& wellStorageTerms,
                             std::vector<std::vector<double>>& wellRateTerms,
                             const RateTermForm& form, const UnitConstantValues& units) {
    // The unit-system constants (welltest/unit_constants.h): the stored
    // decimals for the plain entries, not recomputed from π.
    const double kRadialFlow = units.radialFlow, kStorageRadial = units.storage;
    const double kRadialFlowFracture = units.radialFlowFracture, kStorageFracture = units.storageFracture;
    const double kGasRadialFlow = units.gasRadialFlow, kGasRadialFlowFracture = units.gasRadialFlowFracture;
    const double k = permeability, h = thickness, mu = viscosity, B = volumeFactor;
    const double S = well.skin, C = well.storageCoefficient;
    const bool gas = form.fluid == RateTermForm::Fluid::gas;
    const double kelvin = form.temperatureC + kKelvinOffset;
    std::vector<double>& rates = wellRateTerms[wellIndex];

    if (well.type == 0) {
        const double r = well.radius;
        wellStorageTerms[wellIndex] = mu * (C * kStorageRadial) / r / std::exp(-S) / h / k;
        for (int p = 0; p < well.periodCount; ++p) {
            const double q = well.periodRates[p];
            rates[p] = gas ? q * (kGasRadialFlow * kelvin) / r / std::exp(-S) / h / k
                           : q * kRadialFlow * mu * B / r / std::exp(S) / h / k;
        }
        return true;
    }

    // Fractured wells: the terms scale with the total fracture length L and
    // the first fracture's dimensionless conductivity D.
    double L = 0.0;
    double D = 0.0;
    if (well.type == 1) {
        for (SegmentFeature& wing : well.wings)
            wing.dimensionlessConductivity = wing.conductivity / wing.length / k;
        L = well.wings[0].length + well.wings[1].length;
        D = well.wings[0].dimensionlessConductivity;
    } else if (well.type == 2) {
        // Has to precede the sums: front() needs an element, and L would stay 0 as a divisor
        // below.
        if (well.fractures.empty()) return false;
        for (SegmentFeature& fracture : well.fractures) {
            fracture.dimensionlessConductivity = fracture.conductivity / fracture.length / k;
            L += fracture.length;
        }
        D = well.fractures.front().dimensionlessConductivity;
    } else {
        // The caller's entries for this well keep the values they had.
        return true;  // other types take no terms
    }
    // The permeability inside D cancels against the factor k. With conductivity 500, length 50 and
    // k = 10, D is 1 and D · k is 10, which is 500 / 50. A second fracture of length 30 raises L
    // to 80 but leaves D alone.
    wellStorageTerms[wellIndex] = mu * (C * kStorageFracture) / L / std::exp(-S) / h / (D * k);
    for (int p = 0; p < well.periodCount; ++p) {
        const double q = well.periodRates[p];
        // The gas form takes the absolute temperature where the liquid form takes viscosity and
        // volume factor, so mu and B have no effect on gas rates.
        rates[p] = gas ? q * (kGasRadialFlowFracture * kelvin) / L / std::exp(-S) / h / (D * k)
                       : q * kRadialFlowFracture * mu * B / L / std::exp(S) / h / (D * k);
    }
    return true;
}

// Uses the reservoir's fluid properties as they stand at the call, so anything that rewrites them
// has to run before it.
double reservoirDiffusivity(const ReservoirParams& reservoir, const UnitConstantValues& units) {
    return reservoir.permeability / (units.diffusivity * reservoir.viscosity * reservoir.porosity *
                                     reservoir.totalCompressibility);
}

}  // namespace welltest
