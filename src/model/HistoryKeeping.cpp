/*
 * Decides which rows of the pressure history stay whole, then reduces the others to a few values
 * as the stepping leaves them behind. Both functions work on one HistoryKeeping: the first sizes
 * its tables, the second fills them and moves nextRow forward, so no row is retired twice.
 */
#include "model/HistoryKeeping.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace welltest {

HistoryKeeping historyKeeping(const SolverOptions& options, const std::vector<WellRecord>& wells,
                              const std::vector<double>& timeTable, int timeNodeCount, int nodeCount) {
    HistoryKeeping k;
    k.lean = options.fieldTimes != FieldTimes::all;
    // The tables stay empty here, so a reader must test lean before indexing freed or keepField.
    if (!k.lean) return k;
    k.keepField.assign(timeNodeCount, 0);
    if (options.fieldTimes == FieldTimes::fromTime)
        for (int j = 0; j < timeNodeCount; ++j)
            k.keepField[j] = j == 0 || timeTable[j] >= options.fieldsFromTime;
    if (options.fieldTimes == FieldTimes::listed)
        for (int j = 0; j < timeNodeCount; ++j) {
            // Row 0 is kept whatever the list holds. The match is relative: a listed 100 accepts
            // nodes within 1e-7, and a time near no node selects nothing.
            k.keepField[j] = j == 0;
            for (int i = 0; i < options.fieldTimeCount && options.fieldTimeList; ++i)
                if (std::abs(timeTable[j] - options.fieldTimeList[i]) <= 1e-9 * std::abs(options.fieldTimeList[i]))
                    k.keepField[j] = 1;
        }
    for (const WellRecord& well : wells)
        for (int node : well.nodes) k.wellNodes.push_back(node);
    std::sort(k.wellNodes.begin(), k.wellNodes.end());
    // unique drops only adjacent repeats, hence the sort: nodes 7, 3, 7 become 3, 7 with slots 0
    // and 1.
    k.wellNodes.erase(std::unique(k.wellNodes.begin(), k.wellNodes.end()), k.wellNodes.end());
    k.slotOfNode.assign(nodeCount + 1, -1);
    for (std::size_t s = 0; s < k.wellNodes.size(); ++s) k.slotOfNode[k.wellNodes[s]] = static_cast<int>(s);
    k.wellValues.resize(timeNodeCount);
    k.freed.assign(timeNodeCount, 0);
    return k;
}

void retireRows(HistoryKeeping& k, PressureHistory& history, int lastRow, int nodeCount,
                const std::vector<double>& timeTable) {
    if (!k.lean) return;
    for (; k.nextRow <= lastRow; ++k.nextRow) {
        const int j = k.nextRow;
        std::vector<double>& row = history[j];
        if (static_cast<int>(row.size()) != nodeCount + 1) continue;  // never computed
        for (int n = 1; n <= nodeCount; ++n) {
            const double v = row[n];
            // Tested before keepField, so kept rows are searched too.
            if (k.nonFiniteNode == 0 && !std::isfinite(v)) {
                k.nonFiniteNode = n;
                k.nonFiniteTime = timeTable[j];
            }
            if (k.keepField[j]) continue;
            if (std::isnan(v)) ++k.notANumber;
            if (v > k.highest) k.highest = v;
        }
        if (k.keepField[j]) continue;
        std::vector<double>& values = k.wellValues[j];
        values.reserve(k.wellNodes.size());
        for (int node : k.wellNodes) values.push_back(row[node]);
        // Swapping with an empty vector releases the memory; clear() would keep the capacity.
        std::vector<double>().swap(row);
        k.freed[j] = 1;
    }
}

}  // namespace welltest
