// Copies the host's Netgen 2D mesh into the call's own tables.
#pragma once

#include <optional>
#include <string>

#include <welltest/welltest.h>

#include "model/MeshTables.h"

namespace welltest {

// Why a mesh cannot be simulated (over the node or element capacity, or not
// made of first-order triangles), or nothing when it can. Reads only the
// counts and element kinds, so it is cheap to ask before importing.
std::optional<std::string> meshRefusal(nglib::Ng_Mesh* mesh, MeshCapacity capacity = MeshCapacity::plain);

// NE, NP, the node coordinates, the element triples in the mesh's own order
// and the sub-domain of every element. Tables are sized to the mesh.
MeshTables importMesh(nglib::Ng_Mesh* mesh);

}  // namespace welltest
