// A whole history of node pseudo-pressures turned back into pressures.
#pragma once

#include <welltest/records.h>

#include "model/HistoryKeeping.h"
#include "model/MeshTables.h"

namespace welltest {

// The highest value in rows 0 … timeNodeCount − 1, columns 1 … nodeCount,
// not-a-number values ignored (−∞ when there is none). Rows that are not
// whole (freed by a lean HistoryKeeping) are skipped.
double highestHistoryValue(const PressureHistory& history, int timeNodeCount, int nodeCount);

// Replaces every value of rows 0 … timeNodeCount − 1, columns 1 … nodeCount
// by its gauge pressure from the table, exactly as pressureFromPseudoTable
// would. Returns how many values the table could not place (not a number, or
// above its top); like values at or below its start, they become 0. Rows
// that are not whole are skipped.
long convertHistoryToPressure(PressureHistory& history, int timeNodeCount, int nodeCount,
                              const PseudoPressureTable& table);

// The same for the production-node values of the freed rows. Returns how
// many lie above the table's top; those that are not numbers were counted
// when their rows were retired (HistoryKeeping::notANumber).
long convertKeptValuesToPressure(HistoryKeeping& keeping, const PseudoPressureTable& table);

}  // namespace welltest
