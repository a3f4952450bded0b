#include "gas/PseudoCritical.h"

#include <cmath>

#include "gas/GasComponentTable.h"

namespace welltest {

namespace {

// Stewart–Burkhardt–Voo with Sutton's corrections, n-octane standing for the
// heavy fraction. The published rule is in °R and psia; each factor below
// converts the table's kelvin and MPa inside its own term, which is why the
// three are not one shared constant.
void heavyGasCriticals(const GasComposition& composition, double& tpc, double& ppc) {
    double sumTcOverPc = 0.0;
    double sumRootTcOverPc = 0.0;
    double sumK = 0.0;
    for (int i = 0; i < kGasComponentCount; ++i) {
        const double y = composition.molePercent[i] / 100.0;
        const double tc = kGasComponents[i].criticalTemperature;
        const double pc = kGasComponents[i].criticalPressure;
        sumTcOverPc += y * 0.0124 * tc / pc;
        sumRootTcOverPc += y * 0.1114 * std::sqrt(tc / pc);
        sumK += y * 0.1495 * tc / std::sqrt(pc);
    }
    const double j = (1.0 / 3.0) * sumTcOverPc + (2.0 / 3.0) * (sumRootTcOverPc * sumRootTcOverPc);
    const double k = sumK;

    const double y9 = composition.molePercent[kNOctaneRow] / 100.0;
    const double tc9 = kGasComponents[kNOctaneRow].criticalTemperature;
    const double pc9 = kGasComponents[kNOctaneRow].criticalPressure;
    const double heavyRoot = 0.1114 * y9 * std::sqrt(tc9 / pc9);
    const double f = (1.0 / 3.0) * 0.01245 * y9 * tc9 / pc9 + (2.0 / 3.0) * (heavyRoot * heavyRoot);
    const double epsilonJ = 0.6081 * f + 1.1325 * (f * f) - 14.004 * f * y9 + 64.434 * f * (y9 * y9);
    const double epsilonK = 0.1495 * tc9 / std::sqrt(pc9) *
                            (0.3129 * y9 - 4.8156 * (y9 * y9) + 27.3751 * (y9 * y9 * y9));
    const double jCorrected = j - epsilonJ;
    const double kCorrected = k - epsilonK;
    tpc = kCorrected * kCorrected / jCorrected / 1.8;
    ppc = 0.012411 * tpc / jCorrected;
}

}  // namespace

PseudoCriticals gasPseudoCritical(const GasComposition& composition, double temperatureC) {
    double molarMass = 0.0;
    double tpc = 0.0;
    double ppc = 0.0;
    for (int i = 0; i < kGasComponentCount; ++i) {
        const double y = composition.molePercent[i] / 100.0;
        molarMass += y * kGasComponents[i].molarMass;
        tpc += y * kGasComponents[i].criticalTemperature;
        ppc += y * kGasComponents[i].criticalPressure;
    }
    const double gasGravity = molarMass / kGasComponents[kAirRow].molarMass;

    // Wichert–Aziz: the published correction is in °R, hence the 1.8. With no
    // acid gas both powers are 0 and nothing changes.
    const double a = (composition.molePercent[kHydrogenSulfideRow] +
                      composition.molePercent[kCarbonDioxideRow]) * 0.01;
    const double b = composition.molePercent[kHydrogenSulfideRow] * 0.01;
    const double epsilon =
        (120.0 * (std::pow(a, 0.9) - std::pow(a, 1.6)) + 15.0 * (std::pow(b, 0.5) - b * b * b * b)) / 1.8;
    ppc = ppc * (tpc - epsilon) / (tpc + b * (1.0 - b) * epsilon);
    tpc = tpc - epsilon;

    if (gasGravity > 0.75) heavyGasCriticals(composition, tpc, ppc);

    PseudoCriticals result;
    result.molarMass = molarMass;
    result.gasGravity = gasGravity;
    result.pseudoCriticalTemperature = tpc;
    result.pseudoCriticalPressure = ppc;
    result.pseudoReducedTemperature = (temperatureC + 273.15) / tpc;
    return result;
}

}  // namespace welltest
