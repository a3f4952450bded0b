// Fractures: the two wings of a fractured well, from the well centre (its
// production node, no wellbore circle being meshed) to the tips, and the
// fractures of a multi-fractured well, each given as two half-fractures
// meeting at its crossing with the wellbore path, where the geometry places
// a point (and so a mesh node).
#include <algorithm>
#include <cmath>

#include "geometry/GeometryParts.h"
#include "geometry/Plane.h"
#include "model/ModelFile.h"

namespace welltest::app::parts {

void Builder::fractureEdges() {
    for (std::size_t i = 0; i < m_.wells.size(); ++i) {
        const Well& w = m_.wells[i];
        WellGeometry& wg = g_.wells[i];
        if (w.kind == WellKind::fractured) {
            const Point d = azimuthDirection(w.fracture.azimuth);
            const double h = fractureElementSize(g_.mesh, w.fracture.halfLength, kFractureDivisions);
            pointSizes_.push_back({w.location, kFractureWellSizeRatio * h});
            for (int k = 0; k < 2; ++k) {
                const Point dir = (k == 0 ? 1.0 : -1.0) * d;
                edges_.push_back(lineEdge(w.location, w.location + w.fracture.halfLength * dir,
                                          {FeatureKind::wing, static_cast<int>(i), k}, h));
                pointSizes_.push_back({w.location + w.fracture.halfLength * dir, kFractureTipSizeRatio * h});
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
                const double h = fractureElementSize(g_.mesh, fr.halfLength, kFractureDivisions);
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
                    pointSizes_.push_back({tip, kFractureTipSizeRatio * h});
                }
            }
        }
    }
}

// Around a fracture the pressure varies on the scale of the distance from
// it, up to the fracture's length: size points on lines at distances d
// doubling from 2 h_f / kFractureFieldSlope, and on half circles around
// the tips, ask for elements kFractureFieldSlope · d (Netgen's own grading
// lets them grow faster, which left the fracture's Δp 0.5 % off).
void Builder::fractureSizeField() {
    const double alpha = kFractureFieldSlope;
    for (const Edge& e : edges_) {
        if (e.owner.kind != FeatureKind::wing && e.owner.kind != FeatureKind::pathFracture) continue;
        const double h0 = e.maxh;
        const double len = distance(e.a, e.b);
        const Point u = unit(e.b - e.a), n = leftNormal(u);
        for (double d = h0 / alpha * 2.0; d < 1.5 * len; d *= 2.0) {
            const double h = alpha * d;
            const int along = std::max(1, static_cast<int>(std::ceil(len / h)));
            for (int k = 0; k <= along; ++k)
                for (double side : {-1.0, 1.0}) {
                    const Point p = e.a + (k * len / along) * u + (side * d) * n;
                    const int dom = domainAt(p);
                    if (dom == 0 || g_.subdomains[dom - 1].kind == Subdomain::Kind::barrier) continue;
                    sizePoints_.push_back({p, h});
                }
            const int around = std::max(2, static_cast<int>(std::ceil(M_PI * d / h)));
            for (int k = 1; k < around; ++k) {
                const double a = -M_PI / 2 + k * M_PI / around;
                const Point p = e.b + d * (std::cos(a) * u + std::sin(a) * n);
                const int dom = domainAt(p);
                if (dom == 0 || g_.subdomains[dom - 1].kind == Subdomain::Kind::barrier) continue;
                sizePoints_.push_back({p, h});
            }
        }
    }
}

void Builder::fractureRecords(std::size_t i, WellRecord& rec) const {
    const double k = m_.reservoir.permeability;
    const Well& w = m_.wells[i];
    const WellGeometry& wg = g_.wells[i];
    if (w.kind == WellKind::fractured) {
        rec.type = 1;
        rec.centre = dataPoint(w.location);
        // Radius 0: the library's production node of the wings is the one at
        // the centre, where both wings start.
        rec.radius = 0.0;
        const Point d = azimuthDirection(w.fracture.azimuth);
        for (int s = 0; s < 2; ++s) {
            const Point dir = (s == 0 ? 1.0 : -1.0) * d;
            SegmentFeature& wing = rec.wings[s];
            wing.start = dataPoint(w.location);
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
}

}  // namespace welltest::app::parts
