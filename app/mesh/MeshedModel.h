// A model built into its geometry, meshed by Netgen and checked against
// what the library can take.
#pragma once

#include "geometry/GeometryBuilder.h"
#include "mesh/MeshData.h"
#include "mesh/MeshStatistics.h"
#include "meshing/NetgenMesh.h"

namespace welltest::app {

struct MeshedModel {
    Geometry geometry;
    meshing::NetgenMesh mesh;
    MeshData data;
    MeshStatistics statistics;
    double seconds = 0.0;  // wall time of geometry and meshing
};

// Builds and meshes. Throws ModelError for an invalid geometry,
// std::runtime_error when Netgen fails. checkMeshForLibrary(statistics)
// tells whether the library can take the mesh.
MeshedModel meshModel(const Model& model);

}  // namespace welltest::app
