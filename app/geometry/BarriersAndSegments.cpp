// Barriers (sealing faults), each a thin strip of its own sub-domain whose
// permeability the library sets to 10⁻⁶ of the reservoir's, and conductive
// segments, internal lines of the mesh.
#include <algorithm>
#include <cmath>

#include "geometry/GeometryParts.h"
#include "geometry/Plane.h"

namespace welltest::app::parts {

void Builder::barrierSubdomains() {
    barrierDomain0_ = static_cast<int>(g_.subdomains.size()) + 1;
    for (std::size_t b = 0; b < m_.barriers.size(); ++b) {
        const Barrier& bar = m_.barriers[b];
        barrierStrips_.push_back(stripAround(bar.start, bar.end, bar.width));
        g_.subdomains.push_back({Subdomain::Kind::barrier, static_cast<int>(b),
                                 bar.name.empty() ? "barriers[" + std::to_string(b) + "]" : bar.name, 1e-6, 1.0,
                                 std::min(bar.width, g_.mesh.farSize)});
    }
}

void Builder::barrierEdges(int& polygon) {
    for (std::size_t i = 0; i < barrierStrips_.size(); ++i)
        addPolygon(barrierStrips_[i], FeatureKind::barrier, static_cast<int>(i),
                   g_.subdomains[barrierDomain0_ - 1 + i].maxh, polygon++);
}

void Builder::segmentEdges() {
    for (std::size_t s = 0; s < m_.segments.size(); ++s) {
        const ConductiveSegment& seg = m_.segments[s];
        edges_.push_back(lineEdge(seg.start, seg.end, {FeatureKind::conductive, static_cast<int>(s), 0},
                                  fractureElementSize(g_.mesh, distance(seg.start, seg.end))));
    }
}

void Builder::barrierAndSegmentRecords() {
    SolverRecords& r = g_.records;
    const double k = m_.reservoir.permeability;
    for (const Barrier& b : m_.barriers) {
        SegmentFeature f;
        f.start = dataPoint(b.start);
        f.end = dataPoint(b.end);
        f.length = distance(b.start, b.end);
        r.barriers.push_back(f);
    }
    for (const ConductiveSegment& s : m_.segments) {
        SegmentFeature f;
        f.start = dataPoint(s.start);
        f.end = dataPoint(s.end);
        f.length = distance(s.start, s.end);
        f.conductivity = s.conductivity;
        f.storativity = s.storativity;
        f.dimensionlessConductivity = s.conductivity / (f.length * k);
        r.segments.push_back(f);
    }
}

}  // namespace welltest::app::parts
