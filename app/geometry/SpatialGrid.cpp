/*
 * Sorts points, boxes and polygon edges into buckets so that a lookup reads only the buckets near
 * it. Points and boxes come back as candidates found in those buckets, which leaves any exact test
 * to the caller; the polygon lookup finishes its even-odd count itself. Filling and lookup must
 * turn coordinates into bucket numbers by the same arithmetic, or an item could be missed. The box
 * grid and the polygon bands are filled by their constructors and only read afterwards, while the
 * point hash grows with each insert.
 */
#include "geometry/SpatialGrid.h"

#include <algorithm>
#include <cmath>

namespace welltest::app {

std::pair<std::int64_t, std::int64_t> PointHash::cellOf(Point p) const {
    // floor, unlike truncation, keeps cells equally wide across zero: with a side of 2, x = −1
    // falls in cell −1 and x = 1 in cell 0.
    return {static_cast<std::int64_t>(std::floor(p.x / cell_)), static_cast<std::int64_t>(std::floor(p.y / cell_))};
}

void PointHash::insert(Point p, int id) {
    const auto [cx, cy] = cellOf(p);
    cells_[key(cx, cy)].push_back(id);
}

BoxGrid::BoxGrid(const std::vector<Point>& lower, const std::vector<Point>& upper, double margin) {
    count_ = static_cast<int>(lower.size());
    if (count_ == 0) return;
    Point lo = lower.front(), hi = upper.front();
    for (int i = 0; i < count_; ++i) {
        lo = {std::min(lo.x, lower[i].x), std::min(lo.y, lower[i].y)};
        hi = {std::max(hi.x, upper[i].x), std::max(hi.y, upper[i].y)};
    }
    lo = {lo.x - margin, lo.y - margin};
    hi = {hi.x + margin, hi.y + margin};
    // The tiny lower bound keeps cell_ above zero when all the boxes sit on one point.
    const double w = std::max(hi.x - lo.x, 1e-300), h = std::max(hi.y - lo.y, 1e-300);
    // About one item per cell, at most 2048 cells a side.
    cell_ = std::max(std::sqrt(w * h / count_), std::max(w, h) / 2048.0);
    origin_ = lo;
    nx_ = std::clamp(static_cast<int>(w / cell_) + 1, 1, 2049);
    ny_ = std::clamp(static_cast<int>(h / cell_) + 1, 1, 2049);
    cells_.assign(static_cast<std::size_t>(nx_) * ny_, {});
    for (int i = 0; i < count_; ++i) {
        // An item goes into every cell its widened box touches, so query needs no margin of its
        // own.
        const int c0 = column(lower[i].x - margin), c1 = column(upper[i].x + margin);
        const int r0 = row(lower[i].y - margin), r1 = row(upper[i].y + margin);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) cells_[static_cast<std::size_t>(r) * nx_ + c].push_back(i);
    }
}

int BoxGrid::column(double x) const {
    return std::clamp(static_cast<int>(std::floor((x - origin_.x) / cell_)), 0, nx_ - 1);
}

int BoxGrid::row(double y) const {
    return std::clamp(static_cast<int>(std::floor((y - origin_.y) / cell_)), 0, ny_ - 1);
}

std::vector<int> BoxGrid::query(Point lo, Point hi) const {
    std::vector<int> out;
    if (count_ == 0) return out;
    const int c0 = column(lo.x), c1 = column(hi.x), r0 = row(lo.y), r1 = row(hi.y);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const auto& cell = cells_[static_cast<std::size_t>(r) * nx_ + c];
            out.insert(out.end(), cell.begin(), cell.end());
        }
    // A box spanning several cells is collected once per cell; sorting puts the copies side by
    // side for unique.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

PolygonIndex::PolygonIndex(const std::vector<Point>& polygon) : polygon_(polygon) {
    if (polygon_.empty()) return;
    double lo = polygon_.front().y, hi = lo;
    for (const Point& p : polygon_) {
        lo = std::min(lo, p.y);
        hi = std::max(hi, p.y);
    }
    const int n = static_cast<int>(polygon_.size());
    // 80 edges give 10 bands; fewer than 16 give one.
    const int bands = std::clamp(n / 8, 1, 4096);
    y0_ = lo;
    y1_ = hi;
    band_ = std::max((hi - lo) / bands, 1e-300);
    bands_.assign(bands, {});
    for (int i = 0; i < n; ++i) {
        const Point a = polygon_[i], b = polygon_[(i + 1) % n];
        const auto bandOf = [&](double y) { return std::clamp(static_cast<int>(std::floor((y - y0_) / band_)), 0, bands - 1); };
        const int b0 = bandOf(std::min(a.y, b.y)), b1 = bandOf(std::max(a.y, b.y));
        for (int k = b0; k <= b1; ++k) bands_[k].push_back(i);
    }
}

bool PolygonIndex::inside(Point p) const {
    if (polygon_.empty()) return false;
    const int bands = static_cast<int>(bands_.size());
    // Below or above every edge: no edge straddles p.y.
    if (!(p.y >= y0_ && p.y <= y1_)) return false;
    const int k = std::clamp(static_cast<int>(std::floor((p.y - y0_) / band_)), 0, bands - 1);
    const std::vector<int>& edges = bands_[k];
    const std::size_t n = polygon_.size();
    bool in = false;
    // The same rule and arithmetic as insidePolygon, over the edges that
    // can straddle p.y; the crossings counted are the same ones.
    for (int i : edges) {
        // The edge's end point comes first, as in insidePolygon, so that rounding falls the same
        // way.
        const Point a = polygon_[(i + 1) % n], b = polygon_[i];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

}  // namespace welltest::app
