// A model built into its geometry, meshed by Netgen and checked against
// what the library can take.
#pragma once

#include "geometry/GeometryBuilder.h"
#include "mesh/FaultSplit.h"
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
    double grading = 0.0;  // the grading the mesh was made with
    double estimatedNodes = 0.0;  // predicted from the geometry before meshing
    std::vector<std::string> notes;  // repairs made, for the user
    bool fromStore = false;  // read from the mesh cache on disk, not meshed by this run
    // The split nodes facing each other across fault lines (mesh and data
    // hold the split mesh; the cache on disk the mesh as Netgen made it).
    std::vector<FaultPair> faultPairs;
};

struct MeshStore;

// Elements with a smaller angle than this are slivers: their gradients are
// poor and, where the pressure changes fast (near wells and fractures), the
// pressures with them.
inline constexpr double kMinimumAngleDegrees = 10.0;

// Builds and meshes. A meshing that fails, or gives slivers, is tried again
// at gradings nearer Netgen's default (0.3), with a note saying so; when
// no grading gives a mesh, or slivers stay, throws ModelError ("mesh") with
// the stage, the features at fault and what to change. Throws ModelError
// for an invalid geometry, one that Netgen cannot mesh safely, or one whose
// mesh would clearly exceed the library's capacity (all found before Netgen
// runs: checkedGeometry). checkMeshForLibrary(statistics) tells whether the
// library can take the mesh.
MeshedModel meshModel(const Model& model);

// The same through a mesh cache on disk (mesh/MeshStore.h): a geometry
// meshed before, by this process or another, is read back, the same mesh
// bit for bit; one meshed now is stored. Null: meshModel(model).
MeshedModel meshModel(const Model& model, const MeshStore* store);

// The key of a geometry's entry in a mesh cache: its Netgen input.
std::string meshStoreKey(const Geometry& geometry);

// The time Netgen is given for one meshing of a model of about
// `estimatedNodes` nodes: a minute and 5 ms per node, ten times and more
// what it takes (0.4 ms per node measured, under a sanitizer a few times
// that). Past it the meshing stops with the sub-domain and features it was
// at: Netgen's 2D mesher can loop for minutes on a geometry it cannot mesh.
double meshingTimeLimit(double estimatedNodes);

// The first steps of meshModel, all before Netgen runs: the geometry, the
// checks that Netgen can mesh it safely, and the mesh size estimate.
// Throws ModelError.
Geometry checkedGeometry(const Model& model, double* estimatedNodes = nullptr);

// Whether two geometries give Netgen the same input (geometry text and mesh
// controls), so that a mesh of one serves the other.
bool sameMeshInput(const Geometry& a, const Geometry& b);

// The records of a model whose geometry has the same mesh input as
// `meshed`'s, for a run on that mesh: what leaves the geometry alone
// (permeability, storage, a positive skin's ring permeability, zone
// multipliers, the initial pressure) needs no new mesh. The wellbore rate
// corrections are that mesh's. Throws std::logic_error for another geometry.
SolverRecords recordsOnMesh(const Geometry& geometry, const MeshedModel& meshed);

}  // namespace welltest::app
