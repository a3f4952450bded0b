// Faults as lines of zero width: after meshing, every mesh node on a fault
// line is split, so that the triangles on each side of the line use their
// own copy of it and no flow crosses (the library's Galerkin terms couple
// only nodes of one triangle).
//
// Steps, for every node n on a fault line:
//   1. the triangles around n are grouped: two that share an edge (n, x)
//      join one group unless that edge lies on a fault line;
//   2. the first group keeps n, every other one gets a new node at the same
//      place (numbered after the mesh's nodes). A free tip has one group
//      (the triangles join round it) and stays one node; a node where the
//      line meets the outer boundary has two, one where faults cross four;
//   3. per fault edge of length L (the copies a₁, b₁ on one side, a₂, b₂ on
//      the other), the pairs (a₁, a₂) and (b₁, b₂) stand for L/2 of the
//      fault each: the length a leaky fault's interface conductance
//      (k_f / k)(L / w) is spread over (options.h, FaultCouplingSettings).
//      Anisotropy takes the permeability across the edge, n·Λn.
// The mesh the library gets is rebuilt with the new nodes and the
// triangles renumbered; a segment at a split node takes the copies of the
// triangle along it (a fault edge those of one side), so that the outer
// boundary's segments hold every copy on it.
#pragma once

#include <vector>

#include <welltest/options.h>

#include "geometry/GeometryBuilder.h"
#include "mesh/MeshData.h"
#include "meshing/NetgenMesh.h"

namespace welltest::app {

// Two copies of a split node facing each other across a fault line.
struct FaultPair {
    int a = 0, b = 0;       // node numbers, from 1
    int barrier = 0;        // the model's barrier
    // The m of fault it stands for, split by the normal n of each edge:
    // Σ L/2 · n_x² and Σ L/2 · n_y², so that n·Λn follows the model's
    // anisotropy on the same mesh.
    double lengthX = 0.0, lengthY = 0.0;
};

// Splits the nodes on the geometry's fault lines in `data` and `mesh`
// (untouched without fault lines) and gives the pairs. Throws ModelError
// when a fault line meets a fracture or conductive segment (a conductive
// feature at a split node would join the two sides).
std::vector<FaultPair> splitFaultNodes(const Geometry& geometry, MeshData& data, meshing::NetgenMesh& mesh);

// The library's couplings of a model's leaky fault lines: the pairs of the
// faults with a permeability multiplier above 0, c = (k_f / k) · ℓ / w with
// ℓ = √r Σ L/2 n_x² + Σ L/2 n_y² / √r, r = k_x / k_y.
struct FaultCouplings {
    std::vector<int> nodes;
    std::vector<double> conductances;
    FaultCouplingSettings settings() const {
        return {nodes.data(), conductances.data(), static_cast<int>(conductances.size())};
    }
};
FaultCouplings faultCouplings(const Model& model, const std::vector<FaultPair>& pairs);

}  // namespace welltest::app
