// Marks the mesh nodes and edges that carry each feature of the model: the
// production nodes of every well, the outer-boundary nodes, and the mesh
// edges lying on every wing, well fracture and conductive segment. Every
// list is appended to, never emptied first.
#pragma once

#include <array>
#include <vector>

#include <welltest/records.h>

namespace welltest {

// Node by node (ascending), well by well:
// type 0: nodes on the wellbore circle;
// type 1: nodes on the circle that also lie on a wing;
// type 2: nodes on a fracture that also lie on a wellbore edge, each once.
void tagWellNodes(std::vector<WellRecord>& wells, const std::vector<DataPoint>& nodeTable,
                  int nodeCount);

// Circle: nodes on it. Edges: each node goes to the first edge it lies on,
// so a corner belongs to the earlier edge of the list.
void tagBoundaryNodes(OuterBoundary& boundary, const std::vector<DataPoint>& nodeTable,
                      int nodeCount);

// For every wing (type-1 wells), well fracture (type-2 wells) and conductive
// segment: the triangle edges whose two nodes lie on it, each edge once, in
// ascending order of the first element that contains it.
void collectLineElements(std::vector<WellRecord>& wells, std::vector<SegmentFeature>& segments,
                         const std::vector<DataPoint>& nodeTable,
                         const std::vector<std::array<int, 3>>& elementTable, int elementCount);

}  // namespace welltest
