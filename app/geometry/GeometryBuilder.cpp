/*
 * Turns a model into sub-domains, curves, Netgen text and solver records by running the steps of
 * one Builder in a fixed order. The steps hand data on through members: g_ grows into the result,
 * edges_ collects straight edges and pointSizes_ local size requests. Sub-domains are numbered and
 * indexed first, since domainAt answers from those indexes. Edges are then gathered, cut where
 * they meet and joined through one PointRegistry, which the later steps share. A ModelError thrown
 * on the way ends the build without a result.
 */
#include "geometry/GeometryBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "geometry/GeometryParts.h"
#include "geometry/Plane.h"
#include "model/ModelFile.h"

namespace welltest::app {

// Both wings of a fractured well give the same path; sub appears only for path fractures, so index
// 0 with sub 2 gives "wells[0].fractures[2]".
std::string featurePath(const FeatureId& id) {
    switch (id.kind) {
        case FeatureKind::boundary: return "boundary";
        case FeatureKind::zone: return "zones[" + std::to_string(id.index) + "]";
        case FeatureKind::barrier:
        case FeatureKind::faultLine: return "barriers[" + std::to_string(id.index) + "]";
        case FeatureKind::conductive: return "conductiveSegments[" + std::to_string(id.index) + "]";
        case FeatureKind::wing: return "wells[" + std::to_string(id.index) + "].fracture";
        case FeatureKind::pathFracture:
            return "wells[" + std::to_string(id.index) + "].fractures[" + std::to_string(id.sub) + "]";
        case FeatureKind::wellbore:
        case FeatureKind::skinRing:
        case FeatureKind::refinement: return "wells[" + std::to_string(id.index) + "]";
    }
    // Every enumerator returns above, so only a value outside the enumeration gets here.
    return "?";
}

namespace parts {

std::string fmt(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

bool isLineFeature(FeatureKind k) {
    return k == FeatureKind::conductive || k == FeatureKind::wing || k == FeatureKind::pathFracture;
}

// A positive mesh.fractureSize wins over the length rule. Otherwise length 100 in 20 divisions
// gives 5, capped at farSize. farSize must be resolved by then: left at 0 it would make the result
// 0, and the doubling distance in fractureSizeField would never grow.
double fractureElementSize(const MeshControls& mesh, double length, double divisions) {
    return mesh.fractureSize > 0.0 ? mesh.fractureSize : std::min(length / divisions, mesh.farSize);
}

Edge lineEdge(Point a, Point b, FeatureId owner, double maxh) {
    Edge e;
    e.a = a;
    e.b = b;
    e.owner = owner;
    e.maxh = maxh;
    return e;
}

DataPoint dataPoint(Point p) {
    DataPoint d;
    d.x = p.x;
    d.y = p.y;
    return d;
}

void Builder::boundingBox() {
    const Boundary& b = m_.boundary;
    if (b.shape == Boundary::Shape::circle) {
        g_.lower = {b.centre.x - b.radius, b.centre.y - b.radius};
        g_.upper = {b.centre.x + b.radius, b.centre.y + b.radius};
    } else {
        g_.lower = g_.upper = b.points.front();
        for (const Point& p : b.points) {
            g_.lower = {std::min(g_.lower.x, p.x), std::min(g_.lower.y, p.y)};
            g_.upper = {std::max(g_.upper.x, p.x), std::max(g_.upper.y, p.y)};
        }
    }
    // The diagonal sets the scale for tolerances: a 3000 by 4000 box gives extent_ 5000 and snap_
    // 5e-4. The floor of 1e-9 keeps snap_ positive for tiny models.
    extent_ = distance(g_.lower, g_.upper);
    snap_ = std::max(1e-9, 1e-7 * extent_);
    if (b.shape == Boundary::Shape::polygon) boundaryIndex_ = PolygonIndex(b.points);
}

void Builder::resolveMesh() {
    g_.mesh = m_.mesh;
    // Zero means not given; an extent_ of 5000 then yields 250. Needs boundingBox to have run.
    if (g_.mesh.farSize == 0.0) g_.mesh.farSize = extent_ / 20.0;
}

void Builder::indexDomains() {
    for (const Zone& z : m_.zones) {
        zoneIndex_.emplace_back(z.polygon);
        // The absolute value makes areas comparable whichever way a polygon is wound.
        zoneArea_.push_back(std::fabs(polygonArea(z.polygon)));
    }
    std::vector<Point> lower, upper;
    for (const auto& strip : barrierStrips_) {
        Point lo = strip.front(), hi = strip.front();
        for (const Point& p : strip) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
        lower.push_back(lo);
        upper.push_back(hi);
    }
    // Boxes go in strip order, so an id from the grid is also the index into barrierStrips_.
    stripGrid_ = BoxGrid(lower, upper, 0.0);
}

// The sub-domain a point lies in: 0 outside the model (or inside a
// wellbore), then damaged rings, barriers (the first one listed where they
// overlap), the innermost zone, and the reservoir.
int Builder::domainAt(Point p) const {
    if (!insideBoundary(p)) return 0;
    for (std::size_t i = 0; i < m_.wells.size(); ++i) {
        const WellGeometry& wg = g_.wells[i];
        // Without a meshed hole there is nothing to exclude, and the point belongs to whatever
        // surrounds the well.
        if (wg.holeRadius == 0.0) continue;
        const double d = distance(p, m_.wells[i].location);
        if (d < wg.holeRadius) return 0;
        if (wg.ringDomain && d < wg.ringRadius) return wg.ringDomain;
    }
    for (int b : stripGrid_.query(p, p))
        if (insidePolygon(p, barrierStrips_[b])) return barrierDomain0_ + b;
    int best = 1;
    double bestArea = 1e300;
    for (std::size_t z = 0; z < m_.zones.size(); ++z) {
        if (!zoneIndex_[z].inside(p)) continue;
        // The smallest area counts as innermost: in a zone of area 900 holding one of area 100, a
        // point in both gets the smaller. On equal areas the strict comparison keeps the zone
        // listed first.
        if (zoneArea_[z] < bestArea) {
            bestArea = zoneArea_[z];
            best = zoneDomain0_ + static_cast<int>(z);
        }
    }
    return best;
}

// A sub-domain exists in the mesh only if some curve has it on one side, so one that no curve
// names was covered or left outside. Slot 0 takes the outside and is never tested; the lowest
// missing number is the one reported.
void Builder::checkDomains() const {
    std::vector<bool> present(g_.subdomains.size() + 1, false);
    for (const GeometryCurve& c : g_.curves) {
        present[c.leftDomain] = true;
        present[c.rightDomain] = true;
    }
    for (std::size_t d = 1; d <= g_.subdomains.size(); ++d) {
        if (present[d]) continue;
        const Subdomain& s = g_.subdomains[d - 1];
        switch (s.kind) {
            case Subdomain::Kind::reservoir:
                throw ModelError("zones", "the zones and barriers cover the whole reservoir; give the reservoir their properties instead");
            case Subdomain::Kind::zone:
                throw ModelError("zones[" + std::to_string(s.index) + "]", "lies outside the boundary or under barriers");
            case Subdomain::Kind::barrier:
                throw ModelError("barriers[" + std::to_string(s.index) + "]", "lies outside the boundary");
            case Subdomain::Kind::skinRing:
                throw ModelError("wells[" + std::to_string(s.index) + "].skin", "the damaged ring could not be built");
        }
    }
}

void Builder::fillRecords() {
    wellRecords();
    zoneRecords();
    barrierAndSegmentRecords();
    boundaryRecord();
}

Geometry Builder::build() {
    boundingBox();
    resolveMesh();
    planWells();

    // Sub-domains: the reservoir, the zones, the damaged rings, the barriers.
    g_.subdomains.push_back({Subdomain::Kind::reservoir, 0, "reservoir", 1.0, 1.0, g_.mesh.farSize, {}});
    g_.subdomains.back().rock = fissuredRock(m_.reservoir.doublePorosity);
    zoneSubdomains();
    ringSubdomains();
    barrierSubdomains();
    indexDomains();
    surroundingDomains();

    // Straight edges, in this order: the boundary polygon, zones, barrier
    // strips, conductive segments, fractures.
    int polygon = 0;
    // checkPolygonsSimple compares edges that carry the same polygon number, so each polygon needs
    // its own or separate outlines would be tested against each other.
    boundaryEdges(polygon);
    zoneEdges(polygon);
    barrierEdges(polygon);
    segmentEdges();
    fractureEdges();
    checkPolygonsSimple();
    checkWells();

    // Circles: the outer one first (cutOuterCircle relies on it), then wells.
    outerCircle();
    wellCircles();
    planRefinement();
    interferenceBands();
    fractureSizeField();
    // Resets the cuts of every edge to its two ends, so all edges must exist by now and other cuts
    // may only be added afterwards.
    cutEdges();
    cutOuterCircle();
    PointRegistry registry(snap_);
    std::vector<Piece> pcs = pieces(registry);
    checkZoneOverlaps(pcs, registry);
    keepCurves(pcs, registry);
    // add returns the existing id when a point lies within snap_, so the limit lands on the node
    // the pieces already use.
    for (const auto& [p, h] : pointSizes_) registry.limit(registry.add(p), h);
    addArcs(registry);
    checkDomains();
    writeNetgen(registry);
    fillRecords();
    // Moving empties g_, so a Builder serves for one build only.
    return std::move(g_);
}

}  // namespace parts

Geometry buildGeometry(const Model& model) { return parts::Builder(model).build(); }

}  // namespace welltest::app
