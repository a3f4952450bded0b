// Meshes of the entry tests: the 200 m square with a 0.1 m well at its
// centre (tests/geometry/square-with-well.in2d), and a row of squares one
// node past the plain entries' capacity.
#pragma once

#include "meshing/NetgenMesh.h"

namespace welltest::testing {

// The square with its well, meshed once at 20 m for the test program.
const meshing::NetgenMesh& squareMesh();

// 60000 nodes in a row of 1 m squares, each split into two triangles: one
// node more than kMaxNodeNumber.
meshing::NetgenMesh rowPastThePlainCapacity();

}  // namespace welltest::testing
