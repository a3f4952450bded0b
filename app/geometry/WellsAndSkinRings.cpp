// Wells and skin rings: the wellbore circles (of the effective radius for a
// negative skin), the damaged ring of a positive skin meshed as a zone of
// its own permeability, the checks that keep other features clear of a
// well, and the refinement circles that grade the mesh around it.
#include <algorithm>
#include <cmath>

#include "geometry/GeometryParts.h"
#include "geometry/Plane.h"
#include "model/ModelFile.h"

namespace welltest::app::parts {

void Builder::planWells() {
    g_.wells.resize(m_.wells.size());
    for (std::size_t i = 0; i < m_.wells.size(); ++i) {
        const Well& w = m_.wells[i];
        WellGeometry& wg = g_.wells[i];
        if (w.kind == WellKind::multiFractured) continue;
        // A fractured well is meshed without a hole: its fracture runs
        // through the well centre, where the well is its node. A wellbore
        // circle took the fracture's first r_w from each wing and with it
        // their resistance to the well's whole flow (Δp 1.2 % low at
        // F_CD = 2 against the engine, 0.9 % against the converged
        // fracture; 0.56 % at F_CD = 10 at 0.01 h; docs/validation.md).
        wg.holeRadius = w.kind == WellKind::fractured ? 0.0 : w.radius;
        if (w.kind == WellKind::vertical && w.skin < 0.0) {
            // A stimulated well behaves as a larger wellbore.
            wg.holeRadius = w.radius * std::exp(-w.skin);
        } else if (w.kind == WellKind::vertical && w.skin > 0.0) {
            // Damaged ring: S = (k / k_s − 1) · ln(r_s / r_w).
            wg.ringRadius = kSkinRingRadiusRatio * w.radius;
            wg.ringExtent = wg.ringRadius;
            if (!g_.frame.identity()) {
                // Confocal with the wellbore's ellipse (A, B) = (r_w/a, r_w·a):
                // A₁² − B₁² = A² − B², and A₁ + B₁ (twice the equivalent
                // radius) kSkinRingRadiusRatio · (A + B).
                const double a = g_.frame.a, A = w.radius / a, B = w.radius * a;
                const double sum = kSkinRingRadiusRatio * (A + B), diff = (A * A - B * B) / sum;
                wg.ringSemiX = 0.5 * (sum + diff);
                wg.ringSemiY = 0.5 * (sum - diff);
                wg.ringExtent = std::max(wg.ringSemiX * a, wg.ringSemiY / a);
            }
            wg.ringPermeabilityRatio = 1.0 / (1.0 + w.skin / std::log(kSkinRingRadiusRatio));
        }
    }
}

void Builder::ringSubdomains() {
    ringDomain0_ = static_cast<int>(g_.subdomains.size()) + 1;
    for (std::size_t i = 0; i < m_.wells.size(); ++i) {
        WellGeometry& wg = g_.wells[i];
        if (wg.ringRadius == 0.0) continue;
        wg.ringDomain = static_cast<int>(g_.subdomains.size()) + 1;
        g_.subdomains.push_back({Subdomain::Kind::skinRing, static_cast<int>(i), "skin ring of " + m_.wells[i].name,
                                 0.0, 0.0, 0.0, {}});
    }
}

// The ring takes the multipliers of whatever surrounds the well.
void Builder::surroundingDomains() {
    for (std::size_t i = 0; i < m_.wells.size(); ++i) {
        WellGeometry& wg = g_.wells[i];
        if (m_.wells[i].kind == WellKind::multiFractured) continue;
        // Sampled just outside the well (features keep clear of it).
        const double outer = std::max({wg.holeRadius, wg.ringExtent, m_.wells[i].radius});
        wg.surroundingDomain = domainAt(m_.wells[i].location + Point{1.5 * outer, 0.0});
        if (wg.ringDomain == 0) continue;
        Subdomain& ring = g_.subdomains[wg.ringDomain - 1];
        const Subdomain& around = g_.subdomains[std::max(wg.surroundingDomain, 1) - 1];
        ring.permeabilityMultiplier = around.permeabilityMultiplier * wg.ringPermeabilityRatio;
        ring.storageMultiplier = around.storageMultiplier;
        // The damage is the fissures'; the matrix feeds them as around the
        // ring (λ is referred to the ring's own, lower, permeability).
        ring.rock = around.rock;
        ring.rock.lambda = around.rock.lambda / wg.ringPermeabilityRatio;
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
            // A barrier across the wellbore path (between two fractures, say)
            // sent Netgen's 2D mesher into a loop of minutes, its memory
            // growing: refused here.
            for (std::size_t b = 0; b < barrierStrips_.size(); ++b) {
                const std::vector<Point>& strip = barrierStrips_[b];
                for (std::size_t k = 1; k < w.path.size(); ++k) {
                    bool meets = insidePolygon(w.path[k - 1], strip) || insidePolygon(w.path[k], strip);
                    for (std::size_t c = 0; c < strip.size() && !meets; ++c)
                        meets = segmentIntersection(w.path[k - 1], w.path[k], strip[c], strip[(c + 1) % strip.size()])
                                    .has_value();
                    if (meets)
                        throw ModelError(path + ".path", "crosses " + featurePath({FeatureKind::barrier, (int)b, 0}) +
                                                             "; a barrier cannot cross a wellbore path (Netgen cannot "
                                                             "mesh it): end the barrier short of the path");
                }
            }
            for (std::size_t b = 0; b < m_.barriers.size(); ++b) {
                const Barrier& bar = m_.barriers[b];
                if (bar.form != FaultForm::line) continue;
                for (std::size_t k = 1; k < w.path.size(); ++k)
                    if (segmentIntersection(w.path[k - 1], w.path[k], bar.start, bar.end))
                        throw ModelError(path + ".path", "crosses " + featurePath({FeatureKind::faultLine, (int)b, 0}) +
                                                             "; a fault cannot cross a wellbore path: end it short of the path");
            }
            continue;
        }
        if (!insideBoundary(w.location)) throw ModelError(path + ".location", "lies outside the boundary");
        for (std::size_t b = 0; b < barrierStrips_.size(); ++b)
            if (insidePolygon(w.location, barrierStrips_[b]))
                throw ModelError(path + ".location", "lies inside " + featurePath({FeatureKind::barrier, (int)b, 0}));
        // Keep at least one outer radius of clear formation around the well
        // (of its wellbore radius where no hole is meshed, a fractured well's).
        const double outer = std::max({wg.holeRadius, wg.ringExtent, w.radius});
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
            const double other = std::max({og.holeRadius, og.ringExtent, m_.wells[j].radius});
            if (distance(w.location, m_.wells[j].location) <= 2.0 * (outer + other))
                throw ModelError(path, "overlaps wells[" + std::to_string(j) + "] (\"" + m_.wells[j].name + "\")");
        }
    }
}

void Builder::wellCircles() {
    for (std::size_t i = 0; i < m_.wells.size(); ++i) {
        const Well& w = m_.wells[i];
        const WellGeometry& wg = g_.wells[i];
        if (wg.holeRadius == 0.0) continue;
        const double h = g_.mesh.wellSize > 0.0 ? g_.mesh.wellSize : 2.0 * M_PI * wg.holeRadius / g_.mesh.wellSegments;
        circles_.push_back({w.location, wg.holeRadius, {FeatureKind::wellbore, static_cast<int>(i), 0}, h, {}});
        if (wg.ringRadius > 0.0) {
            // The ring's resistance is the skin: kSkinRingSizeRatio times the
            // wellbore's elements (2 left S = 10's end of storage 1.0 % off
            // in the derivative, 1.5 leaves 0.9 %, 1 costs 600 more nodes).
            if (g_.frame.identity()) {
                const double ringH = std::min(h * kSkinRingSizeRatio, (wg.ringRadius - wg.holeRadius) / 2.0);
                circles_.push_back({w.location, wg.ringRadius, {FeatureKind::skinRing, static_cast<int>(i), 0}, ringH, {}});
                g_.subdomains[wg.ringDomain - 1].maxh = ringH;
                continue;
            }
            // In the frame: the confocal ellipse, its narrowest gap to the wellbore's.
            const double gap = std::min(wg.ringSemiX - wg.holeRadius / g_.frame.a, wg.ringSemiY - wg.holeRadius * g_.frame.a);
            const double ringH = std::min(h * kSkinRingSizeRatio, gap / 2.0);
            circles_.push_back({w.location, wg.ringSemiX, {FeatureKind::skinRing, static_cast<int>(i), 0}, ringH, {},
                                wg.ringSemiY});
            g_.subdomains[wg.ringDomain - 1].maxh = ringH;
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
            first[i] = g_.mesh.ringRatio * std::max(wg.holeRadius, wg.ringRadius);
            // In the isotropic frame the wellbore is an ellipse of semi-axes
            // r/a and r·a, which flows as a circle of their mean radius: the
            // first circle is ringRatio times that, and clears the longer
            // semi-axis by a quarter at least.
            if (!g_.frame.identity())
                first[i] = std::max(first[i] * 0.5 * (g_.frame.a + 1.0 / g_.frame.a),
                                    1.25 * std::max({wg.holeRadius * g_.frame.stretch(), wg.ringSemiX, wg.ringSemiY}));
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
        // The circles are circles of the isotropic frame (radius r there);
        // in x, y they lie within r · stretch of the centre, which the
        // clearances use.
        const MeshFrame& frame = g_.frame;
        const Point cf = frame.toIsotropic(c);
        const auto onCircle = [&](double r, double angle) {
            return frame.fromIsotropic(cf + r * Point{std::cos(angle), std::sin(angle)});
        };
        const int domain = domainAt(onCircle(first[i], 0.0));
        double r = first[i];
        for (; 2.0 * M_PI * r / g_.mesh.wellSegments < g_.mesh.farSize; r *= g_.mesh.ringRatio) {
            const double outerR = r * frame.stretch();
            const double innerR = r / frame.stretch();
            const double margin = 0.25 * r;
            bool clear = boundaryClearance(c) > outerR + margin;
            for (const Edge& e : edges_) {
                if (!clear) break;
                const double near = distanceToSegment(c, e.a, e.b);
                const double far = std::max(distance(c, e.a), distance(c, e.b));
                clear = near > outerR + margin || far < innerR - margin;  // wholly outside or wholly inside
            }
            for (std::size_t j = 0; j < m_.wells.size() && clear; ++j) {
                if (j == i) continue;
                const WellGeometry& o = g_.wells[j];
                const double other = m_.wells[j].kind == WellKind::multiFractured
                                         ? 0.0
                                         : std::max({o.holeRadius, o.ringExtent, m_.wells[j].radius});
                clear = distance(c, o.refinementCentre) > std::max(2.0 * (outerR + margin), outerR + margin + other);
            }
            for (int k = 0; k < 8 && clear; ++k) clear = domainAt(onCircle(r, k * M_PI / 4.0)) == domain;
            if (!clear) break;
            wg.refinementRadii.push_back(r);
            circles_.push_back({c, r, {FeatureKind::refinement, static_cast<int>(i), 0},
                                2.0 * M_PI * r / g_.mesh.wellSegments, {}});
        }
        // Beyond the last circle the pressure still varies on the scale of
        // the distance from the well, across other features: points that
        // carry the circles' element size (and no node) keep it so.
        for (int ring = 0; 2.0 * M_PI * r / g_.mesh.wellSegments < g_.mesh.farSize; r *= g_.mesh.ringRatio, ++ring) {
            const double h = 2.0 * M_PI * r / g_.mesh.wellSegments;
            const int count = std::max(8, g_.mesh.wellSegments / 2);
            for (int k = 0; k < count; ++k) {
                const double a = (k + 0.5 * (ring % 2)) * 2.0 * M_PI / count;
                const Point p = onCircle(r, a);
                const int d = domainAt(p);
                if (d == 0 || g_.subdomains[d - 1].kind == Subdomain::Kind::barrier) continue;
                sizePoints_.push_back({p, h});
            }
        }
    }
}

// The pressure one well sends to another arrives as a steep front (Δp ∝
// exp(−d²/4ηt)), whose error grows with the element size along its way: a
// band of elements d/50 in size, d/5 wide, between every two wells keeps an
// observation well's first Δp of 10⁻³ MPa within 0.2 % (0.1 d elements, as
// the circles give, left it 1.8 % low at 150 m).
void Builder::interferenceBands() {
    for (std::size_t i = 0; i < m_.wells.size(); ++i)
        for (std::size_t j = i + 1; j < m_.wells.size(); ++j) {
            const Point a = g_.wells[i].refinementCentre, b = g_.wells[j].refinementCentre;
            const double d = distance(a, b), h = kBandElementRatio * d;
            if (h >= g_.mesh.farSize) continue;
            const Point u = unit(b - a), n = leftNormal(u);
            const int across = static_cast<int>(std::ceil(kBandHalfWidthRatio / kBandElementRatio));
            const int along = static_cast<int>(std::ceil(1.0 / kBandElementRatio));
            for (int o = -across; o <= across; ++o)
                for (int t = 0; t <= along; ++t) {
                    const Point p = a + (t * d / along) * u + (o * h) * n;
                    const int domain = domainAt(p);
                    if (domain == 0 || g_.subdomains[domain - 1].kind == Subdomain::Kind::barrier) continue;
                    sizePoints_.push_back({p, h});
                }
        }
}

void Builder::wellRecords() {
    SolverRecords& r = g_.records;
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
        } else {
            fractureRecords(i, rec);
        }
        r.wells.push_back(std::move(rec));
    }
}

}  // namespace welltest::app::parts
