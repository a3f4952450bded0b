// Crossings and joins: every straight edge is cut where another edge meets
// it (crossings, T-junctions, shared stretches), and the pieces between the
// cuts share their end points, so that features meeting in the model meet
// in the mesh. Candidate pairs come from a grid of buckets over the edges'
// boxes, so a model of n edges costs about n lookups, not n² pair tests.
#include <algorithm>
#include <cmath>
#include <map>

#include "geometry/GeometryParts.h"
#include "geometry/Plane.h"
#include "model/ModelFile.h"

namespace welltest::app::parts {

namespace {

BoxGrid edgeGrid(const std::vector<Edge>& edges, double margin) {
    std::vector<Point> lower, upper;
    lower.reserve(edges.size());
    upper.reserve(edges.size());
    for (const Edge& e : edges) {
        lower.push_back({std::min(e.a.x, e.b.x), std::min(e.a.y, e.b.y)});
        upper.push_back({std::max(e.a.x, e.b.x), std::max(e.a.y, e.b.y)});
    }
    return BoxGrid(lower, upper, margin);
}

// The edges after i whose boxes (widened by the grid's margin) meet edge i's.
std::vector<int> laterNeighbours(const BoxGrid& grid, const std::vector<Edge>& edges, std::size_t i) {
    const Edge& e = edges[i];
    std::vector<int> near = grid.query({std::min(e.a.x, e.b.x), std::min(e.a.y, e.b.y)},
                                       {std::max(e.a.x, e.b.x), std::max(e.a.y, e.b.y)});
    near.erase(near.begin(), std::upper_bound(near.begin(), near.end(), static_cast<int>(i)));
    return near;
}

}  // namespace

int PointRegistry::add(Point p) {
    int found = -1;
    cells_.near(p, [&](int id) {
        if ((found < 0 || id < found) && distance(points_[id], p) <= snap_) found = id;
    });
    if (found >= 0) return found;
    points_.push_back(p);
    maxh_.push_back(0.0);
    const int id = static_cast<int>(points_.size() - 1);
    cells_.insert(p, id);
    return id;
}

void Builder::checkPolygonsSimple() const {
    const BoxGrid grid = edgeGrid(edges_, 0.0);
    for (std::size_t i = 0; i < edges_.size(); ++i) {
        const Edge& e = edges_[i];
        if (e.polygon < 0 || e.owner.kind == FeatureKind::barrier) continue;
        for (int j : laterNeighbours(grid, edges_, i)) {
            const Edge& f = edges_[j];
            if (e.polygon != f.polygon) continue;
            const int gap = std::abs(e.position - f.position);
            if (gap == 1 || gap == e.polygonSize - 1) continue;  // neighbours meet at their shared point
            if (segmentIntersection(e.a, e.b, f.a, f.b))
                throw ModelError(e.owner.kind == FeatureKind::boundary ? "boundary.points" : featurePath(e.owner) + ".polygon",
                                 "its edges cross each other");
        }
    }
}

void Builder::cutEdges() {
    for (Edge& e : edges_) e.cuts = {0.0, 1.0};
    const double tol = snap_;
    const BoxGrid grid = edgeGrid(edges_, tol);
    for (std::size_t i = 0; i < edges_.size(); ++i) {
        for (int j : laterNeighbours(grid, edges_, i)) {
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

}  // namespace welltest::app::parts
