/*
 * Finds where curves of a geometry come too close together and words the result for the user. Both
 * public searches run through closest, which samples each curve, picks candidate pairs from a grid
 * of bounding boxes and keeps the pair with the lowest score. The score is either the gap over the
 * element size or the plain gap in metres, depending on the limit passed. meshingFailureText joins
 * such a pair to the stage at which Netgen stopped.
 */
#include "mesh/MeshingDiagnosis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "geometry/Plane.h"
#include "geometry/SpatialGrid.h"
#include "output/NumberText.h"

namespace welltest::app {

namespace {

std::string number(double v) { return significant(v, 4); }

// The set names a path once even when several ids map to it, and puts the paths in alphabetical
// order.
std::string owners(const GeometryCurve& c) {
    std::set<std::string> paths;
    for (const FeatureId& id : c.owners) paths.insert(featurePath(id));
    std::string out;
    for (const std::string& p : paths) out += (out.empty() ? "" : " and ") + p;
    return out;
}

// Points along a curve, a few per element size asked on it.
std::vector<Point> samples(const GeometryCurve& c, double size) {
    std::vector<Point> out;
    if (c.arc) {
        double a0 = std::atan2(c.a.y - c.centre.y, c.a.x - c.centre.x);
        double a1 = std::atan2(c.b.y - c.centre.y, c.b.x - c.centre.x);
        // Arcs run counter-clockwise from a to b, while atan2 jumps at 180°: from 170° to −170°
        // the end becomes 190°, a sweep of 20°. Equal ends become a full circle.
        if (a1 <= a0) a1 += 2.0 * M_PI;
        // About two intervals per element: a quarter circle of radius 0.1 m with size 0.02 m gives
        // 15 intervals, so 16 points. The cap of 200 bounds the cost on long curves, whose samples
        // then lie further apart. The size must be positive.
        const int n = std::clamp(static_cast<int>(c.radius * (a1 - a0) / size * 2.0), 2, 200);
        for (int k = 0; k <= n; ++k) {
            const double a = a0 + (a1 - a0) * k / n;
            out.push_back(c.centre + c.radius * Point{std::cos(a), std::sin(a)});
        }
    } else {
        const int n = std::clamp(static_cast<int>(distance(c.a, c.b) / size * 2.0), 1, 200);
        for (int k = 0; k <= n; ++k) out.push_back(c.a + (static_cast<double>(k) / n) * (c.b - c.a));
    }
    return out;
}

// The smallest size that applies: the curve's own, or farSize if it has none, lowered by the
// sub-domains on either side. A domain of 0 has no entry in the list, and a maxh of 0 sets no
// size.
double curveSize(const Geometry& g, const GeometryCurve& c) {
    double h = c.maxh > 0.0 ? c.maxh : g.mesh.farSize;
    for (int d : {c.leftDomain, c.rightDomain})
        if (d > 0 && g.subdomains[d - 1].maxh > 0.0) h = std::min(h, g.subdomains[d - 1].maxh);
    return h;
}

// Compares end points only; an end lying midway along the other curve does not count as meeting
// it.
bool shareAPoint(const GeometryCurve& x, const GeometryCurve& y, double tol) {
    for (Point p : {x.a, x.b})
        for (Point q : {y.a, y.b})
            if (distance(p, q) <= tol) return true;
    return false;
}

}  // namespace

namespace {

// An absoluteLimit of 0 ranks gaps relative to element size; a positive one ranks them in metres
// and ignores gaps at or above it. Domain 0 takes in every curve.
std::optional<CloseApproach> closest(const Geometry& g, int domain, double absoluteLimit) {
    std::vector<std::size_t> curves;
    for (std::size_t i = 0; i < g.curves.size(); ++i)
        if (domain == 0 || g.curves[i].leftDomain == domain || g.curves[i].rightDomain == domain) curves.push_back(i);
    const double tol = 1e-7 * distance(g.lower, g.upper);
    std::vector<std::vector<Point>> pts(curves.size());
    std::vector<double> sizes(curves.size());
    std::vector<Point> lower, upper;
    for (std::size_t k = 0; k < curves.size(); ++k) {
        const GeometryCurve& c = g.curves[curves[k]];
        sizes[k] = curveSize(g, c);
        // Sampled finely enough to see gaps down to the limit asked about.
        pts[k] = samples(c, absoluteLimit > 0.0 ? std::max(sizes[k], 1e-3) : sizes[k]);
        Point lo = pts[k].front(), hi = lo;
        for (const Point& p : pts[k]) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
        lower.push_back(lo);
        upper.push_back(hi);
    }
    // The widest gap that can matter: a relative score must be below 1, so the gap must be below
    // the pair's size, which is at most the largest size.
    double reach = 0.0;
    for (double s : sizes) reach = std::max(reach, s);
    if (absoluteLimit > 0.0) reach = absoluteLimit;
    const BoxGrid grid(lower, upper, 0.5 * reach);
    std::optional<CloseApproach> best;
    // The starting score doubles as the cutoff, so best stays empty when no gap is below it.
    double bestScore = absoluteLimit > 0.0 ? absoluteLimit : 1.0;
    for (std::size_t i = 0; i < curves.size(); ++i)
        for (int jj : grid.query(lower[i], upper[i])) {
            const std::size_t j = static_cast<std::size_t>(jj);
            // Takes each pair once and skips a curve paired with itself.
            if (j <= i) continue;
            const GeometryCurve& x = g.curves[curves[i]];
            const GeometryCurve& y = g.curves[curves[j]];
            // A feature's own pieces, and pieces that meet, are not gaps.
            if (x.owners == y.owners || shareAPoint(x, y, tol)) continue;
            // The finer of the two sizes governs: a gap of 0.5 m between curves with sizes 2 m and
            // 1 m scores 0.5.
            const double size = std::min(sizes[i], sizes[j]);
            for (const Point& p : pts[i]) {
                double d = 1e300;
                Point q{};
                // Distances run from the samples of x to the whole segment y, so a gap can come
                // out slightly wide when its narrowest place falls between samples. An arc y is
                // replaced by the chords between its own samples.
                if (!y.arc) {
                    q = y.a + closestParameter(p, y.a, y.b) * (y.b - y.a);
                    d = distance(p, q);
                } else {
                    for (std::size_t s = 1; s < pts[j].size(); ++s) {
                        const Point r = pts[j][s - 1] + closestParameter(p, pts[j][s - 1], pts[j][s]) * (pts[j][s] - pts[j][s - 1]);
                        if (distance(p, r) < d) {
                            d = distance(p, r);
                            q = r;
                        }
                    }
                }
                // Nearly touching: closer than the limit, and than a small
                // part of the element size asked there.
                if (absoluteLimit > 0.0 && d > 0.05 * size) continue;
                const double score = absoluteLimit > 0.0 ? d : d / size;
                if (score < bestScore) {
                    bestScore = score;
                    best = CloseApproach{owners(x), owners(y), d, size, 0.5 * (p + q)};
                }
            }
        }
    return best;
}

}  // namespace

std::optional<CloseApproach> closestApproach(const Geometry& g, int domain) { return closest(g, domain, 0.0); }

std::optional<CloseApproach> nearlyTouching(const Geometry& g, double limit) { return closest(g, 0, limit); }

// Refinement features are left out of the bounding list. An out-of-range domain gets its bare
// number, so the text can be built for whatever number Netgen reports.
std::string subdomainText(const Geometry& g, int domain) {
    if (domain < 1 || domain > static_cast<int>(g.subdomains.size())) return "sub-domain " + std::to_string(domain);
    const Subdomain& s = g.subdomains[domain - 1];
    std::set<std::string> around;
    for (const GeometryCurve& c : g.curves)
        if (c.leftDomain == domain || c.rightDomain == domain)
            for (const FeatureId& id : c.owners)
                if (id.kind != FeatureKind::refinement) around.insert(featurePath(id));
    std::string list;
    for (const std::string& p : around) list += (list.empty() ? "" : ", ") + p;
    return "sub-domain " + std::to_string(domain) + " (" + s.label + (list.empty() ? "" : ", bounded by " + list) + ")";
}

// Joins values as "a, b and c". A single value comes out alone, which is why checkedGeometry also
// uses this for lengths and coordinates.
std::string formatGradings(const std::vector<double>& gradings) {
    std::string out;
    for (std::size_t i = 0; i < gradings.size(); ++i)
        out += (i == 0 ? "" : i + 1 == gradings.size() ? " and " : ", ") + number(gradings[i]);
    return out;
}

std::string meshingFailureText(const Geometry& g, const meshing::MeshingFailure& f, const std::vector<double>& gradings) {
    using Stage = meshing::MeshingFailure::Stage;
    std::string text = "Netgen could not mesh the model: it stopped while ";
    if (f.stage == Stage::domain) text += "meshing " + subdomainText(g, f.domain);
    else text += meshing::stageName(f);
    text += " at mesh.grading " + formatGradings(gradings) + " (Netgen: " + f.netgenReason + ")";
    // A failure tied to one sub-domain is searched among its own curves; at other stages the whole
    // geometry is searched.
    const auto close = closestApproach(g, f.stage == Stage::domain ? f.domain : 0);
    if (close) {
        text += "; " + close->first + " and " + close->second + " come within " + number(close->gap) + " m of each other near (" +
                number(close->at.x) + ", " + number(close->at.y) + ") where elements of " + number(close->size) +
                " m are asked: move them apart or make them meet";
    } else {
        text += "; give mesh.farSize a smaller value or mesh.grading a value nearer 0.3";
    }
    return text;
}

}  // namespace welltest::app
