/*
 * Builds two lists of equal length in which one index serves both multipliers. Each push to one
 * list is paired with a push to the other, and the order of the groups must stay, because position
 * stands for the sub-domain number.
 */
#include "model/SubdomainProperties.h"

namespace welltest {

namespace {
constexpr double kBarrierPermeabilityMultiplier = 0.000001;
}

SubdomainProperties buildSubdomainProperties(const std::vector<ZoneRecord>& zones,
                                             std::size_t barrierCount) {
    SubdomainProperties p;
    p.permeabilityMultipliers.reserve(1 + zones.size() + barrierCount);
    p.storageMultipliers.reserve(1 + zones.size() + barrierCount);
    p.permeabilityMultipliers.push_back(1.0);
    p.storageMultipliers.push_back(1.0);
    for (const ZoneRecord& zone : zones) {
        p.permeabilityMultipliers.push_back(zone.hasOwnProperties ? zone.permeabilityMultiplier : 1.0);
        p.storageMultipliers.push_back(zone.hasOwnProperties ? zone.storageMultiplier : 1.0);
    }
    // With two zones and one barrier, the barrier lands at index 3, which is sub-domain 4.
    for (std::size_t b = 0; b < barrierCount; ++b) {
        p.permeabilityMultipliers.push_back(kBarrierPermeabilityMultiplier);
        p.storageMultipliers.push_back(1.0);
    }
    return p;
}

}  // namespace welltest
