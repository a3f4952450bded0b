#include "gas/PseudoPressureLookup.h"

#include <algorithm>
#include <cmath>

#include "gas/PseudoPressure.h"

namespace welltest {

namespace {

constexpr int kTop = kPseudoPressureTableSize - 1;

// The bucket of a value above the table's start. The mapping is monotone in
// floating point (a subtraction and a multiplication by a positive constant),
// which is what makes the index safe: every entry of a lower bucket is below
// every value of a higher one.
int bucketOf(const PseudoPressureLookup& lookup, double value) {
    const double position = (value - lookup.origin) * lookup.scale;
    if (!(position < kLookupBuckets - 1)) return kLookupBuckets - 1;
    return static_cast<int>(position);  // position ≥ 0 here
}

}  // namespace

PseudoPressureLookup makePseudoPressureLookup(const PseudoPressureTable& table) {
    PseudoPressureLookup lookup;
    lookup.table = &table;
    lookup.strictlyIncreasing = true;
    for (int k = 1; k <= kTop; ++k) {
        // Written so that a not-a-number entry also sends lookups to the scan.
        if (!(table.pseudoPressure[k] > table.pseudoPressure[k - 1])) {
            lookup.strictlyIncreasing = false;
            return lookup;
        }
    }
    lookup.origin = table.pseudoPressure[0];
    lookup.scale = kLookupBuckets / (table.pseudoPressure[kTop] - lookup.origin);
    lookup.indexed = lookup.scale > 0 && std::isfinite(lookup.scale) && std::isfinite(lookup.origin);
    if (!lookup.indexed) return lookup;
    int k = 0;
    for (int b = 0; b < kLookupBuckets; ++b) {
        while (k < kTop && bucketOf(lookup, table.pseudoPressure[k]) < b) ++k;
        lookup.firstEntry[b] = k;
    }
    return lookup;
}

double lookupPressure(const PseudoPressureLookup& lookup, double value) {
    const PseudoPressureTable& table = *lookup.table;
    if (!lookup.strictlyIncreasing) return pressureFromPseudoTable(value, table);

    // In a strictly increasing table the one interval that can hold the value
    // ends at the first k with m[k] ≥ value; none does at or below the start,
    // above the top, or for not-a-number.
    const auto& m = table.pseudoPressure;
    const auto& p = table.pressure;
    if (!(value > m[0] && value <= m[kTop])) return 0.0;
    int k;
    if (lookup.indexed) {
        k = lookup.firstEntry[bucketOf(lookup, value)];
        while (m[k] < value) ++k;  // stops at the top at the latest
    } else {
        k = static_cast<int>(std::lower_bound(m.begin(), m.end(), value) - m.begin());
    }
    return p[k - 1] + (value - m[k - 1]) / (m[k] - m[k - 1]) * (p[k] - p[k - 1]);
}

}  // namespace welltest
