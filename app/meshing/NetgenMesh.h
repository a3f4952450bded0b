// Owning handles for Netgen 2D geometries and meshes, and meshing with
// Netgen's own chatter kept off the terminal.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <stdexcept>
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

// Netgen's one-time set-up (its output streams), made by every entry here
// before Netgen is used.
void initialiseNetgen();

// Asks a meshing under way to stop as soon as Netgen looks (it then fails);
// safe in a signal handler.
void requestMeshingStop();

// The Netgen the process meshes with: its version and its library file's
// size and time, so that meshes kept from another build are not taken for
// this one's.
std::string netgenBuild();

// How a MeshingFailure's netgenReason begins when the time limit stopped it.
inline constexpr const char* kTimeLimitReason = "no mesh within the time limit of";

// Mesh size controls handed to Netgen.
struct MeshingOptions {
    double maxh = 1e10;    // largest element size anywhere (m)
    double grading = 0.3;  // 0 uniform … 1 aggressive
    int optimisationSteps = 3;  // Netgen's smoothing and swapping passes
    // Past this many seconds of the meshing thread's processor time the
    // meshing is stopped and fails (MeshingFailure
    // whose netgenReason begins with kTimeLimitReason); 0: no limit. Netgen's 2D mesher can
    // loop for minutes, its memory growing, on a geometry it cannot mesh.
    double timeLimitSeconds = 0.0;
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

// Where Netgen stopped, from its own progress messages.
struct MeshingFailure : std::runtime_error {
    enum class Stage { reading, boundary, domain, finishing };
    Stage stage = Stage::reading;
    int domain = 0;            // the sub-domain being meshed (Stage::domain), from 1
    std::string netgenReason;  // Netgen's own words ("meshing failed", "give up with qualclass 201")
    MeshingFailure(Stage s, int d, std::string reason, const std::string& what)
        : std::runtime_error(what), stage(s), domain(d), netgenReason(std::move(reason)) {}
};

// "dividing the curves into mesh edges", "meshing sub-domain 3", ...
std::string stageName(const MeshingFailure& failure);

// Meshes a geometry in Netgen's splinecurves2dv2 text format. Throws
// MeshingFailure when Netgen cannot read or mesh it.
NetgenMesh meshGeometryText(const std::string& geometryText, const MeshingOptions& options);

// Meshes a geometry file in the same format.
NetgenMesh meshGeometryFile(const std::string& path, const MeshingOptions& options);

// A mesh built node by node: points (x, y) numbered from 1 in order, and
// triangles as triples of those numbers, in the order given. Every element
// reports sub-domain 1.
struct Point2 { double x, y; };
NetgenMesh buildMesh(const std::vector<Point2>& points, const std::vector<std::array<int, 3>>& triangles);

// A mesh made by Netgen, rebuilt from its tables (as a mesh cache keeps
// them): every point, element and boundary segment in Netgen's order, with
// each element's sub-domain and each segment's curve, so that reading it
// back gives what the meshing gave, bit for bit. Throws std::runtime_error
// when this Netgen's mesh is not laid out as its headers say.
struct MeshTriangle2 { int a, b, c, subdomain; };
struct MeshSegment2 { int a, b, curve; };
NetgenMesh rebuildMesh(const std::vector<Point2>& points, const std::vector<MeshTriangle2>& triangles,
                       const std::vector<MeshSegment2>& segments);

}  // namespace welltest::meshing
