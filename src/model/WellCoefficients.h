// The wellbore-storage term and the per-period rate terms of each well.
#pragma once

#include <vector>

#include <welltest/records.h>
#include <welltest/unit_constants.h>

namespace welltest {

// Which fluid the rate terms are formed for.
struct RateTermForm {
    enum class Fluid { liquid, gas };
    Fluid fluid = Fluid::liquid;
    // Gas: reservoir temperature in °C (the rate factor is proportional to
    // the absolute temperature).
    double temperatureC = 0.0;
};

// Writes wellStorageTerms[wellIndex], wellRateTerms[wellIndex][0 … n − 1] and,
// for fractured wells, the dimensionlessConductivity of each wing or
// fracture. Both arrays are sized by the caller. Returns false (and writes
// nothing) for a type-2 well without fractures.
bool computeWellCoefficients(int wellIndex, WellRecord& well, double permeability,
                             double thickness, double viscosity, double volumeFactor,
                             std::vector<double>& wellStorageTerms,
                             std::vector<std::vector<double>>& wellRateTerms,
                             const RateTermForm& form = {},
                             const UnitConstantValues& units = kStoredUnitConstants);

// k / (b · μ · φ · ct), in m²/h, b = 281.46 stored (units.diffusivity).
double reservoirDiffusivity(const ReservoirParams& reservoir,
                            const UnitConstantValues& units = kStoredUnitConstants);

}  // namespace welltest
