/*
 * Checks that a Netgen mesh can be simulated, then copies it into tables owned by the call. The
 * import does no checking of its own and takes the first three nodes of every element, so the
 * refusal test has to pass first.
 */
#include "model/MeshImport.h"

#include "model/Capacities.h"

namespace welltest {

namespace {
// Ng_GetElement_2D may write as many node numbers as a second-order quad has.
constexpr int kElementNodeBuffer = 8;
}  // namespace

std::optional<std::string> meshRefusal(nglib::Ng_Mesh* mesh, MeshCapacity capacity) {
    const int elementCount = nglib::Ng_GetNE_2D(mesh);
    const int nodeCount = nglib::Ng_GetNP_2D(mesh);
    const bool large = capacity == MeshCapacity::large;
    const int mostNodes = large ? kLargeMeshNodes : kMaxNodeNumber;
    const int mostElements = large ? kLargeMeshElements : kMaxElementNumber;
    // A count equal to the limit is accepted: under the plain capacity 59999 nodes pass and 60000
    // are refused.
    if (nodeCount > mostNodes)
        return "welltest: the mesh has " + std::to_string(nodeCount) + " nodes; at most " +
               std::to_string(mostNodes) + " can be simulated";
    if (elementCount > mostElements)
        return "welltest: the mesh has " + std::to_string(elementCount) + " elements; at most " +
               std::to_string(mostElements) + " can be simulated";
    // Only three nodes of an element are read: anything but a first-order
    // triangle would be simulated as a wrong mesh.
    int nodes[kElementNodeBuffer];
    // Reached only when both counts fit, so an oversized mesh is refused without walking its
    // elements.
    for (int e = 1; e <= elementCount; ++e) {
        if (nglib::Ng_GetElement_2D(mesh, e, nodes) != nglib::NG_TRIG)
            return "welltest: mesh element " + std::to_string(e) +
                   " is not a first-order triangle; only such meshes can be simulated";
    }
    return std::nullopt;
}

MeshTables importMesh(nglib::Ng_Mesh* mesh) {
    MeshTables tables;
    tables.elementCount = nglib::Ng_GetNE_2D(mesh);
    tables.nodeCount = nglib::Ng_GetNP_2D(mesh);

    // Netgen numbers points from 1, so the extra slot lets a node number serve directly as index:
    // 4 nodes need 5 slots.
    tables.nodeTable.resize(tables.nodeCount + 1);
    for (int i = 1; i <= tables.nodeCount; ++i) {
        double xy[2];
        nglib::Ng_GetPoint_2D(mesh, i, xy);
        tables.nodeTable[i].x = xy[0];
        tables.nodeTable[i].y = xy[1];
    }

    tables.elementTable.resize(tables.elementCount + 1);
    tables.elementSubdomains.reserve(tables.elementCount);
    for (int e = 1; e <= tables.elementCount; ++e) {
        int nodes[kElementNodeBuffer];
        int subdomain = 0;
        nglib::Ng_GetElement_2D(mesh, e, nodes, &subdomain);
        // Appended from element 1 on without a filler entry, so element e lands at position e − 1,
        // unlike in elementTable.
        tables.elementSubdomains.push_back(subdomain);
        tables.elementTable[e] = {nodes[0], nodes[1], nodes[2]};
    }
    return tables;
}

}  // namespace welltest
