/*
 * Turns pairs of fault nodes with a conductance into terms of the step system. The settings are
 * checked first, then the neighbour lists are widened so that both off-diagonal entries and both
 * diagonals of every pair exist. The constructor looks its slots up in those lists, so it has to
 * run after the widening, and each step's assembly then only adds stored values to stored slots.
 */
#include "fem/FaultCoupling.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace welltest {

std::optional<std::string> faultCouplingRefusal(const FaultCouplingSettings& settings, int nodeCount) {
    if (settings.count < 0 || (settings.count > 0 && (!settings.nodes || !settings.conductances)))
        return "welltest: fault couplings: " + std::to_string(settings.count) + " pairs given without their nodes or conductances";
    for (int i = 0; i < settings.count; ++i) {
        const int a = settings.nodes[2 * i], b = settings.nodes[2 * i + 1];
        const double c = settings.conductances[i];
        // Nodes count from 1. The functions below index their per-node arrays with these numbers
        // without checking them again.
        if (a < 1 || a > nodeCount || b < 1 || b > nodeCount || a == b)
            return "welltest: fault coupling " + std::to_string(i + 1) + " joins nodes " + std::to_string(a) +
                   " and " + std::to_string(b) + "; it needs two different nodes of 1 … " + std::to_string(nodeCount);
        // Put as a negated test so that NaN, which fails every comparison, is refused too.
        if (!(c >= 0.0 && std::isfinite(c)))
        {
            char value[32];
            std::snprintf(value, sizeof value, "%g", c);
            return "welltest: fault coupling " + std::to_string(i + 1) + " has conductance " + value +
                   "; it must be zero or positive and finite";
        }
    }
    return std::nullopt;
}

void addCouplingEntries(const FaultCouplingSettings& settings, NeighbourLists& lists) {
    if (settings.count <= 0) return;
    const int np = lists.nodeCount;
    // New columns collected per row; the search of the row's own list keeps a pair given twice, or
    // a node shared by several pairs, from adding an entry twice.
    std::vector<std::vector<int>> extra(np + 1);
    for (int i = 0; i < settings.count; ++i) {
        const int a = settings.nodes[2 * i], b = settings.nodes[2 * i + 1];
        // The diagonal too: a node of no triangle has none of its own.
        for (auto [r, c] : {std::pair{a, b}, std::pair{b, a}, std::pair{a, a}, std::pair{b, b}})
            if (findEntry(lists, r, c) < 0 && std::find(extra[r].begin(), extra[r].end(), c) == extra[r].end())
                extra[r].push_back(c);
    }
    NeighbourLists out;
    out.nodeCount = np;
    out.counts.assign(np + 1, 0);
    // Rows count from 1, so row r spans rowStart[r] to rowStart[r + 1] and the last element holds
    // the total.
    out.rowStart.assign(np + 2, 0);
    for (int r = 1; r <= np; ++r) {
        out.counts[r] = lists.counts[r] + static_cast<int>(extra[r].size());
        out.rowStart[r + 1] = out.rowStart[r] + out.counts[r];
    }
    out.nodes.reserve(out.rowStart[np + 1]);
    for (int r = 1; r <= np; ++r) {
        const auto row = lists.of(r);
        out.nodes.insert(out.nodes.end(), row.begin(), row.end());
        out.nodes.insert(out.nodes.end(), extra[r].begin(), extra[r].end());
    }
    lists = std::move(out);
}

FaultCoupling::FaultCoupling(const FaultCouplingSettings& settings, const NeighbourLists& lists,
                             const std::vector<int>& fixedNodes, int nodeCount) {
    std::vector<char> fixed(nodeCount + 1, 0);
    for (int r : fixedNodes) fixed[r] = 1;
    for (int i = 0; i < settings.count; ++i) {
        const int a = settings.nodes[2 * i], b = settings.nodes[2 * i + 1];
        const double c = settings.conductances[i];
        // A pair of zero conductance keeps its entries in the pattern but costs nothing per step.
        if (c == 0.0) continue;
        // With c = 2 between nodes 3 and 7, row 3 gets +2 at 3 and −2 at 7, and row 7 the mirror
        // image; equal pressures exchange nothing. If 7 is fixed, row 3 still gets both of its
        // terms.
        for (auto [r, s] : {std::pair{a, b}, std::pair{b, a}}) {
            if (fixed[r]) continue;
            slots_.push_back({findSlot(lists, r, r), c});
            slots_.push_back({findSlot(lists, r, s), -c});
        }
    }
}

void FaultCoupling::assemble(StepSystem& system) const {
    // Adds to what is there, so pairs sharing a slot sum up, and a second call on the same rows
    // would count the terms twice.
    for (const Term& t : slots_) system.matrixRows[t.slot] += t.value;
}

}  // namespace welltest
