/*
 * Computes a well pressure that responds to rate changes and feeds it into the right-hand side
 * through the well storage. Settings can be checked for validity and for having an effect at all.
 * For a step, the pressure is evaluated at its time levels and its rise is multiplied by the
 * storage recorded per node, so that record must be filled by the assembly first.
 */
#include "fem/StorageChange.h"

#include <algorithm>
#include <cmath>

namespace welltest {

// Superposes one response per rate change, signed by its direction but not scaled by its size.
// Rate 10 for 5 time units and then 0, with the exponential form, time 1 and pressure 100, gives
// 100 * (0.9975 - 0.6321), about 36.5, at t = 6.
double redistributionPressure(const WellRecord& well, const ChangingStorage& change, double t) {
    if (change.form == StorageChange::none || change.pressure == 0.0) return 0.0;
    double sum = 0.0, start = 0.0, rateBefore = 0.0;
    const int count = std::min(well.periodCount, kMaxFlowPeriods);
    for (int k = 0; k < count && start < t; ++k) {
        const double rate = well.periodRates[k];
        if (rate != rateBefore) {
            const double x = (t - start) / change.time;
            // expm1 keeps the digits that 1 - exp(-x) would lose just after a rate change.
            const double g = change.form == StorageChange::exponential ? -std::expm1(-x) : std::erf(x);
            sum += (rate > rateBefore ? 1.0 : -1.0) * g;
        }
        rateBefore = rate;
        start += well.periodDurations[k];
    }
    return change.pressure * sum;
}

const char* changingStorageRefusal(const ChangingStorage& change) {
    if (change.form != StorageChange::none && change.form != StorageChange::exponential &&
        change.form != StorageChange::errorFunction)
        return "the form must be none, exponential or errorFunction";
    if (change.form == StorageChange::none) return nullptr;
    // Written as negated comparisons so that NaN is refused too.
    if (!(change.pressure >= 0.0 && std::isfinite(change.pressure)))
        return "the redistribution pressure must be a number of at least 0";
    if (!(change.time > 0.0 && std::isfinite(change.time))) return "the redistribution time must be positive";
    return nullptr;
}

bool anyChangingStorage(const ChangingStorageSettings& settings, int wellCount) {
    for (int w = 0; settings.wells && w < std::min(settings.count, wellCount); ++w)
        if (settings.wells[w].form != StorageChange::none && settings.wells[w].pressure != 0.0) return true;
    return false;
}

void addRedistribution(const StepSystem& system, const std::vector<WellRecord>& wells, int wellCount,
                       const ChangingStorageSettings& settings, const std::vector<char>& fixed, double* bData,
                       double t, double tn, double tnBefore, double currentWeight, double previousWeight) {
    const int count = std::min({settings.count, wellCount, static_cast<int>(wells.size())});
    for (int w = 0; settings.wells && w < count; ++w) {
        const ChangingStorage& change = settings.wells[w];
        if (change.form == StorageChange::none || change.pressure == 0.0) continue;
        const WellRecord& well = wells[w];
        // Equal BDF2 steps have weights 4/3 and 1/3, so a constant pressure of 10 gives level 10
        // and no rise. With weights 1 and 0, rise is the plain change since tn and tnBefore is not
        // used.
        const double level = currentWeight * redistributionPressure(well, change, tn) -
                             (previousWeight != 0.0 ? previousWeight * redistributionPressure(well, change, tnBefore)
                                                    : 0.0);
        const double rise = redistributionPressure(well, change, t) - level;
        for (int r : well.nodes) {
            if (r < 1 || r >= static_cast<int>(system.wellStorageAt.size()) || fixed[r]) continue;
            if (system.wellOfNode[r] != w + 1) continue;  // a node shared with an earlier well is that well's
            bData[r - 1] -= system.wellStorageAt[r] * rise;
        }
    }
}

}  // namespace welltest
