// A Netgen 2D mesh copied into plain tables, for statistics, checks,
// pictures and field output.
#pragma once

#include <array>
#include <vector>

#include "meshing/NetgenMesh.h"
#include "model/Model.h"

namespace welltest::app {

struct MeshData {
    std::vector<Point> nodes;                 // node n at index n − 1
    std::vector<std::array<int, 3>> triangles;  // node numbers from 1, as Netgen gives them
    std::vector<int> subdomains;              // sub-domain of each triangle
    struct Segment {
        int a = 0, b = 0;  // node numbers
        int curve = 0;     // the geometry segment it lies on, from 1
    };
    std::vector<Segment> segments;            // mesh edges on the geometry's curves
};

MeshData extractMesh(const meshing::NetgenMesh& mesh);

}  // namespace welltest::app
