// The outlines of a mesh's sub-domains, from their triangles: the closed
// loops of the edges that only one triangle of the sub-domain has. A picture
// fills a sub-domain with a few polygons instead of one per triangle.
#pragma once

#include <vector>

#include "mesh/MeshData.h"

namespace welltest::app {

struct OutlineLoop {
    int subdomain = 0;
    bool hole = false;        // runs clockwise: a hole of its sub-domain
    double area = 0.0;        // enclosed area, positive
    std::vector<Point> points;  // closed: the last point repeats the first
};

// Every loop of the sub-domains d with wanted[d], largest area first and,
// among loops of equal area, holes first. Filling them in this order (holes
// in the background colour) paints every sub-domain and nothing else, since
// whatever lies inside a loop is smaller than it.
std::vector<OutlineLoop> subdomainOutlines(const MeshData& mesh, const std::vector<bool>& wanted);

}  // namespace welltest::app
