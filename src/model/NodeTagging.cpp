/*
 * Matches mesh nodes to the model's features by their coordinates and records the hits in the
 * feature records themselves. Well nodes, boundary nodes and line elements are found
 * independently, so the three public functions can run in any order. All of them expect tables
 * whose slot 0 is unused. On a repeated call, type-2 well nodes and line elements already listed
 * are skipped, while circle nodes and boundary nodes are appended again.
 */
#include "model/NodeTagging.h"

#include <algorithm>
#include <set>
#include <unordered_set>
#include <utility>

#include "model/Capacities.h"
#include "model/GeometricPredicates.h"

namespace welltest {

namespace {

bool onSegment(const DataPoint& p, const SegmentFeature& s) {
    return pointOnSegment(p, s.start, s.end, kTaggingTolerance);
}

// The mesh edges of one segment. The predicate depends on the node alone, so
// it is evaluated once per node rather than once per element corner; the
// result is the same as testing every element edge.
void collectOnSegment(SegmentFeature& segment, const std::vector<DataPoint>& nodeTable,
                      const std::vector<std::array<int, 3>>& elementTable, int elementCount) {
    std::vector<char> on(nodeTable.size(), 0);
    for (std::size_t i = 1; i < nodeTable.size(); ++i) on[i] = onSegment(nodeTable[i], segment);

    // Line elements already present (from the host or an earlier call) count
    // as found: equality is by node count and the sorted node list.
    using Key = std::pair<int, std::vector<int>>;
    // Sorting a copy makes edge 3–7 and edge 7–3 the same key, while the line element itself keeps
    // the node order of its triangle.
    auto keyOf = [](const LineElement& l) {
        std::vector<int> sorted = l.nodes;
        std::sort(sorted.begin(), sorted.end());
        return Key{l.nodeCount, std::move(sorted)};
    };
    std::set<Key> present;
    for (const LineElement& l : segment.lineElements) present.insert(keyOf(l));

    // A node number outside the table counts as off the segment, which keeps the lookup inside the
    // flag list.
    auto isOn = [&](int node) {
        return node >= 1 && node < static_cast<int>(on.size()) && on[node];
    };
    for (int e = 1; e <= elementCount; ++e) {
        const auto [a, b, c] = elementTable[e];
        const bool onA = isOn(a), onB = isOn(b), onC = isOn(c);
        // An edge lies on the segment only when both its ends do, so a triangle touching it with a
        // single corner adds nothing.
        if (int(onA) + int(onB) + int(onC) < 2) continue;
        LineElement line;
        line.nodeCount = 2;
        if (onA && onB) { line.nodes.push_back(a); line.nodes.push_back(b); }
        if (onA && onC) { line.nodes.push_back(a); line.nodes.push_back(c); }
        if (onB && onC) { line.nodes.push_back(b); line.nodes.push_back(c); }
        // An inner edge belongs to two triangles. If elements 4 and 9 share edge 3–7, element 4
        // stores it and the insertion for element 9 fails. The key is built from a copy of the
        // nodes, so the line is still whole when it is moved.
        if (present.insert(keyOf(line)).second) segment.lineElements.push_back(std::move(line));
    }
}

}  // namespace

void tagWellNodes(std::vector<WellRecord>& wells, const std::vector<DataPoint>& nodeTable,
                  int nodeCount) {
    // Type-2 wells list a node once; nodes from an earlier call count.
    std::vector<std::unordered_set<int>> listed(wells.size());
    // Sets exist for all wells so that w indexes both lists, but only those of type 2 are filled
    // and consulted.
    for (std::size_t w = 0; w < wells.size(); ++w)
        if (wells[w].type == 2) listed[w].insert(wells[w].nodes.begin(), wells[w].nodes.end());

    for (int i = 1; i <= nodeCount; ++i) {
        const DataPoint& p = nodeTable[i];
        for (std::size_t w = 0; w < wells.size(); ++w) {
            WellRecord& well = wells[w];
            switch (well.type) {
            case 0:
                if (pointOnCircle(p, well.centre, well.radius)) well.nodes.push_back(i);
                break;
            case 1:
                // The two wings are joined in one condition, so a node that lies on both is still
                // listed once.
                if (pointOnCircle(p, well.centre, well.radius) &&
                    (onSegment(p, well.wings[0]) || onSegment(p, well.wings[1])))
                    well.nodes.push_back(i);
                break;
            case 2:
                for (const SegmentFeature& fracture : well.fractures) {
                    if (!onSegment(p, fracture)) continue;
                    // A node near a crossing can pass for several pairs of fracture and wellbore
                    // edge, and the set lets only the first through. The insertion must stay
                    // behind the geometric test: placed first, it would mark a node that misses
                    // one edge and so block it for a later edge that does contain it.
                    for (const EdgeRecord& edge : well.wellbore)
                        if (pointOnEdge(edge, p, kTaggingTolerance) && listed[w].insert(i).second)
                            well.nodes.push_back(i);
                }
                break;
            default:
                break;
            }
        }
    }
}

void tagBoundaryNodes(OuterBoundary& boundary, const std::vector<DataPoint>& nodeTable,
                      int nodeCount) {
    for (int i = 1; i <= nodeCount; ++i) {
        const DataPoint& p = nodeTable[i];
        // A circular boundary collects its nodes in one list, whereas shapes 1 and 2 keep a list
        // per edge. Other shapes tag nothing.
        if (boundary.shape == 0) {
            if (pointOnCircle(p, boundary.centre, boundary.radius)) boundary.nodes.push_back(i);
        } else if (boundary.shape == 1 || boundary.shape == 2) {
            for (EdgeRecord& edge : boundary.edges) {
                if (pointOnEdge(edge, p, kTaggingTolerance)) {
                    edge.nodes.push_back(i);
                    // Without this exit a corner node would be listed under both edges that meet
                    // there.
                    break;
                }
            }
        }
    }
}

void collectLineElements(std::vector<WellRecord>& wells, std::vector<SegmentFeature>& segments,
                         const std::vector<DataPoint>& nodeTable,
                         const std::vector<std::array<int, 3>>& elementTable, int elementCount) {
    for (WellRecord& well : wells) {
        if (well.type == 1) {
            for (SegmentFeature& wing : well.wings)
                collectOnSegment(wing, nodeTable, elementTable, elementCount);
        } else if (well.type == 2) {
            for (SegmentFeature& fracture : well.fractures)
                collectOnSegment(fracture, nodeTable, elementTable, elementCount);
        }
    }
    for (SegmentFeature& segment : segments)
        collectOnSegment(segment, nodeTable, elementTable, elementCount);
}

}  // namespace welltest
