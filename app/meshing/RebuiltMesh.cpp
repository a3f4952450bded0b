// rebuildMesh (meshing/NetgenMesh.h): a Netgen mesh made from its tables.
//
// Netgen's classes are used directly here, not through nglib, since nglib
// adds every element to sub-domain 1 and no segment to a curve. Debian's
// Netgen is built with MPI (PARALLEL), which adds members to its Mesh: this
// file is compiled with the same definition (app/CMakeLists.txt), and the
// library's own allocation of a mesh is checked against the headers' size
// before any member is touched.
#include <malloc.h>

#include <algorithm>
#include <stdexcept>

#include <meshing.hpp>

#include "meshing/NetgenMesh.h"

namespace welltest::meshing {

NetgenMesh rebuildMesh(const std::vector<Point2>& points, const std::vector<MeshTriangle2>& triangles,
                       const std::vector<MeshSegment2>& segments) {
    initialiseNetgen();
    NetgenMesh owned(nglib::Ng_NewMesh());  // with face descriptor 1 (sub-domain 1)
    const std::size_t allocated = malloc_usable_size(owned.get());
    if (allocated < sizeof(netgen::Mesh) || allocated > sizeof(netgen::Mesh) + 32)
        throw std::runtime_error("this Netgen's mesh is not laid out as its headers say: meshes cannot be rebuilt");
    auto* mesh = reinterpret_cast<netgen::Mesh*>(owned.get());
    mesh->SetDimension(2);
    int subdomains = 1;
    for (const MeshTriangle2& t : triangles) subdomains = std::max(subdomains, t.subdomain);
    // One face descriptor per sub-domain, as Netgen's 2D mesher makes them:
    // an element's index names its descriptor.
    for (int d = 2; d <= subdomains; ++d) {
        netgen::FaceDescriptor face(d, 1, 0, 0);
        face.SetBCProperty(d);
        mesh->AddFaceDescriptor(face);
    }
    for (const Point2& p : points) mesh->AddPoint(netgen::Point3d(p.x, p.y, 0.0));
    for (const MeshSegment2& s : segments) {
        netgen::Segment seg;
        seg[0] = s.a;
        seg[1] = s.b;
        seg.edgenr = s.curve;
        seg.si = s.curve;
        mesh->AddSegment(seg);
    }
    for (const MeshTriangle2& t : triangles) {
        if (t.subdomain < 1) throw std::runtime_error("a stored mesh element has no sub-domain");
        netgen::Element2d el(3);
        el.SetIndex(t.subdomain);
        el.PNum(1) = t.a;
        el.PNum(2) = t.b;
        el.PNum(3) = t.c;
        mesh->AddSurfaceElement(el);
    }
    return owned;
}

}  // namespace welltest::meshing
