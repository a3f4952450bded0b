// Turns the call's pressure history into what the host receives.
#pragma once

#include <vector>

#include <welltest/records.h>

#include "model/MeshTables.h"

namespace welltest {

// Replaces timeSlices with one slice per time node (node 1's pressure first)
// and every well's history with one point per time node: the average over
// its production nodes, a node listed twice counting twice (no production
// node: NaN). The history rows are consumed: each becomes a slice's list.
void collectResults(std::vector<TimeSlice>& timeSlices, std::vector<WellRecord>& wells,
                    const std::vector<double>& timeTable, PressureHistory& pressureHistory,
                    int timeNodeCount, int nodeCount);

}  // namespace welltest
