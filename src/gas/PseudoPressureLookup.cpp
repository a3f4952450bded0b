#include "gas/PseudoPressureLookup.h"

#include <algorithm>
#include <cmath>

#include "gas/PseudoPressure.h"

namespace welltest {

PseudoPressureLookup makePseudoPressureLookup(const PseudoPressureTable& table) {
    PseudoPressureLookup lookup;
    lookup.table = &table;
    lookup.strictlyIncreasing = true;
    for (int k = 1; k < kPseudoPressureTableSize; ++k) {
        // Written so that a not-a-number entry also sends lookups to the scan.
        if (!(table.pseudoPressure[k] > table.pseudoPressure[k - 1])) {
            lookup.strictlyIncreasing = false;
            break;
        }
    }
    return lookup;
}

double lookupPressure(const PseudoPressureLookup& lookup, double value) {
    const PseudoPressureTable& table = *lookup.table;
    if (!lookup.strictlyIncreasing) return pressureFromPseudoTable(value, table);
    if (std::isnan(value)) return 0.0;

    // In a strictly increasing table at most one interval holds the value:
    // the k with m[k − 1] < value ≤ m[k], i.e. the first m[k] ≥ value.
    const auto& m = table.pseudoPressure;
    const auto& p = table.pressure;
    const int k = static_cast<int>(std::lower_bound(m.begin(), m.end(), value) - m.begin());
    if (k == 0 || k == kPseudoPressureTableSize) return 0.0;
    return p[k - 1] + (value - m[k - 1]) / (m[k] - m[k - 1]) * (p[k] - p[k - 1]);
}

}  // namespace welltest
