/*
 * Chooses the square windows that mesh pictures show: the whole model, the surroundings of a well,
 * or a close-up of its wellbore. wellWindow reduces the well to segments with wellCore, measures
 * their distance to geometry curves and other wells with nearestOnFeature, and widens the window
 * to the nearest one if it is close enough. wellboreWindow builds on that result to decide whether
 * a close-up is worth having. Well indices must be valid for the model, the geometry and its
 * records alike.
 */
#include "plot/MeshWindows.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/Plane.h"

namespace welltest::app {

namespace {

// Square, so that the picture fills its frame at equal scales.
Window padded(Point lower, Point upper, double fraction) {
    // The longer extent sets the side and the margin is added at both ends: a 100 by 40 m box with
    // fraction 0.15 gives a 130 m square about the same centre.
    const double side = (1.0 + 2.0 * fraction) * std::max(upper.x - lower.x, upper.y - lower.y);
    const Point mid = 0.5 * (lower + upper);
    return {{mid.x - 0.5 * side, mid.y - 0.5 * side}, {mid.x + 0.5 * side, mid.y + 0.5 * side}};
}

Window around(Point centre, double half) { return {{centre.x - half, centre.y - half}, {centre.x + half, centre.y + half}}; }

// Tells whether a curve should be ignored when looking for the well's neighbours. One owner that
// is another feature or another well makes it foreign, even if this well shares it; a curve
// without owners is foreign too.
bool ownedByWell(const GeometryCurve& c, std::size_t well) {
    bool own = false;
    for (const FeatureId& o : c.owners) {
        const bool wellPart = o.kind == FeatureKind::wellbore || o.kind == FeatureKind::skinRing ||
                              o.kind == FeatureKind::wing || o.kind == FeatureKind::pathFracture;
        if (o.kind == FeatureKind::refinement) return true;  // only there for the mesh
        if (!wellPart || o.index != static_cast<int>(well)) return false;
        own = true;
    }
    return own;
}

}  // namespace

std::vector<Point> curvePoints(const GeometryCurve& c) {
    if (!c.arc) return {c.a, c.b};
    double a0 = std::atan2(c.a.y - c.centre.y, c.a.x - c.centre.x);
    double a1 = std::atan2(c.b.y - c.centre.y, c.b.x - c.centre.x);
    // Arcs run anticlockwise from a to b. From 170° to -170° the end becomes 190°, an arc of 20°;
    // equal angles give a full circle.
    if (a1 <= a0) a1 += 2.0 * M_PI;
    std::vector<Point> p;
    // 24 chords whatever the arc's angle, so 25 points with both ends included; a quarter circle
    // gets chords of 3.75°.
    for (int k = 0; k <= 24; ++k) {
        const double a = a0 + (a1 - a0) * k / 24.0;
        p.push_back({c.centre.x + c.radius * std::cos(a), c.centre.y + c.radius * std::sin(a)});
    }
    return p;
}

namespace {

// The well itself, as segments (a point is a segment of length 0).
std::vector<std::pair<Point, Point>> wellCore(const Model& model, const Geometry& g, std::size_t i) {
    const Well& w = model.wells[i];
    if (w.kind == WellKind::vertical) return {{w.location, w.location}};
    if (w.kind == WellKind::fractured) {
        const Point d = w.fracture.halfLength * azimuthDirection(w.fracture.azimuth);
        return {{w.location - d, w.location + d}};
    }
    std::vector<std::pair<Point, Point>> core;
    for (std::size_t k = 1; k < w.path.size(); ++k) core.push_back({w.path[k - 1], w.path[k]});
    for (const SegmentFeature& f : g.records.wells[i].fractures)
        core.push_back({{f.start.x, f.start.y}, {f.end.x, f.end.y}});
    return core;
}

// The point of the feature segment pq nearest to the segment ab of a well,
// and its distance. Crossing segments meet at distance 0; otherwise the
// nearest pair has an end point of one of them in it.
std::pair<Point, double> nearestOnFeature(Point p, Point q, Point a, Point b) {
    const Point r = q - p, s = b - a;
    const double den = cross(r, s);
    // A zero cross product means parallel segments or one of length 0, such as a vertical well;
    // the end point tests below handle those.
    if (den != 0.0) {
        // For pq from (0, 0) to (10, 0) and ab from (4, -1) to (4, 1), den is 20, t = 8 / 20 = 0.4
        // and u = 10 / 20 = 0.5, so they cross at (4, 0).
        const double t = cross(a - p, s) / den, u = cross(a - p, r) / den;
        if (t >= 0 && t <= 1 && u >= 0 && u <= 1) return {p + t * r, 0.0};
    }
    std::pair<Point, double> best{p, distanceToSegment(p, a, b)};
    auto consider = [&](Point onFeature, double d) {
        if (d < best.second) best = {onFeature, d};
    };
    consider(q, distanceToSegment(q, a, b));
    for (Point end : {a, b}) {
        const Point onFeature = p + closestParameter(end, p, q) * r;
        consider(onFeature, distance(onFeature, end));
    }
    return best;
}

}  // namespace

Window modelWindow(const Geometry& g) { return padded(g.lower, g.upper, 0.03); }

// Finds the well's own extent, then the nearest foreign point, and includes that point if the
// result stays below half the model's size.
Window wellWindow(const Model& model, const Geometry& g, std::size_t i) {
    const Well& w = model.wells[i];
    const WellGeometry& wg = g.wells[i];
    // The well's own extent.
    Point lo, hi;
    if (w.kind == WellKind::vertical) {
        const double r = 12.0 * std::max(wg.holeRadius, wg.ringRadius);
        lo = w.location - Point{r, r}, hi = w.location + Point{r, r};
    } else if (w.kind == WellKind::fractured) {
        const double r = 1.3 * w.fracture.halfLength;
        lo = w.location - Point{r, r}, hi = w.location + Point{r, r};
    } else {
        lo = hi = w.path.front();
        for (const auto& [a, b] : wellCore(model, g, i))
            for (Point p : {a, b}) {
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
            }
    }

    // The nearest point of a feature that is not the well's own.
    const auto core = wellCore(model, g, i);
    // Stays infinite when there is nothing else in the model; the size tests below then fail and
    // the unset target has no effect.
    double nearest = std::numeric_limits<double>::infinity();
    Point target;
    auto consider = [&](Point p, Point q) {
        for (const auto& [a, b] : core) {
            const auto [onFeature, d] = nearestOnFeature(p, q, a, b);
            if (d < nearest) nearest = d, target = onFeature;
        }
    };
    for (const GeometryCurve& c : g.curves) {
        if (ownedByWell(c, i)) continue;
        const std::vector<Point> pts = curvePoints(c);
        for (std::size_t k = 1; k < pts.size(); ++k) consider(pts[k - 1], pts[k]);
    }
    for (std::size_t j = 0; j < model.wells.size(); ++j) {
        if (j == i) continue;
        for (const auto& [a, b] : wellCore(model, g, j)) consider(a, b);
    }
    const double modelSize = std::max(g.upper.x - g.lower.x, g.upper.y - g.lower.y);

    if (w.kind == WellKind::multiFractured) {
        const Point wideLo{std::min(lo.x, target.x), std::min(lo.y, target.y)};
        const Point wideHi{std::max(hi.x, target.x), std::max(hi.y, target.y)};
        const Window wide = padded(wideLo, wideHi, 0.15);
        // Both limits are needed: a near feature can still make the padded square too large when
        // the well itself is long. The fallback is the well's own extent.
        return nearest < 0.5 * modelSize && wide.side() < 0.5 * modelSize ? wide : padded(lo, hi, 0.15);
    }
    double half = 0.5 * (hi.x - lo.x);
    // Measured from the well's centre, not from the fracture. With a half-length of 100 m and a
    // fault 50 m beyond the tip, nearest is 50 m but reach is 1.25 × 150 = 187.5 m, against 130 m
    // for the well alone.
    const double reach = 1.25 * distance(w.location, target);
    if (nearest < 0.5 * modelSize && reach < 0.5 * modelSize) half = std::max(half, reach);
    return around(w.location, half);
}

std::optional<Window> wellboreWindow(const Model& model, const Geometry& g, std::size_t i) {
    const Well& w = model.wells[i];
    if (w.kind != WellKind::vertical) return std::nullopt;
    const WellGeometry& wg = g.wells[i];
    const Window close = around(w.location, 12.0 * std::max(wg.holeRadius, wg.ringRadius));
    // A hole or ring radius of 0.1 m gives a close-up 2.4 m wide, made only when the neighbourhood
    // is wider than 24 m.
    if (wellWindow(model, g, i).side() <= 10.0 * close.side()) return std::nullopt;
    return close;
}

}  // namespace welltest::app
