#include "fem/NeighbourLists.h"

#include <algorithm>
#include <cstdio>

#include "model/Capacities.h"
#include "model/ConsoleMessages.h"

namespace welltest {

namespace {
// "More neighbouring nodes than the set number", GBK-encoded.
constexpr char kTooManyNeighbours[] =
    "\xd6\xdc\xb1\xdf\xcf\xe0\xc1\xda\xbd\xda\xb5\xe3\xb6\xe0\xd3\xda\xc9\xe8\xd6\xc3\xca\xfd";
}  // namespace

void buildNeighbourLists(int elementCount, int nodeCount,
                         const std::vector<std::array<int, 3>>& elementTable,
                         NeighbourLists& lists) {
    lists.nodeCount = nodeCount;
    lists.counts.assign(nodeCount + 1, 0);

    // Each appearance of a node in a triangle brings at most three entries
    // into its list: that bounds every list, so the lists are built in place
    // in one scratch array and packed afterwards.
    std::vector<int> bound(nodeCount + 2, 0);
    for (int e = 1; e <= elementCount; ++e)
        for (int node : elementTable[e]) bound[node + 1] += 3;
    for (int r = 1; r <= nodeCount; ++r) bound[r + 1] += bound[r];
    std::vector<int> scratch(bound[nodeCount + 1]);

    for (int e = 1; e <= elementCount; ++e) {
        const std::array<int, 3>& a = elementTable[e];
        for (int i = 0; i < 3; ++i) {
            const int c = a[i];
            for (int j = 0; j < 3; ++j) {
                const int r = a[j];
                int* list = scratch.data() + bound[r];
                int& count = lists.counts[r];
                bool present = false;
                for (int m = 0; m < count; ++m)
                    if (list[m] == c) { present = true; break; }
                if (present) continue;
                if (count >= kNeighbourCapacity) writeLine(kTooManyNeighbours);
                list[count++] = c;
            }
        }
    }

    lists.rowStart.assign(nodeCount + 2, 0);
    for (int r = 1; r <= nodeCount; ++r) lists.rowStart[r + 1] = lists.rowStart[r] + lists.counts[r];
    lists.nodes.resize(lists.rowStart[nodeCount + 1]);
    for (int r = 1; r <= nodeCount; ++r)
        std::copy_n(scratch.data() + bound[r], lists.counts[r], lists.nodes.data() + lists.rowStart[r]);
}

}  // namespace welltest
