// The curves Netgen meshes and their text in its splinecurves2dv2 format:
// the pieces with different sub-domains on their two sides (and every piece
// of a line feature, which becomes an internal edge), the circles as arcs of
// at most 90°, the points with their local sizes, and one material per
// sub-domain.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "geometry/GeometryParts.h"
#include "geometry/Plane.h"
#include "model/ModelFile.h"

namespace welltest::app::parts {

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
        const auto faultLine = std::find_if(p.owners.begin(), p.owners.end(),
                                            [](const FeatureId& id) { return id.kind == FeatureKind::faultLine; });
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
            if (faultLine != p.owners.end())
                throw ModelError(path, "runs along " + featurePath(*faultLine) +
                                           "; a conductive feature on a fault line would carry flow across it");
        } else if (faultLine != p.owners.end()) {
            // A fault line is an internal curve wherever it lies inside the
            // model; the part beyond the boundary is dropped.
            if (left == 0 && right == 0) continue;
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
        // Quarter cuts keep half at 45° or less, so cos(half) stays above 0.7 and the control
        // point within 1.42 radii of the centre. A circle with no other cuts becomes four arcs.
        for (double q : {0.0, 0.5 * M_PI, M_PI, 1.5 * M_PI}) cuts.push_back(q);
        std::sort(cuts.begin(), cuts.end());
        std::vector<double> angles;
        for (double a : cuts)
            if (angles.empty() || a - angles.back() > 1e-9) angles.push_back(a);
        // The angles wrap round: a last one just below 2π is the same point as the first, 0, and
        // would leave an arc of almost no length.
        if (2.0 * M_PI - angles.back() + angles.front() <= 1e-9) angles.pop_back();
        for (std::size_t k = 0; k < angles.size(); ++k) {
            const double a0 = angles[k];
            // The last arc closes the circle by running on to the first angle plus a full turn,
            // for example from 3π/2 to 2π, so that half stays positive.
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
            // Refinement arcs stay though both sides match, since they are there to carry an
            // element size; outside the model they are dropped too.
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

void Builder::writeNetgen(const PointRegistry& registry) {
    std::ostringstream out;
    // 17 digits bring every double back exactly; the default six would shift the points.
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
    // Numbering runs on after the curves' points, so no segment refers to these.
    for (const auto& [p, h] : sizePoints_) out << next++ << ' ' << p.x << ' ' << p.y << " -maxh=" << h << '\n';
    out << "\nsegments\n";
    for (std::size_t k = 0; k < g_.curves.size(); ++k) {
        const GeometryCurve& c = g_.curves[k];
        const auto& ids = curvePoints_[k];
        out << c.leftDomain << ' ' << c.rightDomain << ' ';
        if (c.arc) out << "3 " << number[ids[0]] << ' ' << number[ids[1]] << ' ' << number[ids[2]];
        else out << "2 " << number[ids[0]] << ' ' << number[ids[1]];
        // The boundary number is the curve's index plus one, which leads from a mesh edge back to
        // its entry in g_.curves.
        out << " -bc=" << (k + 1);
        if (c.maxh > 0.0) out << " -maxh=" << c.maxh;
        out << '\n';
    }
    out << "\nmaterials\n";
    for (std::size_t d = 0; d < g_.subdomains.size(); ++d) {
        const Subdomain& s = g_.subdomains[d];
        out << (d + 1) << " domain" << (d + 1);
        // A sub-domain size of 0 means unset. With farSize 50, sizes of 0, 2 and 80 are written as
        // 50, 2 and 50.
        const double h = s.maxh > 0.0 ? std::min(s.maxh, g_.mesh.farSize) : g_.mesh.farSize;
        out << " -maxh=" << h << '\n';
    }
    g_.netgenText = out.str();
}

}  // namespace welltest::app::parts
