// The working copy of the host's triangle mesh for one solver call.
#pragma once

#include <array>
#include <vector>

#include <welltest/records.h>

namespace welltest {

struct MeshTables {
    int elementCount = 0;  // NE
    int nodeCount = 0;     // NP
    // Node n in slot n (slot 0 unused); only x and y are filled.
    std::vector<DataPoint> nodeTable;
    // The three node numbers of element e in slot e (slot 0 unused), in the
    // order the mesh gives them (counter-clockwise for Netgen meshes).
    std::vector<std::array<int, 3>> elementTable;
    // Sub-domain number of element e at position e − 1.
    std::vector<int> elementSubdomains;
};

// Node pressures over time: row j holds the pressure of node k in column k
// (column 0 unused), at time node j.
using PressureHistory = std::vector<std::vector<double>>;

}  // namespace welltest
