/*
 * Reads a history of pseudo-pressures for its top and overwrites it in place with gauge pressures,
 * so the top has to be taken before a conversion runs: the table is built from it.
 */
#include "gas/PseudoPressureHistory.h"

#include <cmath>
#include <limits>

#include "gas/PseudoPressureLookup.h"

namespace welltest {

double highestHistoryValue(const PressureHistory& history, int timeNodeCount, int nodeCount) {
    double highest = -std::numeric_limits<double>::infinity();
    for (int j = 0; j < timeNodeCount; ++j) {
        const std::vector<double>& row = history[j];
        if (static_cast<int>(row.size()) != nodeCount + 1) continue;
        for (int n = 1; n <= nodeCount; ++n)
            if (row[n] > highest) highest = row[n];
    }
    return highest;
}

long convertHistoryToPressure(PressureHistory& history, int timeNodeCount, int nodeCount,
                              const PseudoPressureTable& table) {
    const PseudoPressureLookup lookup = makePseudoPressureLookup(table);
    const double top = table.pseudoPressure[kPseudoPressureTableSize - 1];
    long unplaced = 0;
    for (int j = 0; j < timeNodeCount; ++j) {
        std::vector<double>& row = history[j];
        if (static_cast<int>(row.size()) != nodeCount + 1) continue;
        for (int n = 1; n <= nodeCount; ++n) {
            // Counted before the write, because lookupPressure gives 0 for these and for values at
            // or below the table's start alike; afterwards they could not be told apart.
            if (std::isnan(row[n]) || row[n] > top) ++unplaced;
            row[n] = lookupPressure(lookup, row[n]);
        }
    }
    return unplaced;
}

long convertKeptValuesToPressure(HistoryKeeping& keeping, const PseudoPressureTable& table) {
    const PseudoPressureLookup lookup = makePseudoPressureLookup(table);
    const double top = table.pseudoPressure[kPseudoPressureTableSize - 1];
    long unplaced = 0;
    for (std::vector<double>& values : keeping.wellValues)
        for (double& v : values) {
            // Not-a-number compares false here and so is not counted a second time; the lookup
            // below still turns it into 0.
            if (v > top) ++unplaced;
            v = lookupPressure(lookup, v);
        }
    return unplaced;
}

}  // namespace welltest
