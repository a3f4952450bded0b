// Permeability and storage multipliers of every mesh sub-domain: the main
// reservoir, then the zones, then the barriers (index = sub-domain − 1).
#pragma once

#include <vector>

#include <welltest/records.h>

namespace welltest {

struct SubdomainProperties {
    std::vector<double> permeabilityMultipliers;
    std::vector<double> storageMultipliers;
};

// Zones without own properties behave like the main reservoir; a barrier is
// a near-impermeable strip (permeability × 0.000001) of ordinary storage.
SubdomainProperties buildSubdomainProperties(const std::vector<ZoneRecord>& zones,
                                             std::size_t barrierCount);

}  // namespace welltest
