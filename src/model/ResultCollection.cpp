#include "model/ResultCollection.h"

#include <utility>

namespace welltest {

void collectResults(std::vector<TimeSlice>& timeSlices, std::vector<WellRecord>& wells,
                    const std::vector<double>& timeTable, PressureHistory& pressureHistory,
                    int timeNodeCount, int nodeCount, const HistoryKeeping& keeping) {
    // Well histories first, while the rows are whole.
    for (WellRecord& well : wells) {
        well.history.clear();
        well.history.reserve(timeNodeCount);
        for (int j = 0; j < timeNodeCount; ++j) {
            double sum = 0.0;
            for (int node : well.nodes) sum += keptValue(keeping, pressureHistory, j, node);
            DataPoint point;
            point.x = timeTable[j];
            point.y = sum / static_cast<double>(well.nodes.size());  // 0/0 without nodes
            well.history.push_back(std::move(point));
        }
    }

    // Each row becomes a slice in place, so the pressures are held once, not
    // twice, at the end of a long run.
    timeSlices.clear();
    timeSlices.reserve(timeNodeCount);
    for (int j = 0; j < timeNodeCount; ++j) {
        TimeSlice slice;
        slice.time = timeTable[j];
        if (!keeping.lean || keeping.keepField[j]) {
            std::vector<double>& row = pressureHistory[j];
            row.erase(row.begin());  // column 0 holds no node
            row.resize(nodeCount);
            slice.pressures = std::move(row);
        }
        timeSlices.push_back(std::move(slice));
    }
}

}  // namespace welltest
