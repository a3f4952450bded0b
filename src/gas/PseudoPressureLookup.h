// Pseudo-pressure to pressure through a PseudoPressureTable, for many values
// against one table: the same answers as pressureFromPseudoTable, bit for
// bit, without its scan of up to 1000 intervals per value.
#pragma once

#include <array>

#include <welltest/records.h>

namespace welltest {

inline constexpr int kLookupBuckets = 1024;

// When the table's pseudo-pressures strictly increase (the physical case), at
// most one interval holds a value, and an index of equal-width buckets of
// pseudo-pressure points at the first table entry that can end it; a lookup
// then steps up from there, typically once or twice. Other tables are
// scanned from the top as pressureFromPseudoTable does.
struct PseudoPressureLookup {
    const PseudoPressureTable* table = nullptr;  // not owned; must outlive the lookup
    bool strictlyIncreasing = false;
    bool indexed = false;   // bucket index usable (finite, positive bucket scale)
    double origin = 0.0;    // pseudoPressure[0]
    double scale = 0.0;     // buckets per unit of pseudo-pressure
    // firstEntry[b]: the first k whose pseudo-pressure falls in bucket b or above.
    std::array<int, kLookupBuckets> firstEntry{};
};

PseudoPressureLookup makePseudoPressureLookup(const PseudoPressureTable& table);

// Bit for bit what pressureFromPseudoTable(value, *lookup.table) returns.
double lookupPressure(const PseudoPressureLookup& lookup, double value);

}  // namespace welltest
