/*
 * Copies nodes, triangles and boundary edges out of a Netgen mesh in Netgen's own order, so that
 * numbers starting at 1 stay valid as references between the tables.
 */
#include "mesh/MeshData.h"

namespace welltest::app {

MeshData extractMesh(const meshing::NetgenMesh& mesh) {
    MeshData d;
    nglib::Ng_Mesh* m = mesh.get();
    const int np = nglib::Ng_GetNP_2D(m), ne = nglib::Ng_GetNE_2D(m), ns = nglib::Ng_GetNSeg_2D(m);
    d.nodes.reserve(np);
    for (int i = 1; i <= np; ++i) {
        double x[2];
        nglib::Ng_GetPoint_2D(m, i, x);
        d.nodes.push_back({x[0], x[1]});
    }
    d.triangles.reserve(ne);
    d.subdomains.reserve(ne);
    for (int e = 1; e <= ne; ++e) {
        // Netgen's surface elements can have up to eight nodes, so the buffer has room for them;
        // only the three corners are kept.
        int pi[8] = {0};
        int domain = 0;
        nglib::Ng_GetElement_2D(m, e, pi, &domain);
        d.triangles.push_back({pi[0], pi[1], pi[2]});
        d.subdomains.push_back(domain);
    }
    d.segments.reserve(ns);
    for (int s = 1; s <= ns; ++s) {
        int pi[4] = {0};
        int curve = 0;
        nglib::Ng_GetSegment_2D(m, s, pi, &curve);
        d.segments.push_back({pi[0], pi[1], curve});
    }
    return d;
}

}  // namespace welltest::app
