// Small plane-geometry helpers for building model geometries.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "model/Model.h"

namespace welltest::app {

inline Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
inline Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline Point operator*(double s, Point a) { return {s * a.x, s * a.y}; }
inline double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
inline double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
inline double norm(Point a) { return std::hypot(a.x, a.y); }
inline double distance(Point a, Point b) { return norm(a - b); }
inline Point unit(Point a) { return (1.0 / norm(a)) * a; }
inline Point leftNormal(Point a) { return {-a.y, a.x}; }

// Direction of an azimuth in degrees clockwise from +y (north), x pointing east.
inline Point azimuthDirection(double degrees) {
    const double a = degrees * M_PI / 180.0;
    return {std::sin(a), std::cos(a)};
}

// Parameter t in [0, 1] of the point of segment ab closest to p.
inline double closestParameter(Point p, Point a, Point b) {
    const Point d = b - a;
    const double l2 = dot(d, d);
    if (l2 == 0.0) return 0.0;
    return std::clamp(dot(p - a, d) / l2, 0.0, 1.0);
}

inline double distanceToSegment(Point p, Point a, Point b) {
    return distance(p, a + closestParameter(p, a, b) * (b - a));
}

// Parameters (s on ab, t on cd) of a crossing of the two segments' interiors
// or ends; none when they do not meet or are parallel.
inline std::optional<std::pair<double, double>> segmentIntersection(Point a, Point b, Point c, Point d) {
    const Point r = b - a, s = d - c;
    const double denom = cross(r, s);
    if (std::fabs(denom) <= 1e-14 * norm(r) * norm(s)) return std::nullopt;
    const double t = cross(c - a, s) / denom;
    const double u = cross(c - a, r) / denom;
    if (t < 0.0 || t > 1.0 || u < 0.0 || u > 1.0) return std::nullopt;
    return std::make_pair(t, u);
}

// Even-odd rule; points on an edge may go either way (callers sample away
// from edges).
inline bool insidePolygon(Point p, const std::vector<Point>& polygon) {
    bool inside = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point a = polygon[i], b = polygon[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

inline double polygonArea(const std::vector<Point>& polygon) {
    double a = 0.0;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) a += cross(polygon[j], polygon[i]);
    return 0.5 * a;
}

// The rectangle of the given width around segment ab, counter-clockwise.
inline std::vector<Point> stripAround(Point a, Point b, double width) {
    const Point n = (0.5 * width) * leftNormal(unit(b - a));
    return {a - n, b - n, b + n, a + n};
}

}  // namespace welltest::app
