// Node adjacency of the triangle mesh: for every node, the nodes whose
// coefficients appear in its equation (itself included), in the order in
// which the elements first bring them in.
#pragma once

#include <array>
#include <span>
#include <vector>

namespace welltest {

// The lists are kept row after row in one array (compressed-row order): the
// pattern is fixed once built, so a node whose list outgrows the nominal
// capacity of 40 entries simply has a longer row, and nothing is written past
// anything.
struct NeighbourLists {
    int nodeCount = 0;            // NP
    std::vector<int> counts;      // slot r: number of entries of node r (slot 0 unused, 0)
    std::vector<int> rowStart;    // slot r: position of node r's first entry; slot NP + 1 = total
    std::vector<int> nodes;       // 1-based node numbers, node 1's list first

    int entryCount() const { return rowStart.empty() ? 0 : rowStart.back(); }
    std::span<const int> of(int r) const {
        return {nodes.data() + rowStart[r], static_cast<std::size_t>(counts[r])};
    }
};

// Fills the lists from elements 1 … elementCount of elementTable (slot e holds
// element e). Writes the over-capacity message once for every entry added to
// a list that already holds 40.
void buildNeighbourLists(int elementCount, int nodeCount,
                         const std::vector<std::array<int, 3>>& elementTable,
                         NeighbourLists& lists);

// Position of node c in node r's list, searched from the front; −1 when c is
// not there.
inline int findEntry(const NeighbourLists& lists, int r, int c) {
    const int* first = lists.nodes.data() + lists.rowStart[r];
    const int count = lists.counts[r];
    for (int m = 0; m < count; ++m)
        if (first[m] == c) return m;
    return -1;
}

// Position of the coefficient (r, c) in the row-after-row value arrays, or −1.
inline int findSlot(const NeighbourLists& lists, int r, int c) {
    const int m = findEntry(lists, r, c);
    return m < 0 ? -1 : lists.rowStart[r] + m;
}

// The right-hand side's share of the previous pressures: bData[r − 1] +=
// Σ over node r's list of capacity(r, c) · pData[c − 1], for every node r.
inline void addCapacityProduct(const NeighbourLists& lists, const double* capacity,
                               const double* pData, double* bData) {
    for (int r = 1; r <= lists.nodeCount; ++r) {
        const int first = lists.rowStart[r], last = first + lists.counts[r];
        double sum = 0.0;
        for (int s = first; s < last; ++s) sum += pData[lists.nodes[s] - 1] * capacity[s];
        bData[r - 1] += sum;
    }
}

}  // namespace welltest
