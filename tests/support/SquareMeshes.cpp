/*
 * Supplies one mesh generated from a geometry file and shared, and one assembled by hand afresh on
 * each call.
 */
#include "support/SquareMeshes.h"

#include <array>
#include <vector>

namespace welltest::testing {

const meshing::NetgenMesh& squareMesh() {
    // Meshed on the first call only; later calls share it.
    static const meshing::NetgenMesh mesh =
        meshing::meshGeometryFile(WELLTEST_TEST_DATA_DIR "/geometry/square-with-well.in2d", {20.0, 0.3});
    return mesh;
}

meshing::NetgenMesh rowPastThePlainCapacity() {
    std::vector<meshing::Point2> points;
    std::vector<std::array<int, 3>> triangles;
    for (int i = 0; i < 30000; ++i) {
        points.push_back({double(i), 0.0});
        points.push_back({double(i), 1.0});
    }
    for (int i = 0; i + 1 < 30000; ++i) {
        // Numbers count from 1, bottom node first: square 0 has 1, 3 below and 2, 4 above, both
        // triangles counterclockwise; the last square ends at 60000.
        const int a = 2 * i + 1;
        triangles.push_back({a, a + 2, a + 1});
        triangles.push_back({a + 1, a + 2, a + 3});
    }
    return meshing::buildMesh(points, triangles);
}

}  // namespace welltest::testing
