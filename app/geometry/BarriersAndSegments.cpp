// Barriers (faults) and conductive segments, internal lines of the mesh.
// A barrier of the line form is an internal line too, cut at the stations
// below so that its elements are small where the pressure changes; its
// nodes are split after meshing (mesh/FaultSplit.h). A barrier of the strip
// form is a thin strip of its own sub-domain whose permeability the library
// sets to 10⁻⁶ of the reservoir's.
//
// A strip's ends are joined to what they meet: an end on the outer boundary
// is carried past it, so that the boundary cuts the strip cleanly instead
// of grazing its end; two barriers sharing an end are mitred along the
// bisector of their angle; an end on another barrier is cut along that
// barrier's centre line. Along a strip the elements are small only where
// the pressure changes: at the point nearest each well (about a tenth of
// the distance to it, as the refinement circles) and at free tips. In
// between Netgen grades them up to the far size; the elements inside the
// strip are then long and thin, which is harmless there, since the strip
// only has to stop flow.
#include <algorithm>
#include <cmath>
#include <optional>

#include "geometry/GeometryParts.h"
#include "geometry/Plane.h"

namespace welltest::app::parts {

namespace {

// Where a strip's end is cut: the line through `point` along `along`.
struct EndCut {
    Point point;
    Point along;
};

// The point of line p + t·d on the line q + s·e.
std::optional<Point> lineMeet(Point p, Point d, Point q, Point e) {
    const double den = cross(d, e);
    if (std::fabs(den) < 1e-12) return std::nullopt;
    return p + (cross(q - p, e) / den) * d;
}

const double kSmallestJoinAngle = std::sin(10.0 * M_PI / 180.0);

}  // namespace

// The cut at one end of barrier b (atEnd: its end point, else its start).
// Square unless the end meets the boundary or another barrier.
std::optional<Point> Builder::barrierEndCut(std::size_t b, bool atEnd, Point& cutPoint, Point& cutAlong,
                                            const BoxGrid& near) const {
    const Barrier& bar = m_.barriers[b];
    const Point e = atEnd ? bar.end : bar.start;
    const Point u = unit(atEnd ? bar.end - bar.start : bar.start - bar.end);  // outward at this end
    const double hw = 0.5 * bar.width;
    cutPoint = e;
    cutAlong = leftNormal(u);

    // On (or within a width of) the outer boundary: carried past it.
    const double clearance = boundaryClearance(e);
    if (clearance <= bar.width && clearance >= -bar.width) {
        Point tangent{};
        if (m_.boundary.shape == Boundary::Shape::circle) {
            tangent = leftNormal(unit(e - m_.boundary.centre));
        } else {
            double best = 1e300;
            const auto& pts = m_.boundary.points;
            for (std::size_t i = 0; i < pts.size(); ++i) {
                const Point p = pts[i], q = pts[(i + 1) % pts.size()];
                const double d = distanceToSegment(e, p, q);
                if (d < best) {
                    best = d;
                    tangent = unit(q - p);
                }
            }
        }
        const double sinA = std::fabs(cross(u, tangent)), cosA = std::fabs(dot(u, tangent));
        if (sinA >= kSmallestJoinAngle) {
            const double reach = (std::max(clearance, 0.0) + hw * cosA) / sinA + bar.width;
            const Point out = e + reach * u;
            const Point n = hw * leftNormal(u);
            if (!insideBoundary(out + n) && !insideBoundary(out - n)) {
                cutPoint = out;
                return out;
            }
        }
    }

    // Another barrier: a shared end is mitred, an end on its side is cut
    // along its centre line.
    const double tol = std::max(snap_, 1e-6 * bar.width);
    for (int c : near.query({e.x - bar.width, e.y - bar.width}, {e.x + bar.width, e.y + bar.width})) {
        if (c == static_cast<int>(b)) continue;
        const Barrier& other = m_.barriers[c];
        const Point v = unit(other.end - other.start);
        if (std::fabs(cross(u, v)) < kSmallestJoinAngle) continue;
        for (const Point shared : {other.start, other.end}) {
            if (distance(shared, e) > tol) continue;
            // Directions from the apex into each barrier; the mitre bisects them.
            const Point into = -1.0 * u;
            const Point intoOther = shared.x == other.start.x && shared.y == other.start.y ? v : -1.0 * v;
            cutPoint = e;
            cutAlong = unit(into + intoOther);
            return std::nullopt;
        }
        const double t = closestParameter(e, other.start, other.end);
        if (t > 0.0 && t < 1.0 && distanceToSegment(e, other.start, other.end) <= 0.5 * other.width + tol) {
            cutPoint = other.start;
            cutAlong = v;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

void Builder::barrierSubdomains() {
    barrierDomain0_ = static_cast<int>(g_.subdomains.size()) + 1;
    std::vector<Point> lower, upper;
    for (const Barrier& bar : m_.barriers) {
        lower.push_back({std::min(bar.start.x, bar.end.x), std::min(bar.start.y, bar.end.y)});
        upper.push_back({std::max(bar.start.x, bar.end.x), std::max(bar.start.y, bar.end.y)});
    }
    const BoxGrid near(lower, upper, 0.0);
    for (std::size_t b = 0; b < m_.barriers.size(); ++b) {
        const Barrier& bar = m_.barriers[b];
        if (bar.form == FaultForm::line) continue;
        const Point u = unit(bar.end - bar.start);
        const Point n = (0.5 * bar.width) * leftNormal(u);
        Point startPoint, startAlong, endPoint, endAlong;
        const auto startOut = barrierEndCut(b, false, startPoint, startAlong, near);
        const auto endOut = barrierEndCut(b, true, endPoint, endAlong, near);
        // The corners: each side line of the strip meets each end's cut line.
        auto corner = [&](Point side, Point at, Point along) {
            return lineMeet(bar.start + side, u, at, along).value_or(at + side);
        };
        const Point s0 = corner(-1.0 * n, startPoint, startAlong), s1 = corner(n, startPoint, startAlong);
        const Point e0 = corner(-1.0 * n, endPoint, endAlong), e1 = corner(n, endPoint, endAlong);

        // Stations along the strip where the elements must be small: the
        // point nearest each well, sized like the refinement circles there.
        const double length = distance(bar.start, bar.end);
        std::vector<std::pair<double, double>> stations;  // parameter along start → end, element size
        for (const Well& w : m_.wells) {
            std::vector<Point> where = w.kind == WellKind::multiFractured ? w.path : std::vector<Point>{w.location};
            for (const Point& p : where) {
                const double t = closestParameter(p, bar.start, bar.end);
                if (t * length < 2.0 * bar.width || (1.0 - t) * length < 2.0 * bar.width) continue;
                const double d = distanceToSegment(p, bar.start, bar.end);
                const double h = std::clamp(2.0 * M_PI * d / g_.mesh.wellSegments, bar.width, g_.mesh.farSize);
                if (h < g_.mesh.farSize) stations.push_back({t, h});
            }
        }
        std::sort(stations.begin(), stations.end());
        std::vector<Point> strip{s0};
        for (const auto& [t, h] : stations) strip.push_back(bar.start + (t * length) * u - n);
        strip.push_back(e0);
        strip.push_back(e1);
        for (auto it = stations.rbegin(); it != stations.rend(); ++it) strip.push_back(bar.start + (it->first * length) * u + n);
        strip.push_back(s1);
        for (const auto& [t, h] : stations) {
            pointSizes_.push_back({bar.start + (t * length) * u - n, h});
            pointSizes_.push_back({bar.start + (t * length) * u + n, h});
        }
        // Free tips: as fine as the strip is wide.
        if (!startOut)
            for (Point c : {s0, s1}) pointSizes_.push_back({c, bar.width});
        if (!endOut)
            for (Point c : {e0, e1}) pointSizes_.push_back({c, bar.width});
        barrierStrips_.push_back(strip);
        stripBarrier_.push_back(static_cast<int>(b));
        g_.subdomains.push_back({Subdomain::Kind::barrier, static_cast<int>(b),
                                 bar.name.empty() ? "barriers[" + std::to_string(b) + "]" : bar.name, 1e-6, 1.0,
                                 g_.mesh.farSize, {}});
    }
}

void Builder::barrierEdges(int& polygon) {
    for (std::size_t i = 0; i < barrierStrips_.size(); ++i)
        addPolygon(barrierStrips_[i], FeatureKind::barrier, stripBarrier_[i], 0.0, polygon++);
    // Fault lines: cut at the point nearest each well, sized there like the
    // refinement circles (2π d / wellSegments at distance d), and a
    // fortieth of the fault at its tips, where the flow turns round them.
    for (std::size_t b = 0; b < m_.barriers.size(); ++b) {
        const Barrier& bar = m_.barriers[b];
        if (bar.form != FaultForm::line) continue;
        const double length = distance(bar.start, bar.end);
        const Point u = unit(bar.end - bar.start);
        std::vector<std::pair<double, double>> stations;  // parameter along start → end, element size
        for (const Well& w : m_.wells) {
            std::vector<Point> where = w.kind == WellKind::multiFractured ? w.path : std::vector<Point>{w.location};
            for (const Point& p : where) {
                const double t = closestParameter(p, bar.start, bar.end);
                if (t <= 0.0 || t >= 1.0) continue;
                const double d = distanceToSegment(p, bar.start, bar.end);
                const double h = std::min(2.0 * M_PI * d / g_.mesh.wellSegments, g_.mesh.farSize);
                if (h < g_.mesh.farSize && std::min(t, 1.0 - t) * length > h) stations.push_back({t, h});
            }
        }
        std::sort(stations.begin(), stations.end());
        std::vector<Point> along{bar.start};
        for (const auto& [t, h] : stations) {
            along.push_back(bar.start + (t * length) * u);
            pointSizes_.push_back({along.back(), h});
        }
        along.push_back(bar.end);
        const double tip = std::min(length / 40.0, g_.mesh.farSize);
        for (Point e : {bar.start, bar.end})
            if (insideBoundary(e)) pointSizes_.push_back({e, tip});
        for (std::size_t k = 1; k < along.size(); ++k)
            edges_.push_back(lineEdge(along[k - 1], along[k], {FeatureKind::faultLine, static_cast<int>(b), 0}, 0.0));
    }
}

void Builder::segmentEdges() {
    for (std::size_t s = 0; s < m_.segments.size(); ++s) {
        const ConductiveSegment& seg = m_.segments[s];
        edges_.push_back(lineEdge(seg.start, seg.end, {FeatureKind::conductive, static_cast<int>(s), 0},
                                  fractureElementSize(g_.mesh, distance(seg.start, seg.end), kSegmentDivisions)));
    }
}

void Builder::barrierAndSegmentRecords() {
    SolverRecords& r = g_.records;
    const double k = m_.reservoir.permeability;
    for (const Barrier& b : m_.barriers) {
        if (b.form == FaultForm::line) continue;  // no sub-domain: split nodes instead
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
