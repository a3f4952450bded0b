// Owning handles for Netgen 2D geometries and meshes, and meshing with
// Netgen's own chatter kept off the terminal.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace nglib {
#include <nglib.h>
}

namespace welltest::meshing {

// Netgen keeps global state and writes to standard output, and standard
// output is one per process: whoever meshes, or redirects standard output,
// holds this mutex while doing so, so that threads of one process never
// interleave either.
std::mutex& standardOutputTurn();

// Asks a meshing under way to stop as soon as Netgen looks (it then fails);
// safe in a signal handler.
void requestMeshingStop();

// Mesh size controls handed to Netgen.
struct MeshingOptions {
    double maxh = 1e10;    // largest element size anywhere (m)
    double grading = 0.3;  // 0 uniform … 1 aggressive
};

// An owned Netgen 2D mesh.
class NetgenMesh {
public:
    NetgenMesh() = default;
    explicit NetgenMesh(nglib::Ng_Mesh* mesh) : mesh_(mesh) {}
    NetgenMesh(NetgenMesh&& other) noexcept : mesh_(std::exchange(other.mesh_, nullptr)) {}
    NetgenMesh& operator=(NetgenMesh&& other) noexcept;
    NetgenMesh(const NetgenMesh&) = delete;
    NetgenMesh& operator=(const NetgenMesh&) = delete;
    ~NetgenMesh();

    nglib::Ng_Mesh* get() const { return mesh_; }
    int nodeCount() const;
    int elementCount() const;

private:
    nglib::Ng_Mesh* mesh_ = nullptr;
};

// Meshes a geometry in Netgen's splinecurves2dv2 text format. Throws
// std::runtime_error when Netgen cannot read or mesh it.
NetgenMesh meshGeometryText(const std::string& geometryText, const MeshingOptions& options);

// Meshes a geometry file in the same format.
NetgenMesh meshGeometryFile(const std::string& path, const MeshingOptions& options);

// A mesh built node by node: points (x, y) numbered from 1 in order, and
// triangles as triples of those numbers, in the order given. Every element
// reports sub-domain 1.
struct Point2 { double x, y; };
NetgenMesh buildMesh(const std::vector<Point2>& points, const std::vector<std::array<int, 3>>& triangles);

}  // namespace welltest::meshing
