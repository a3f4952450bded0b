#include "geometry/GeometryBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "geometry/Plane.h"
#include "model/ModelFile.h"

namespace welltest::app {

std::string featurePath(const FeatureId& id) {
    switch (id.kind) {
        case FeatureKind::boundary: return "boundary";
        case FeatureKind::zone: return "zones[" + std::to_string(id.index) + "]";
        case FeatureKind::barrier: return "barriers[" + std::to_string(id.index) + "]";
        case FeatureKind::conductive: return "conductiveSegments[" + std::to_string(id.index) + "]";
        case FeatureKind::wing: return "wells[" + std::to_string(id.index) + "].fracture";
        case FeatureKind::pathFracture:
            return "wells[" + std::to_string(id.index) + "].fractures[" + std::to_string(id.sub) + "]";
        case FeatureKind::wellbore:
        case FeatureKind::skinRing:
        case FeatureKind::refinement: return "wells[" + std::to_string(id.index) + "]";
    }
    return "?";
}

namespace {

std::string fmt(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

bool isLineFeature(FeatureKind k) {
    return k == FeatureKind::conductive || k == FeatureKind::wing || k == FeatureKind::pathFracture;
}

// A straight edge of the model before it is cut where other edges meet it.
struct Edge {
    Point a, b;
    FeatureId owner;
    double maxh = 0.0;
    int polygon = -1;    // edges of one closed polygon share a number
    int position = 0;    // position in that polygon
    int polygonSize = 0;
    std::vector<double> cuts;  // parameters on a → b
};

Edge lineEdge(Point a, Point b, FeatureId owner, double maxh) {
    Edge e;
    e.a = a;
    e.b = b;
    e.owner = owner;
    e.maxh = maxh;
    return e;
}

// A circle of the model: a wellbore, a damaged ring or the outer boundary.
struct Circle {
    Point centre;
    double radius = 0.0;
    FeatureId owner;
    double maxh = 0.0;
    std::vector<double> cuts;  // angles in radians, [0, 2π)
};

// Points of the geometry, merged when closer than the snapping distance so
// that pieces meeting at a point share it exactly.
class PointRegistry {
public:
    explicit PointRegistry(double snap) : snap_(snap) {}
    int add(Point p) {
        for (std::size_t i = 0; i < points_.size(); ++i)
            if (distance(points_[i], p) <= snap_) return static_cast<int>(i);
        points_.push_back(p);
        maxh_.push_back(0.0);
        return static_cast<int>(points_.size() - 1);
    }
    Point at(int i) const { return points_[i]; }
    void limit(int i, double h) {
        if (h > 0.0 && (maxh_[i] == 0.0 || h < maxh_[i])) maxh_[i] = h;
    }
    double maxh(int i) const { return maxh_[i]; }
    std::size_t size() const { return points_.size(); }

private:
    double snap_;
    std::vector<Point> points_;
    std::vector<double> maxh_;
};

struct Piece {
    int a = 0, b = 0;  // registry points
    std::vector<FeatureId> owners;
    double maxh = 0.0;
};

class Builder {
public:
    explicit Builder(const Model& model) : m_(model) {}
    Geometry build();

private:
    const Model& m_;
    Geometry g_;
    double extent_ = 0.0;
    double snap_ = 0.0;
    std::vector<Edge> edges_;
    std::vector<Circle> circles_;
    std::vector<std::vector<Point>> barrierStrips_;
    int zoneDomain0_ = 2, ringDomain0_ = 0, barrierDomain0_ = 0;

    void boundingBox();
    void resolveMesh();
    void planWells();
    void planSubdomains();
    int domainAt(Point p) const;
    bool insideBoundary(Point p) const;
    double boundaryClearance(Point p) const;
    void collectEdges();
    void checkPolygonsSimple() const;
    void checkWells() const;
    void planRefinement();
    void cutEdges();
    void cutOuterCircle();
    std::vector<Piece> pieces(PointRegistry& registry);
    void checkZoneOverlaps(const std::vector<Piece>& pieces, const PointRegistry& registry) const;
    void keepCurves(std::vector<Piece>& pieces, PointRegistry& registry);
    void addArcs(PointRegistry& registry);
    void checkDomains() const;
    void writeNetgen(const PointRegistry& registry);
    void fillRecords();

    // Registry points of each curve, in the same order as g_.curves.
    std::vector<std::array<int, 3>> curvePoints_;
};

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
    extent_ = distance(g_.lower, g_.upper);
    snap_ = std::max(1e-9, 1e-7 * extent_);
}

void Builder::resolveMesh() {
    g_.mesh = m_.mesh;
    if (g_.mesh.farSize == 0.0) g_.mesh.farSize = extent_ / 20.0;
}

double fractureElementSize(const MeshControls& mesh, double length) {
    return mesh.fractureSize > 0.0 ? mesh.fractureSize : std::min(length / 40.0, mesh.farSize);
}

void Builder::planWells() {
    g_.wells.resize(m_.wells.size());
    for (std::size_t i = 0; i < m_.wells.size(); ++i) {
        const Well& w = m_.wells[i];
        WellGeometry& wg = g_.wells[i];
        if (w.kind == WellKind::multiFractured) continue;
        wg.holeRadius = w.radius;
        if (w.kind == WellKind::vertical && w.skin < 0.0) {
            // A stimulated well behaves as a larger wellbore.
            wg.holeRadius = w.radius * std::exp(-w.skin);
        } else if (w.kind == WellKind::vertical && w.skin > 0.0) {
            // Damaged ring: S = (k / k_s − 1) · ln(r_s / r_w).
            wg.ringRadius = kSkinRingRadiusRatio * w.radius;
            wg.ringPermeabilityRatio = 1.0 / (1.0 + w.skin / std::log(kSkinRingRadiusRatio));
        }
    }
}

void Builder::planSubdomains() {
    g_.subdomains.push_back({Subdomain::Kind::reservoir, 0, "reservoir", 1.0, 1.0, g_.mesh.farSize});
    for (std::size_t z = 0; z < m_.zones.size(); ++z) {
        const Zone& zone = m_.zones[z];
        g_.subdomains.push_back({Subdomain::Kind::zone, static_cast<int>(z),
                                 zone.name.empty() ? "zones[" + std::to_string(z) + "]" : zone.name,
                                 zone.permeabilityMultiplier, zone.storageMultiplier, g_.mesh.farSize});
    }
    ringDomain0_ = static_cast<int>(g_.subdomains.size()) + 1;
    for (std::size_t i = 0; i < m_.wells.size(); ++i) {
        WellGeometry& wg = g_.wells[i];
        if (wg.ringRadius == 0.0) continue;
        wg.ringDomain = static_cast<int>(g_.subdomains.size()) + 1;
        g_.subdomains.push_back({Subdomain::Kind::skinRing, static_cast<int>(i), "skin ring of " + m_.wells[i].name,
                                 0.0, 0.0, 0.0});
    }
    barrierDomain0_ = static_cast<int>(g_.subdomains.size()) + 1;
    for (std::size_t b = 0; b < m_.barriers.size(); ++b) {
        const Barrier& bar = m_.barriers[b];
        barrierStrips_.push_back(stripAround(bar.start, bar.end, bar.width));
        g_.subdomains.push_back({Subdomain::Kind::barrier, static_cast<int>(b),
                                 bar.name.empty() ? "barriers[" + std::to_string(b) + "]" : bar.name, 1e-6, 1.0,
                                 std::min(bar.width, g_.mesh.farSize)});
    }
    // The ring takes the multipliers of whatever surrounds the well.
    for (std::size_t i = 0; i < m_.wells.size(); ++i) {
        WellGeometry& wg = g_.wells[i];
        if (m_.wells[i].kind == WellKind::multiFractured) continue;
        // Sampled just outside the well (features keep clear of it).
        const double outer = std::max(wg.holeRadius, wg.ringRadius);
        wg.surroundingDomain = domainAt(m_.wells[i].location + Point{1.5 * outer, 0.0});
        if (wg.ringDomain == 0) continue;
        Subdomain& ring = g_.subdomains[wg.ringDomain - 1];
        const Subdomain& around = g_.subdomains[std::max(wg.surroundingDomain, 1) - 1];
        ring.permeabilityMultiplier = around.permeabilityMultiplier * wg.ringPermeabilityRatio;
        ring.storageMultiplier = around.storageMultiplier;
    }
}

bool Builder::insideBoundary(Point p) const {
    const Boundary& b = m_.boundary;
    if (b.shape == Boundary::Shape::circle) return distance(p, b.centre) < b.radius;
    return insidePolygon(p, b.points);
}

double Builder::boundaryClearance(Point p) const {
    const Boundary& b = m_.boundary;
    if (b.shape == Boundary::Shape::circle) return b.radius - distance(p, b.centre);
    double d = 1e300;
    for (std::size_t i = 0; i < b.points.size(); ++i)
        d = std::min(d, distanceToSegment(p, b.points[i], b.points[(i + 1) % b.points.size()]));
    return insidePolygon(p, b.points) ? d : -d;
}

// The sub-domain a point lies in: 0 outside the model (or inside a
// wellbore), then damaged rings, barriers (the first one listed where they
// overlap), the innermost zone, and the reservoir.
int Builder::domainAt(Point p) const {
    if (!insideBoundary(p)) return 0;
    for (std::size_t i = 0; i < m_.wells.size(); ++i) {
        const WellGeometry& wg = g_.wells[i];
        if (wg.holeRadius == 0.0) continue;
        const double d = distance(p, m_.wells[i].location);
        if (d < wg.holeRadius) return 0;
        if (wg.ringDomain && d < wg.ringRadius) return wg.ringDomain;
    }
    for (std::size_t b = 0; b < barrierStrips_.size(); ++b)
        if (insidePolygon(p, barrierStrips_[b])) return barrierDomain0_ + static_cast<int>(b);
    int best = 1;
    double bestArea = 1e300;
    for (std::size_t z = 0; z < m_.zones.size(); ++z) {
        if (!insidePolygon(p, m_.zones[z].polygon)) continue;
        const double area = std::fabs(polygonArea(m_.zones[z].polygon));
        if (area < bestArea) {
            bestArea = area;
            best = zoneDomain0_ + static_cast<int>(z);
        }
    }
    return best;
}

void Builder::collectEdges() {
    int polygon = 0;
    auto addPolygon = [&](const std::vector<Point>& pts, FeatureKind kind, int index, double maxh) {
        for (std::size_t i = 0; i < pts.size(); ++i) {
            Edge e;
            e.a = pts[i];
            e.b = pts[(i + 1) % pts.size()];
            e.owner = {kind, kind == FeatureKind::boundary ? static_cast<int>(i) : index, 0};
            e.maxh = maxh;
            e.polygon = polygon;
            e.position = static_cast<int>(i);
            e.polygonSize = static_cast<int>(pts.size());
            edges_.push_back(e);
        }
        ++polygon;
    };
    const Boundary& b = m_.boundary;
    if (b.shape == Boundary::Shape::polygon) addPolygon(b.points, FeatureKind::boundary, 0, 0.0);
    for (std::size_t z = 0; z < m_.zones.size(); ++z)
        addPolygon(m_.zones[z].polygon, FeatureKind::zone, static_cast<int>(z), 0.0);
    for (std::size_t i = 0; i < barrierStrips_.size(); ++i)
        addPolygon(barrierStrips_[i], FeatureKind::barrier, static_cast<int>(i), g_.subdomains[barrierDomain0_ - 1 + i].maxh);

    for (std::size_t s = 0; s < m_.segments.size(); ++s) {
        const ConductiveSegment& seg = m_.segments[s];
        edges_.push_back(lineEdge(seg.start, seg.end, {FeatureKind::conductive, static_cast<int>(s), 0},
                                  fractureElementSize(g_.mesh, distance(seg.start, seg.end))));
    }
    for (std::size_t i = 0; i < m_.wells.size(); ++i) {
        const Well& w = m_.wells[i];
        WellGeometry& wg = g_.wells[i];
        if (w.kind == WellKind::fractured) {
            const Point d = azimuthDirection(w.fracture.azimuth);
            const double h = fractureElementSize(g_.mesh, w.fracture.halfLength);
            for (int k = 0; k < 2; ++k) {
                const Point dir = (k == 0 ? 1.0 : -1.0) * d;
                edges_.push_back(lineEdge(w.location + wg.holeRadius * dir, w.location + w.fracture.halfLength * dir,
                                          {FeatureKind::wing, static_cast<int>(i), k}, h));
            }
        } else if (w.kind == WellKind::multiFractured) {
            const std::string path = "wells[" + std::to_string(i) + "]";
            double total = 0.0;
            for (std::size_t k = 1; k < w.path.size(); ++k) total += distance(w.path[k - 1], w.path[k]);
            for (std::size_t f = 0; f < w.fractures.size(); ++f) {
                const PathFracture& fr = w.fractures[f];
                const std::string fpath = path + ".fractures[" + std::to_string(f) + "]";
                if (fr.at > total + 1e-9)
                    throw ModelError(fpath + ".at", "lies beyond the end of the wellbore path (" + fmt(total) + " m long)");
                // Locate the crossing on the path.
                double s = fr.at;
                std::size_t leg = 1;
                for (; leg < w.path.size(); ++leg) {
                    const double l = distance(w.path[leg - 1], w.path[leg]);
                    if (s <= l || leg + 1 == w.path.size()) break;
                    s -= l;
                }
                const Point a = w.path[leg - 1], b = w.path[leg];
                const Point u = unit(b - a);
                const Point crossing = a + std::min(s, distance(a, b)) * u;
                const Point d = fr.azimuth ? azimuthDirection(*fr.azimuth) : leftNormal(u);
                // Nodes of a fracture nearly along the path would pass as
                // production nodes far from the crossing.
                if (std::fabs(cross(u, d)) < std::sin(10.0 * M_PI / 180.0))
                    throw ModelError(fpath + ".azimuth", "runs within 10 degrees of the wellbore path; fractures must cross it");
                wg.crossings.push_back(crossing);
                const double h = fractureElementSize(g_.mesh, fr.halfLength);
                for (int k = 0; k < 2; ++k) {
                    const Point tip = crossing + (k == 0 ? fr.halfLength : -fr.halfLength) * d;
                    // A half-fracture that meets the path a second time would
                    // give the well a production node there.
                    for (std::size_t l = 1; l < w.path.size(); ++l) {
                        const auto hit = segmentIntersection(crossing, tip, w.path[l - 1], w.path[l]);
                        if (hit && hit->first * fr.halfLength > 1e-6)
                            throw ModelError(fpath, "crosses the wellbore path a second time");
                    }
                    edges_.push_back(lineEdge(crossing, tip,
                                              {FeatureKind::pathFracture, static_cast<int>(i), static_cast<int>(f)}, h));
                }
            }
        }
    }
}

void Builder::checkPolygonsSimple() const {
    for (std::size_t i = 0; i < edges_.size(); ++i) {
        for (std::size_t j = i + 1; j < edges_.size(); ++j) {
            const Edge& e = edges_[i];
            const Edge& f = edges_[j];
            if (e.polygon < 0 || e.polygon != f.polygon || e.owner.kind == FeatureKind::barrier) continue;
            const int gap = std::abs(e.position - f.position);
            if (gap == 1 || gap == e.polygonSize - 1) continue;  // neighbours meet at their shared point
            if (segmentIntersection(e.a, e.b, f.a, f.b))
                throw ModelError(e.owner.kind == FeatureKind::boundary ? "boundary.points" : featurePath(e.owner) + ".polygon",
                                 "its edges cross each other");
        }
    }
}

void Builder::checkWells() const {
    const double tiny = 1e-9;
    for (std::size_t i = 0; i < m_.wells.size(); ++i) {
        const Well& w = m_.wells[i];
        const WellGeometry& wg = g_.wells[i];
        const std::string path = "wells[" + std::to_string(i) + "]";
        if (w.kind == WellKind::multiFractured) {
            for (std::size_t k = 0; k < w.path.size(); ++k)
                if (!insideBoundary(w.path[k]))
                    throw ModelError(path + ".path[" + std::to_string(k) + "]", "lies outside the boundary");
            continue;
        }
        if (!insideBoundary(w.location)) throw ModelError(path + ".location", "lies outside the boundary");
        for (std::size_t b = 0; b < barrierStrips_.size(); ++b)
            if (insidePolygon(w.location, barrierStrips_[b]))
                throw ModelError(path + ".location", "lies inside " + featurePath({FeatureKind::barrier, (int)b, 0}));
        // Keep at least one outer radius of clear formation around the well.
        const double outer = std::max(wg.holeRadius, wg.ringRadius);
        const double keep = 2.0 * outer;
        if (boundaryClearance(w.location) <= keep)
            throw ModelError(path + ".location", "lies within " + fmt(keep) + " m of the boundary");
        for (const Edge& e : edges_) {
            if (e.owner.kind == FeatureKind::wing && e.owner.index == static_cast<int>(i)) continue;
            if (e.owner.kind == FeatureKind::boundary) continue;
            if (distanceToSegment(w.location, e.a, e.b) <= keep + tiny)
                throw ModelError(path, featurePath(e.owner) + " passes within " + fmt(keep) +
                                           " m of the well; keep features at least two wellbore radii" +
                                           (wg.ringRadius > 0 ? " (of the damaged ring)" : "") + " away");
        }
        for (std::size_t j = i + 1; j < m_.wells.size(); ++j) {
            const WellGeometry& og = g_.wells[j];
            if (m_.wells[j].kind == WellKind::multiFractured) continue;
            const double other = std::max(og.holeRadius, og.ringRadius);
            if (distance(w.location, m_.wells[j].location) <= 2.0 * (outer + other))
                throw ModelError(path, "overlaps wells[" + std::to_string(j) + "] (\"" + m_.wells[j].name + "\")");
        }
    }
}

// Refinement circles stop before they would reach any other feature, the
// boundary or half the way to another well, so they never cross anything.
void Builder::planRefinement() {
    // Centres and first radii: around the wellbore, the fracture, or all the
    // fractures of a multi-fractured well.
    std::vector<double> first(m_.wells.size());
    for (std::size_t i = 0; i < m_.wells.size(); ++i) {
        const Well& w = m_.wells[i];
        WellGeometry& wg = g_.wells[i];
        if (w.kind == WellKind::vertical) {
            wg.refinementCentre = w.location;
            first[i] = kRefinementRatio * std::max(wg.holeRadius, wg.ringRadius);
        } else if (w.kind == WellKind::fractured) {
            wg.refinementCentre = w.location;
            first[i] = 1.5 * w.fracture.halfLength;
        } else {
            std::vector<Point> tips;
            for (const Edge& e : edges_)
                if (e.owner.kind == FeatureKind::pathFracture && e.owner.index == static_cast<int>(i)) tips.push_back(e.b);
            Point c{};
            for (const Point& t : tips) c = c + (1.0 / tips.size()) * t;
            double reach = 0.0;
            for (const Point& t : tips) reach = std::max(reach, distance(c, t));
            wg.refinementCentre = c;
            first[i] = 1.5 * reach;
        }
    }
    for (std::size_t i = 0; i < m_.wells.size(); ++i) {
        WellGeometry& wg = g_.wells[i];
        const Point c = wg.refinementCentre;
        const int domain = domainAt(c + Point{first[i], 0.0});
        for (double r = first[i]; 2.0 * M_PI * r / kRefinementSegments < g_.mesh.farSize; r *= kRefinementRatio) {
            const double margin = 0.25 * r;
            bool clear = boundaryClearance(c) > r + margin;
            for (const Edge& e : edges_) {
                if (!clear) break;
                const double near = distanceToSegment(c, e.a, e.b);
                const double far = std::max(distance(c, e.a), distance(c, e.b));
                clear = near > r + margin || far < r - margin;  // wholly outside or wholly inside
            }
            for (std::size_t j = 0; j < m_.wells.size() && clear; ++j) {
                if (j == i) continue;
                const WellGeometry& o = g_.wells[j];
                const double other = m_.wells[j].kind == WellKind::multiFractured ? 0.0 : std::max(o.holeRadius, o.ringRadius);
                clear = distance(c, o.refinementCentre) > std::max(2.0 * (r + margin), r + margin + other);
            }
            for (int k = 0; k < 8 && clear; ++k) {
                const double a = k * M_PI / 4.0;
                clear = domainAt(c + r * Point{std::cos(a), std::sin(a)}) == domain;
            }
            if (!clear) break;
            wg.refinementRadii.push_back(r);
            circles_.push_back({c, r, {FeatureKind::refinement, static_cast<int>(i), 0},
                                2.0 * M_PI * r / kRefinementSegments, {}});
        }
    }
}

void Builder::cutEdges() {
    for (Edge& e : edges_) e.cuts = {0.0, 1.0};
    const double tol = snap_;
    for (std::size_t i = 0; i < edges_.size(); ++i) {
        for (std::size_t j = i + 1; j < edges_.size(); ++j) {
            Edge& e = edges_[i];
            Edge& f = edges_[j];
            // End points lying on the other edge (T-junctions, shared stretches).
            auto touch = [tol](Edge& onto, Point p) {
                const double t = closestParameter(p, onto.a, onto.b);
                if (t > 0.0 && t < 1.0 && distanceToSegment(p, onto.a, onto.b) <= tol) onto.cuts.push_back(t);
            };
            touch(e, f.a);
            touch(e, f.b);
            touch(f, e.a);
            touch(f, e.b);
            if (const auto hit = segmentIntersection(e.a, e.b, f.a, f.b)) {
                e.cuts.push_back(hit->first);
                f.cuts.push_back(hit->second);
            }
        }
    }
}

void Builder::cutOuterCircle() {
    const Boundary& b = m_.boundary;
    if (b.shape != Boundary::Shape::circle) return;
    Circle& c = circles_.front();  // the outer circle is always the first
    for (Edge& e : edges_) {
        // Solve |a + t (b − a) − centre| = R.
        const Point d = e.b - e.a, f = e.a - b.centre;
        const double A = dot(d, d), B = 2.0 * dot(f, d), C = dot(f, f) - b.radius * b.radius;
        const double disc = B * B - 4.0 * A * C;
        if (disc < 0.0) continue;
        for (double sign : {-1.0, 1.0}) {
            const double t = (-B + sign * std::sqrt(disc)) / (2.0 * A);
            if (t < -1e-12 || t > 1.0 + 1e-12) continue;
            const double tc = std::clamp(t, 0.0, 1.0);
            e.cuts.push_back(tc);
            const Point p = e.a + tc * d - b.centre;
            double angle = std::atan2(p.y, p.x);
            if (angle < 0.0) angle += 2.0 * M_PI;
            c.cuts.push_back(angle);
        }
    }
}

std::vector<Piece> Builder::pieces(PointRegistry& registry) {
    std::map<std::pair<int, int>, std::size_t> byEnds;
    std::vector<Piece> out;
    for (Edge& e : edges_) {
        std::sort(e.cuts.begin(), e.cuts.end());
        std::vector<int> ids;
        for (double t : e.cuts) {
            const int id = registry.add(e.a + t * (e.b - e.a));
            if (ids.empty() || ids.back() != id) ids.push_back(id);
        }
        for (std::size_t k = 1; k < ids.size(); ++k) {
            const auto key = std::minmax(ids[k - 1], ids[k]);
            auto [it, fresh] = byEnds.try_emplace({key.first, key.second}, out.size());
            if (fresh) out.push_back({ids[k - 1], ids[k], {}, 0.0});
            Piece& p = out[it->second];
            if (std::find(p.owners.begin(), p.owners.end(), e.owner) == p.owners.end()) p.owners.push_back(e.owner);
            if (e.maxh > 0.0 && (p.maxh == 0.0 || e.maxh < p.maxh)) p.maxh = e.maxh;
        }
    }
    return out;
}

void Builder::checkZoneOverlaps(const std::vector<Piece>& pcs, const PointRegistry& registry) const {
    // Every piece lies wholly inside, outside or on another zone's outline,
    // since pieces are cut wherever outlines meet: a zone with pieces both
    // inside and outside another one overlaps it partly.
    for (std::size_t a = 0; a < m_.zones.size(); ++a) {
        for (std::size_t b = 0; b < m_.zones.size(); ++b) {
            if (a == b) continue;
            bool in = false, out = false;
            for (const Piece& p : pcs) {
                const FeatureId za{FeatureKind::zone, static_cast<int>(a), 0};
                const FeatureId zb{FeatureKind::zone, static_cast<int>(b), 0};
                if (std::find(p.owners.begin(), p.owners.end(), za) == p.owners.end()) continue;
                if (std::find(p.owners.begin(), p.owners.end(), zb) != p.owners.end()) continue;
                const Point mid = 0.5 * (registry.at(p.a) + registry.at(p.b));
                (insidePolygon(mid, m_.zones[b].polygon) ? in : out) = true;
            }
            if (in && out)
                throw ModelError("zones[" + std::to_string(a) + "]",
                                 "overlaps zones[" + std::to_string(b) + "]; zones may touch or nest, not overlap");
        }
    }
}

void Builder::keepCurves(std::vector<Piece>& pcs, PointRegistry& registry) {
    for (Piece& p : pcs) {
        const Point a = registry.at(p.a), b = registry.at(p.b);
        const double len = distance(a, b);
        const Point mid = 0.5 * (a + b);
        const double eps = std::min(1e-4 * len, 1e-3);
        const Point n = eps * leftNormal(unit(b - a));
        const int left = domainAt(mid + n), right = domainAt(mid - n);
        const auto line = std::find_if(p.owners.begin(), p.owners.end(),
                                       [](const FeatureId& id) { return isLineFeature(id.kind); });
        if (line != p.owners.end()) {
            const std::string path = featurePath(*line);
            for (const FeatureId& other : p.owners)
                if (isLineFeature(other.kind) && !(other == *line))
                    throw ModelError(path, "overlaps " + featurePath(other));
            if (left == 0 && right == 0) throw ModelError(path, "extends outside the boundary");
            for (int d : {left, right})
                if (d >= barrierDomain0_ && d > 0 && g_.subdomains[d - 1].kind == Subdomain::Kind::barrier)
                    throw ModelError(path, "crosses " + featurePath({FeatureKind::barrier, g_.subdomains[d - 1].index, 0}) +
                                               "; a conductive feature through a barrier would carry flow across it");
        } else if (left == right) {
            continue;  // inside one sub-domain (or outside the model): not part of the geometry
        }
        GeometryCurve c;
        c.a = a;
        c.b = b;
        c.leftDomain = left;
        c.rightDomain = right;
        c.maxh = p.maxh;
        c.owners = p.owners;
        registry.limit(p.a, p.maxh);
        registry.limit(p.b, p.maxh);
        g_.curves.push_back(c);
        curvePoints_.push_back({p.a, p.b, -1});
    }
}

void Builder::addArcs(PointRegistry& registry) {
    for (Circle& c : circles_) {
        std::vector<double> cuts = c.cuts;
        for (double q : {0.0, 0.5 * M_PI, M_PI, 1.5 * M_PI}) cuts.push_back(q);
        std::sort(cuts.begin(), cuts.end());
        std::vector<double> angles;
        for (double a : cuts)
            if (angles.empty() || a - angles.back() > 1e-9) angles.push_back(a);
        if (2.0 * M_PI - angles.back() + angles.front() <= 1e-9) angles.pop_back();
        for (std::size_t k = 0; k < angles.size(); ++k) {
            const double a0 = angles[k];
            double a1 = k + 1 < angles.size() ? angles[k + 1] : angles.front() + 2.0 * M_PI;
            const Point p0 = c.centre + c.radius * Point{std::cos(a0), std::sin(a0)};
            const Point p1 = c.centre + c.radius * Point{std::cos(a1), std::sin(a1)};
            const double half = 0.5 * (a1 - a0);
            const double am = a0 + half;
            const Point dirMid{std::cos(am), std::sin(am)};
            // The corner of the end tangents; Netgen's rational arc through
            // it lies exactly on the circle.
            const Point control = c.centre + (c.radius / std::cos(half)) * dirMid;
            const double eps = std::min(1e-4 * c.radius, 1e-3);
            // Counter-clockwise: the inside of the circle is on the left.
            const int left = domainAt(c.centre + (c.radius - eps) * dirMid);
            const int right = domainAt(c.centre + (c.radius + eps) * dirMid);
            if (left == right && (c.owner.kind != FeatureKind::refinement || left == 0)) continue;
            GeometryCurve arc;
            arc.arc = true;
            arc.a = p0;
            arc.b = p1;
            arc.control = control;
            arc.centre = c.centre;
            arc.radius = c.radius;
            arc.leftDomain = left;
            arc.rightDomain = right;
            arc.maxh = c.maxh;
            arc.owners = {c.owner};
            const int i0 = registry.add(p0), i1 = registry.add(p1);
            const int ic = registry.add(control);
            registry.limit(i0, c.maxh);
            registry.limit(i1, c.maxh);
            g_.curves.push_back(arc);
            curvePoints_.push_back({i0, ic, i1});
        }
    }
}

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

void Builder::writeNetgen(const PointRegistry& registry) {
    std::ostringstream out;
    out.precision(17);
    out << "splinecurves2dv2\n5\n\npoints\n";
    // Only points used by a kept curve are written; Netgen numbers them as given.
    std::vector<int> number(registry.size(), 0);
    int next = 1;
    for (const auto& ids : curvePoints_)
        for (int id : ids)
            if (id >= 0 && number[id] == 0) {
                number[id] = next++;
                const Point p = registry.at(id);
                out << number[id] << ' ' << p.x << ' ' << p.y;
                if (registry.maxh(id) > 0.0) out << " -maxh=" << registry.maxh(id);
                out << '\n';
            }
    out << "\nsegments\n";
    for (std::size_t k = 0; k < g_.curves.size(); ++k) {
        const GeometryCurve& c = g_.curves[k];
        const auto& ids = curvePoints_[k];
        out << c.leftDomain << ' ' << c.rightDomain << ' ';
        if (c.arc) out << "3 " << number[ids[0]] << ' ' << number[ids[1]] << ' ' << number[ids[2]];
        else out << "2 " << number[ids[0]] << ' ' << number[ids[1]];
        out << " -bc=" << (k + 1);
        if (c.maxh > 0.0) out << " -maxh=" << c.maxh;
        out << '\n';
    }
    out << "\nmaterials\n";
    for (std::size_t d = 0; d < g_.subdomains.size(); ++d) {
        const Subdomain& s = g_.subdomains[d];
        out << (d + 1) << " domain" << (d + 1);
        const double h = s.maxh > 0.0 ? std::min(s.maxh, g_.mesh.farSize) : g_.mesh.farSize;
        out << " -maxh=" << h << '\n';
    }
    g_.netgenText = out.str();
}

DataPoint dataPoint(Point p) {
    DataPoint d;
    d.x = p.x;
    d.y = p.y;
    return d;
}

void Builder::fillRecords() {
    SolverRecords& r = g_.records;
    const double k = m_.reservoir.permeability;
    for (std::size_t i = 0; i < m_.wells.size(); ++i) {
        const Well& w = m_.wells[i];
        const WellGeometry& wg = g_.wells[i];
        WellRecord rec;
        rec.skin = 0.0;  // the skin is in the geometry
        rec.storageCoefficient = w.storage;
        rec.periodCount = static_cast<int>(w.flowPeriods.size());
        for (std::size_t p = 0; p < w.flowPeriods.size(); ++p) {
            rec.periodDurations[p] = w.flowPeriods[p].duration;
            rec.periodRates[p] = w.flowPeriods[p].rate;
        }
        if (w.kind == WellKind::vertical) {
            rec.type = 0;
            rec.centre = dataPoint(w.location);
            rec.radius = wg.holeRadius;
        } else if (w.kind == WellKind::fractured) {
            rec.type = 1;
            rec.centre = dataPoint(w.location);
            rec.radius = wg.holeRadius;
            const Point d = azimuthDirection(w.fracture.azimuth);
            for (int s = 0; s < 2; ++s) {
                const Point dir = (s == 0 ? 1.0 : -1.0) * d;
                SegmentFeature& wing = rec.wings[s];
                wing.start = dataPoint(w.location + wg.holeRadius * dir);
                wing.end = dataPoint(w.location + w.fracture.halfLength * dir);
                wing.length = w.fracture.halfLength;
                wing.conductivity = w.fracture.conductivity;
                wing.storativity = w.fracture.storativity;
                wing.dimensionlessConductivity = w.fracture.conductivity / (w.fracture.halfLength * k);
            }
        } else {
            rec.type = 2;
            rec.centre = dataPoint(w.path.front());
            rec.radius = 0.0;
            for (std::size_t f = 0; f < w.fractures.size(); ++f) {
                const PathFracture& fr = w.fractures[f];
                const Point crossing = wg.crossings[f];
                Point u{};
                for (const Edge& e : edges_)
                    if (e.owner == FeatureId{FeatureKind::pathFracture, static_cast<int>(i), static_cast<int>(f)}) {
                        u = unit(e.b - e.a);
                        break;
                    }
                for (int s = 0; s < 2; ++s) {
                    SegmentFeature half;
                    half.start = dataPoint(crossing);
                    half.end = dataPoint(crossing + (s == 0 ? fr.halfLength : -fr.halfLength) * u);
                    half.length = fr.halfLength;
                    half.conductivity = fr.conductivity;
                    half.storativity = fr.storativity;
                    half.dimensionlessConductivity = fr.conductivity / (fr.halfLength * k);
                    rec.fractures.push_back(half);
                }
            }
            for (std::size_t l = 1; l < w.path.size(); ++l) {
                EdgeRecord leg;
                leg.start = dataPoint(w.path[l - 1]);
                leg.end = dataPoint(w.path[l]);
                rec.wellbore.push_back(leg);
            }
        }
        r.wells.push_back(std::move(rec));
    }
    for (const Subdomain& s : g_.subdomains) {
        if (s.kind != Subdomain::Kind::zone && s.kind != Subdomain::Kind::skinRing) continue;
        ZoneRecord z;
        z.permeabilityMultiplier = s.permeabilityMultiplier;
        z.storageMultiplier = s.storageMultiplier;
        z.hasOwnProperties = true;
        r.zones.push_back(z);
    }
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
            e.condition = code(b.conditions[i]);
            r.boundary.edges.push_back(e);
        }
    }
}

Geometry Builder::build() {
    boundingBox();
    resolveMesh();
    planWells();
    planSubdomains();
    collectEdges();
    checkPolygonsSimple();
    checkWells();

    // Circles: the outer one first (cutOuterCircle relies on it), then wells.
    const Boundary& b = m_.boundary;
    if (b.shape == Boundary::Shape::circle)
        circles_.push_back({b.centre, b.radius, {FeatureKind::boundary, -1, 0}, 0.0, {}});
    for (std::size_t i = 0; i < m_.wells.size(); ++i) {
        const Well& w = m_.wells[i];
        const WellGeometry& wg = g_.wells[i];
        if (wg.holeRadius == 0.0) continue;
        const double h = g_.mesh.wellSize > 0.0 ? g_.mesh.wellSize : 2.0 * M_PI * wg.holeRadius / kRefinementSegments;
        Circle hole{w.location, wg.holeRadius, {FeatureKind::wellbore, static_cast<int>(i), 0}, h, {}};
        if (w.kind == WellKind::fractured) {
            const Point d = azimuthDirection(w.fracture.azimuth);
            for (double sign : {1.0, -1.0}) {
                double a = std::atan2(sign * d.y, sign * d.x);
                if (a < 0.0) a += 2.0 * M_PI;
                hole.cuts.push_back(a);
            }
        }
        circles_.push_back(hole);
        if (wg.ringRadius > 0.0) {
            const double ringH = std::min(h * kSkinRingRadiusRatio, (wg.ringRadius - wg.holeRadius) / 2.0);
            circles_.push_back({w.location, wg.ringRadius, {FeatureKind::skinRing, static_cast<int>(i), 0}, ringH, {}});
            g_.subdomains[wg.ringDomain - 1].maxh = ringH;
        }
    }
    planRefinement();
    cutEdges();
    cutOuterCircle();
    PointRegistry registry(snap_);
    std::vector<Piece> pcs = pieces(registry);
    checkZoneOverlaps(pcs, registry);
    keepCurves(pcs, registry);
    addArcs(registry);
    checkDomains();
    writeNetgen(registry);
    fillRecords();
    return std::move(g_);
}

}  // namespace

Geometry buildGeometry(const Model& model) { return Builder(model).build(); }

}  // namespace welltest::app
