// Pseudo-pressure to pressure through a PseudoPressureTable, for many values
// against one table: the same answers as pressureFromPseudoTable, found by
// binary search when the table's pseudo-pressures strictly increase (the
// physical case), and by the top-down scan otherwise.
#pragma once

#include <welltest/records.h>

namespace welltest {

struct PseudoPressureLookup {
    const PseudoPressureTable* table = nullptr;  // not owned; must outlive the lookup
    bool strictlyIncreasing = false;
};

PseudoPressureLookup makePseudoPressureLookup(const PseudoPressureTable& table);

// Bit for bit what pressureFromPseudoTable(value, *lookup.table) returns.
double lookupPressure(const PseudoPressureLookup& lookup, double value);

}  // namespace welltest
