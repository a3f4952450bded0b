// Which rows of a run's pressure history outlive the stepping.
//
// With FieldTimes::all every row stays whole to the end: NP + 1 values per
// time node, 8 bytes each (0.8 GB at 500 000 nodes and 200 time nodes).
// Otherwise the engine hands over each row once it no longer reads it (four
// levels back: the extrapolated first guess reads up to pⁿ⁻³, BDF2 pⁿ⁻¹),
// and the row is retired:
//   1. scanned for its largest value (a gas run's pseudo-pressure table must
//      reach it), its values that are not numbers (counted as the gas
//      conversion counts them) and the first value that is not finite;
//   2. its values at the wells' production nodes copied out;
//   3. freed, unless its field was asked for.
// So a run holds four rows, the fields asked for, and (production nodes) ×
// (time nodes) values; the well histories come out of the same values by
// the same sums, so they are those of FieldTimes::all to the last bit.
#pragma once

#include <limits>
#include <vector>

#include <welltest/options.h>
#include <welltest/records.h>

#include "model/MeshTables.h"

namespace welltest {

struct HistoryKeeping {
    bool lean = false;                 // not FieldTimes::all: rows are retired
    std::vector<char> keepField;       // per time node: its field is returned
    std::vector<int> wellNodes;        // every production node, ascending, once
    std::vector<int> slotOfNode;       // node → its position in wellNodes (−1: none)
    std::vector<std::vector<double>> wellValues;  // per freed row: its values at wellNodes
    std::vector<char> freed;           // per time node: the row was freed
    int nextRow = 0;                   // rows before it are retired
    double highest = -std::numeric_limits<double>::infinity();  // over every freed row
    long notANumber = 0;               // values of the freed rows that are not numbers
    int nonFiniteNode = 0;             // first value not finite, in time order (0: none)
    double nonFiniteTime = 0.0;
};

// The keeping the options ask for, for wells already tagged.
HistoryKeeping historyKeeping(const SolverOptions& options, const std::vector<WellRecord>& wells,
                              const std::vector<double>& timeTable, int timeNodeCount, int nodeCount);

// Retires rows keeping.nextRow … lastRow (nothing when not lean).
void retireRows(HistoryKeeping& keeping, PressureHistory& history, int lastRow, int nodeCount,
                const std::vector<double>& timeTable);

// The value of `node` at time node j, from the row or from its copied
// production nodes.
inline double keptValue(const HistoryKeeping& keeping, const PressureHistory& history, int j, int node) {
    if (keeping.lean && keeping.freed[j]) return keeping.wellValues[j][keeping.slotOfNode[node]];
    return history[j][node];
}

}  // namespace welltest
