// The size of a model's mesh, predicted from its geometry and mesh controls
// before Netgen runs, so that a model whose mesh the library could never
// take is refused at once instead of after minutes of meshing.
//
// Netgen sizes elements by a field h(x): every curve of the geometry sets
// h at itself to the smallest of its own limit, its length and, for an arc,
// half its radius; a sub-domain's limit caps h inside it; away from the
// curves h grows linearly, up to the largest size. A triangulation of edge h holds about
// 2 / (√3 h²) triangles per unit area, half as many nodes, so
//
//     N ≈ c ∫ dA / h(x)²,
//
// with c calibrated against Netgen's own meshes (docs/model-file.md). The
// integral is taken over a quadtree whose cells are accepted once h varies
// little over them, with the curves that can matter passed down: its cost
// grows with the geometry, not with the mesh, so a model that would give
// millions of nodes is refused in milliseconds.
#pragma once

#include <cstddef>
#include <vector>

#include "geometry/GeometryBuilder.h"
#include "model/Model.h"

namespace welltest::app {

// Netgen's own mesh parameters the estimate assumes (its defaults).
inline constexpr double kNetgenCurvatureSafety = 2.0;  // arcs: h ≤ r / 2
inline constexpr double kNetgenSegmentsPerEdge = 1.0;  // curves: h ≤ length

// The size Netgen will use along curve `index` of the geometry.
double curveElementSize(const Geometry& geometry, std::size_t index);

struct MeshSizeEstimate {
    double nodes = 0.0;
    double elements = 0.0;
    // The integration stopped early once the count was past `cap`: the true
    // estimate is larger still.
    bool capped = false;
};

// Nodes and elements of the mesh of `geometry`, the geometry of `model`.
// Stops counting past `cap` nodes.
MeshSizeEstimate estimateMeshSize(const Geometry& geometry, const Model& model, double cap);

// The estimate is within this factor of Netgen's node count on the
// calibration models; only a mesh estimated past the library's capacity by
// more than this is refused before meshing (the capacity itself is checked
// on the mesh).
inline constexpr double kMeshEstimateUncertainty = 1.5;

// Throws ModelError ("mesh") when the estimate is clearly over the
// library's capacity for the program (MeshCapacity::large: 1 000 000 nodes,
// 2 000 000 elements); returns it otherwise.
MeshSizeEstimate checkMeshSizeEstimate(const Geometry& geometry, const Model& model);

}  // namespace welltest::app
