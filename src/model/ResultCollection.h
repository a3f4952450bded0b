// Turns the call's pressure history into what the host receives.
#pragma once

#include <vector>

#include <welltest/records.h>

#include "model/HistoryKeeping.h"
#include "model/MeshTables.h"

namespace welltest {

// Replaces timeSlices with one slice per time node (node 1's pressure first)
// and every well's history with one point per time node: the average over
// its production nodes, a node listed twice counting twice (no production
// node: NaN). The history rows are consumed: each becomes a slice's list.
// With a lean keeping, retired rows (all rows, by then) give the wells their
// copied values and only the fields asked for come back; the other slices
// carry their time and no pressures.
void collectResults(std::vector<TimeSlice>& timeSlices, std::vector<WellRecord>& wells,
                    const std::vector<double>& timeTable, PressureHistory& pressureHistory,
                    int timeNodeCount, int nodeCount, const HistoryKeeping& keeping = {});

}  // namespace welltest
