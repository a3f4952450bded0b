// Buckets over the plane, so that the geometry's searches (which points
// coincide, which edges may cross, which polygon holds a point) look only
// at what is near instead of at everything: building a model of n pieces
// costs about n lookups of a few candidates each, not n².
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "model/Model.h"

namespace welltest::app {

// Points hashed into square cells of a given side: every point within that
// distance of a query lies in one of the 3 × 3 cells around it.
class PointHash {
public:
    explicit PointHash(double cell) : cell_(cell) {}
    void insert(Point p, int id);
    // Calls visit(id) for every point in the 3 × 3 cells around p.
    template <class F>
    void near(Point p, F visit) const {
        const auto [cx, cy] = cellOf(p);
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                const auto it = cells_.find(key(cx + dx, cy + dy));
                if (it == cells_.end()) continue;
                for (int id : it->second) visit(id);
            }
    }

private:
    double cell_;
    std::unordered_map<std::uint64_t, std::vector<int>> cells_;
    std::pair<std::int64_t, std::int64_t> cellOf(Point p) const;
    static std::uint64_t key(std::int64_t x, std::int64_t y) {
        return (static_cast<std::uint64_t>(x) << 32) ^ (static_cast<std::uint64_t>(y) & 0xffffffffu);
    }
};

// Items with bounding boxes in a uniform grid of about one item per cell.
class BoxGrid {
public:
    BoxGrid() = default;
    // lower[i], upper[i]: the box of item i; margin widens every box.
    BoxGrid(const std::vector<Point>& lower, const std::vector<Point>& upper, double margin);
    // The items whose boxes meet the box [lo, hi], each once, in ascending order.
    std::vector<int> query(Point lo, Point hi) const;
    bool empty() const { return count_ == 0; }

private:
    Point origin_{};
    double cell_ = 1.0;
    int nx_ = 0, ny_ = 0;
    int count_ = 0;
    std::vector<std::vector<int>> cells_;
    int column(double x) const;
    int row(double y) const;
};

// A closed polygon with its edges sorted into horizontal bands, for the
// even-odd point test in time proportional to the edges of one band.
class PolygonIndex {
public:
    PolygonIndex() = default;
    explicit PolygonIndex(const std::vector<Point>& polygon);
    // The same answer as insidePolygon(p, polygon).
    bool inside(Point p) const;
    bool empty() const { return polygon_.empty(); }

private:
    std::vector<Point> polygon_;
    double y0_ = 0.0, y1_ = 0.0, band_ = 1.0;
    std::vector<std::vector<int>> bands_;  // edge i runs from point i to point i + 1
};

}  // namespace welltest::app
