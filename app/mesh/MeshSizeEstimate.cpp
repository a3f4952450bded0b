#include "mesh/MeshSizeEstimate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include <welltest/options.h>

#include "model/Capacities.h"
#include "model/ModelFile.h"

namespace welltest::app {

namespace {

// Calibration of N ≈ c ∫ dA / h², fitted on the eight examples and 21 variants
// of them (far sizes 5 to 100 m, gradings 0.05 to 1, fine wellbores,
// fractures and barriers, a 400-sided boundary, 25 wells): Netgen's count
// lies between 0.83 and 1.43 times the estimate. Netgen's elements grow
// away from a small one far less than its grading says (the advancing
// front and the smoothing even them out): the slope of h is nearly
// 0.16 + 0.1 · grading, whatever the grading.
constexpr double kNodesPerUnitIntegral = 1.08;
constexpr double kBaseSlope = 0.16;
constexpr double kGradingSlope = 0.1;
constexpr double kElementsPerNode = 2.0;
// Cells are accepted once h varies by less than this ratio over them.
constexpr double kAcceptedVariation = 1.5;
// Cells that cut the boundary are divided down to this share of the extent.
constexpr double kBoundaryCellShare = 1.0 / 512.0;
// Straight pieces an arc is taken as, for distances.
constexpr int kChordsPerArc = 8;

struct P {
    double x, y;
};
P operator-(P a, P b) { return {a.x - b.x, a.y - b.y}; }
double cross(P a, P b) { return a.x * b.y - a.y * b.x; }
double dot(P a, P b) { return a.x * b.x + a.y * b.y; }
double length(P a) { return std::hypot(a.x, a.y); }
P point(Point p) { return {p.x, p.y}; }

double distanceToSegment(P p, P a, P b) {
    const P d = b - a;
    const double l2 = dot(d, d);
    const double t = l2 > 0.0 ? std::clamp(dot(p - a, d) / l2, 0.0, 1.0) : 0.0;
    return length(p - P{a.x + t * d.x, a.y + t * d.y});
}

// Whether segment pq crosses segment ab, counting a crossing at an end of
// ab on one side only, so that parities add up along a path.
bool crosses(P p, P q, P a, P b) {
    const double sa = cross(q - p, a - p), sb = cross(q - p, b - p);
    if ((sa > 0.0) == (sb > 0.0)) return false;
    const double sp = cross(b - a, p - a), sq = cross(b - a, q - a);
    return (sp > 0.0) != (sq > 0.0);
}

struct Source {
    P a, b;
    double h;
};

// A sub-domain whose own size limit caps h inside it (a damaged ring, a
// barrier strip), or a wellbore, which is not meshed at all: an annulus
// (a = b the centre, r0 < r1) or a strip of half width r1 around ab.
struct Region {
    P a, b;
    double r0 = 0.0, r1 = 0.0;
    bool annulus = false;
    double maxh = 0.0;  // 0: a hole
    // Distance from p to the region, negative inside.
    double signedDistance(P p) const {
        if (annulus) {
            const double rho = length(p - a);
            return std::max(r0 - rho, rho - r1);
        }
        return distanceToSegment(p, a, b) - r1;
    }
};

double arcAngle(const GeometryCurve& c) {
    const double chord = length(point(c.b) - point(c.a));
    return 2.0 * std::asin(std::min(1.0, chord / (2.0 * c.radius)));
}

// The curve as straight pieces, each carrying the curve's element size.
void addSources(const GeometryCurve& c, double h, std::vector<Source>& out) {
    if (!c.arc) {
        out.push_back({point(c.a), point(c.b), h});
        return;
    }
    const double a0 = std::atan2(c.a.y - c.centre.y, c.a.x - c.centre.x);
    const double sweep = arcAngle(c);
    // The curve runs counter-clockwise from a to b (the builder's arcs do).
    P prev = point(c.a);
    for (int k = 1; k <= kChordsPerArc; ++k) {
        const double angle = a0 + sweep * k / kChordsPerArc;
        const P next = k == kChordsPerArc ? point(c.b)
                                          : P{c.centre.x + c.radius * std::cos(angle), c.centre.y + c.radius * std::sin(angle)};
        out.push_back({prev, next, h});
        prev = next;
    }
}

class Integrator {
public:
    Integrator(std::vector<Source> sources, std::vector<Region> regions, const Model& model, double farSize,
               double slope, double cap)
        : sources_(std::move(sources)), regions_(std::move(regions)), model_(model), far_(farSize), slope_(slope),
          cap_(cap) {
        const Boundary& b = model.boundary;
        if (b.shape == Boundary::Shape::polygon)
            for (std::size_t i = 0; i < b.points.size(); ++i)
                edges_.push_back({point(b.points[i]), point(b.points[(i + 1) % b.points.size()])});
    }

    // ∫ dA / h² over the boundary's inside; stops past the cap.
    double integrate() {
        const Boundary& b = model_.boundary;
        P lo, hi;
        if (b.shape == Boundary::Shape::circle) {
            lo = {b.centre.x - b.radius, b.centre.y - b.radius};
            hi = {b.centre.x + b.radius, b.centre.y + b.radius};
        } else {
            lo = hi = point(b.points.front());
            for (const Point& p : b.points) {
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
            }
        }
        const double half = 0.5 * std::max(hi.x - lo.x, hi.y - lo.y) * (1.0 + 1e-9);
        const P centre{0.5 * (lo.x + hi.x), 0.5 * (lo.y + hi.y)};
        minBoundaryCell_ = 2.0 * half * kBoundaryCellShare;
        minCell_ = 2.0 * half * 1e-12;
        std::vector<int> all(sources_.size());
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
        std::vector<int> edges(edges_.size());
        for (std::size_t i = 0; i < edges.size(); ++i) edges[i] = static_cast<int>(i);
        std::vector<int> regions(regions_.size());
        for (std::size_t i = 0; i < regions.size(); ++i) regions[i] = static_cast<int>(i);
        cell(centre, half, all, edges, regions, insideAt(centre));
        return total_;
    }
    bool capped() const { return total_ > cap_; }

private:
    struct Edge {
        P a, b;
    };

    bool insideAt(P p) const {
        const Boundary& b = model_.boundary;
        if (b.shape == Boundary::Shape::circle) return length(p - point(b.centre)) < b.radius;
        bool inside = false;
        for (const Edge& e : edges_)
            if ((e.a.y > p.y) != (e.b.y > p.y) && p.x < (e.b.x - e.a.x) * (p.y - e.a.y) / (e.b.y - e.a.y) + e.a.x)
                inside = !inside;
        return inside;
    }

    // half: half the cell's width; near: sources that may set h in it;
    // edges, regions: boundary edges and regions that may cut it; inside:
    // whether its centre is inside the boundary.
    void cell(P c, double half, const std::vector<int>& near, const std::vector<int>& edges,
              const std::vector<int>& regions, bool inside) {
        if (total_ > cap_) return;
        const double reach = half * std::sqrt(2.0);
        // Does the boundary cut the cell?
        std::vector<int> cut;
        const Boundary& b = model_.boundary;
        bool straddles = false;
        if (b.shape == Boundary::Shape::circle) {
            const double d = b.radius - length(c - point(b.centre));
            if (d <= -reach) return;  // wholly outside
            straddles = d < reach;
        } else {
            for (int e : edges)
                if (distanceToSegment(c, edges_[e].a, edges_[e].b) <= reach) cut.push_back(e);
            if (cut.empty() && !inside) return;
            straddles = !cut.empty();
        }
        // Bounds of h over the cell, and the sources that can set it.
        double upper = far_;
        for (int s : near) {
            const double d = distanceToSegment(c, sources_[s].a, sources_[s].b);
            upper = std::min(upper, sources_[s].h + slope_ * (d + reach));
        }
        // Sub-domain limits, and wellbores, which are not meshed.
        std::vector<int> touching;
        bool meshed = inside;
        double lower = far_, atCentre = far_;
        for (int k : regions) {
            const Region& region = regions_[k];
            const double d = region.signedDistance(c);
            if (d >= reach) continue;
            touching.push_back(k);
            if (region.maxh == 0.0) {
                if (d <= -reach) return;  // wholly inside a wellbore
                straddles = true;
                if (d < 0.0) meshed = false;
                continue;
            }
            lower = std::min(lower, region.maxh);
            if (d <= -reach) upper = std::min(upper, region.maxh);
            if (d < 0.0) atCentre = std::min(atCentre, region.maxh);
        }
        std::vector<int> kept;
        for (int s : near) {
            const double d = distanceToSegment(c, sources_[s].a, sources_[s].b);
            const double low = sources_[s].h + slope_ * std::max(0.0, d - reach);
            if (low >= upper) continue;
            kept.push_back(s);
            lower = std::min(lower, low);
            atCentre = std::min(atCentre, sources_[s].h + slope_ * d);
        }
        const double width = 2.0 * half;
        const bool even = upper <= kAcceptedVariation * lower;
        // A cell smaller than half an element cannot change the count: it
        // ends the division wherever h jumps (at a sub-domain's edge).
        if ((even && (!straddles || width <= minBoundaryCell_)) || width <= 0.5 * lower || width <= minCell_) {
            if (meshed && atCentre > 0.0) total_ += width * width / (atCentre * atCentre);
            return;
        }
        const double q = 0.5 * half;
        for (const P offset : {P{-q, -q}, P{q, -q}, P{-q, q}, P{q, q}}) {
            const P child{c.x + offset.x, c.y + offset.y};
            bool childInside = inside;
            if (b.shape == Boundary::Shape::circle) {
                childInside = length(child - point(b.centre)) < b.radius;
            } else {
                for (int e : cut)
                    if (crosses(c, child, edges_[e].a, edges_[e].b)) childInside = !childInside;
            }
            cell(child, q, kept, cut, touching, childInside);
        }
    }

    std::vector<Source> sources_;
    std::vector<Region> regions_;
    std::vector<Edge> edges_;
    const Model& model_;
    double far_, slope_, cap_;
    double minBoundaryCell_ = 0.0, minCell_ = 0.0;
    double total_ = 0.0;
};

}  // namespace

double curveElementSize(const Geometry& g, std::size_t index) {
    const GeometryCurve& c = g.curves[index];
    double h = g.mesh.farSize;
    if (c.maxh > 0.0) h = std::min(h, c.maxh);
    const double len = c.arc ? c.radius * arcAngle(c) : length(point(c.b) - point(c.a));
    h = std::min(h, len / kNetgenSegmentsPerEdge);
    if (c.arc) h = std::min(h, c.radius / kNetgenCurvatureSafety);
    for (int d : {c.leftDomain, c.rightDomain})
        if (d > 0 && d <= static_cast<int>(g.subdomains.size()) && g.subdomains[d - 1].maxh > 0.0)
            h = std::min(h, g.subdomains[d - 1].maxh);
    return h;
}

MeshSizeEstimate estimateMeshSize(const Geometry& geometry, const Model& model, double cap) {
    std::vector<Source> sources;
    for (std::size_t i = 0; i < geometry.curves.size(); ++i)
        addSources(geometry.curves[i], curveElementSize(geometry, i), sources);
    const double slope = kBaseSlope + kGradingSlope * geometry.mesh.grading;
    std::vector<Region> regions;
    for (std::size_t i = 0; i < geometry.wells.size() && i < model.wells.size(); ++i) {
        const WellGeometry& wg = geometry.wells[i];
        if (wg.holeRadius <= 0.0) continue;
        const P centre = point(model.wells[i].location);
        Region hole{centre, centre, 0.0, wg.holeRadius, true, 0.0};
        regions.push_back(hole);
        if (wg.ringDomain > 0 && geometry.subdomains[wg.ringDomain - 1].maxh > 0.0)
            regions.push_back({centre, centre, wg.holeRadius, wg.ringRadius, true, geometry.subdomains[wg.ringDomain - 1].maxh});
    }
    for (const Subdomain& d : geometry.subdomains) {
        if (d.kind != Subdomain::Kind::barrier || d.index >= static_cast<int>(model.barriers.size())) continue;
        const Barrier& bar = model.barriers[d.index];
        regions.push_back({point(bar.start), point(bar.end), 0.0, 0.5 * bar.width, false,
                           d.maxh > 0.0 ? std::min(d.maxh, geometry.mesh.farSize) : geometry.mesh.farSize});
    }
    Integrator integrator(std::move(sources), std::move(regions), model, geometry.mesh.farSize, slope,
                          cap / kNodesPerUnitIntegral);
    MeshSizeEstimate e;
    e.nodes = kNodesPerUnitIntegral * integrator.integrate();
    e.elements = kElementsPerNode * e.nodes;
    e.capped = integrator.capped();
    return e;
}

MeshSizeEstimate checkMeshSizeEstimate(const Geometry& geometry, const Model& model) {
    const double most = kMeshEstimateUncertainty * kLargeMeshNodes;
    const double mostElements = kMeshEstimateUncertainty * kLargeMeshElements;
    // Counting goes on a little past the refusal so that the message can
    // say by how much.
    const MeshSizeEstimate e = estimateMeshSize(geometry, model, 10.0 * most);
    if (e.nodes <= most && e.elements <= mostElements) return e;
    char count[64];
    std::snprintf(count, sizeof count, e.capped ? "more than %.3g" : "about %.2g", e.nodes);
    throw ModelError("mesh", std::string("the mesh would have ") + count + " nodes, far more than the library's " +
                                 std::to_string(kLargeMeshNodes) +
                                 " (estimated from the geometry before meshing); make it coarser: a larger mesh.farSize, "
                                 "mesh.wellSize or mesh.fractureSize, a larger mesh.grading, wider barriers or fewer features");
}

}  // namespace welltest::app
