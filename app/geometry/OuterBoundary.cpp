// The outer boundary: a circle (an arc chain cut wherever features reach
// it) or a polygon of straight edges, each with its condition.
#include <algorithm>
#include <cmath>

#include "geometry/GeometryParts.h"
#include "geometry/Plane.h"

namespace welltest::app::parts {

bool Builder::insideBoundary(Point p) const {
    const Boundary& b = m_.boundary;
    if (b.shape == Boundary::Shape::circle) return distance(p, b.centre) < b.radius;
    return boundaryIndex_.inside(p);
}

// The result is negative outside, so a caller comparing it with a required distance turns away
// outside points as well. With a radius of 100, a point 130 from the centre gives −30.
double Builder::boundaryClearance(Point p) const {
    const Boundary& b = m_.boundary;
    if (b.shape == Boundary::Shape::circle) return b.radius - distance(p, b.centre);
    double d = 1e300;
    for (std::size_t i = 0; i < b.points.size(); ++i)
        d = std::min(d, distanceToSegment(p, b.points[i], b.points[(i + 1) % b.points.size()]));
    return insideBoundary(p) ? d : -d;
}

void Builder::addPolygon(const std::vector<Point>& pts, FeatureKind kind, int index, double maxh, int polygon) {
    for (std::size_t i = 0; i < pts.size(); ++i) {
        Edge e;
        e.a = pts[i];
        e.b = pts[(i + 1) % pts.size()];
        // Each side of the boundary is an owner of its own, numbered like its condition; the sides
        // of any other polygon share one index.
        e.owner = {kind, kind == FeatureKind::boundary ? static_cast<int>(i) : index, 0};
        e.maxh = maxh;
        e.polygon = polygon;
        e.position = static_cast<int>(i);
        e.polygonSize = static_cast<int>(pts.size());
        edges_.push_back(e);
    }
}

void Builder::boundaryEdges(int& polygon) {
    const Boundary& b = m_.boundary;
    if (b.shape == Boundary::Shape::polygon) addPolygon(b.points, FeatureKind::boundary, 0, 0.0, polygon++);
}

void Builder::outerCircle() {
    const Boundary& b = m_.boundary;
    // Has to be added before any other circle, as cutOuterCircle takes the front one. Index −1
    // stands for no numbered side.
    if (b.shape == Boundary::Shape::circle)
        circles_.push_back({b.centre, b.radius, {FeatureKind::boundary, -1, 0}, 0.0, {}});
}

void Builder::cutOuterCircle() {
    const Boundary& b = m_.boundary;
    if (b.shape != Boundary::Shape::circle) return;
    Circle& c = circles_.front();  // the outer circle is always the first
    for (Edge& e : edges_) {
        // Solve |a + t (b − a) − centre| = R.
        const Point d = e.b - e.a, f = e.a - b.centre;
        // With centre (0, 0), R = 5 and an edge from (0, 0) to (10, 0): A = 100, B = 0, C = −25,
        // so t = ±0.5, and only 0.5 lies on the edge, cutting it at (5, 0).
        const double A = dot(d, d), B = 2.0 * dot(f, d), C = dot(f, f) - b.radius * b.radius;
        const double disc = B * B - 4.0 * A * C;
        if (disc < 0.0) continue;
        for (double sign : {-1.0, 1.0}) {
            const double t = (-B + sign * std::sqrt(disc)) / (2.0 * A);
            // The tolerance keeps an edge that ends on the circle from losing its cut to rounding;
            // the clamp then puts the cut back on the edge.
            if (t < -1e-12 || t > 1.0 + 1e-12) continue;
            const double tc = std::clamp(t, 0.0, 1.0);
            e.cuts.push_back(tc);
            const Point p = e.a + tc * d - b.centre;
            double angle = std::atan2(p.y, p.x);
            // atan2 gives −π to π, while addArcs sorts angles counted from 0: −π/2 becomes 3π/2.
            if (angle < 0.0) angle += 2.0 * M_PI;
            c.cuts.push_back(angle);
        }
    }
}

void Builder::boundaryRecord() {
    SolverRecords& r = g_.records;
    const Boundary& b = m_.boundary;
    auto code = [](BoundaryCondition c) { return c == BoundaryCondition::constantPressure ? 0 : 1; };
    if (b.shape == Boundary::Shape::circle) {
        r.boundary.shape = 0;
        r.boundary.centre = dataPoint(b.centre);
        r.boundary.radius = b.radius;
        r.boundary.condition = code(b.conditions.front());
    } else {
        r.boundary.shape = 1;
        for (std::size_t i = 0; i < b.points.size(); ++i) {
            EdgeRecord e;
            e.start = dataPoint(b.points[i]);
            e.end = dataPoint(b.points[(i + 1) % b.points.size()]);
            // Condition i belongs to the side from point i to point i + 1, so there must be one
            // for every point.
            e.condition = code(b.conditions[i]);
            r.boundary.edges.push_back(e);
        }
    }
}

}  // namespace welltest::app::parts
