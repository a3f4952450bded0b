/*
 * Cancels the edges shared by two triangles of a sub-domain, chains what is left into closed loops
 * and sorts them for painting. Both steps rely on the triangles all turning the same way: shared
 * edges then run in opposite directions, and the rest lead on from end to start.
 */
#include "plot/SubdomainOutlines.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace welltest::app {

namespace {

// Shoelace sum, positive for an anticlockwise loop; the closing edge counts only because the last
// point repeats the first.
double signedArea(const std::vector<Point>& loop) {
    double a = 0.0;
    for (std::size_t k = 1; k < loop.size(); ++k) a += loop[k - 1].x * loop[k].y - loop[k].x * loop[k - 1].y;
    return 0.5 * a;
}

}  // namespace

std::vector<OutlineLoop> subdomainOutlines(const MeshData& mesh, const std::vector<bool>& wanted) {
    // Directed edges of every wanted triangle, each triangle turned
    // anticlockwise; an edge whose reverse the sub-domain also has is inside it.
    std::map<int, std::set<std::pair<int, int>>> edges;
    for (std::size_t e = 0; e < mesh.triangles.size(); ++e) {
        const int d = mesh.subdomains[e];
        if (d < 0 || d >= static_cast<int>(wanted.size()) || !wanted[d]) continue;
        auto t = mesh.triangles[e];
        const Point a = mesh.nodes[t[0] - 1], b = mesh.nodes[t[1] - 1], c = mesh.nodes[t[2] - 1];
        if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < 0) std::swap(t[1], t[2]);
        auto& set = edges[d];
        for (int k = 0; k < 3; ++k) {
            const std::pair<int, int> edge{t[k], t[(k + 1) % 3]};
            // For triangles 1-2-3 and 1-3-4, the second's 1→3 removes the first's 3→1, leaving
            // 1→2, 2→3, 3→4 and 4→1.
            if (!set.erase({edge.second, edge.first})) set.insert(edge);
        }
    }
    std::vector<OutlineLoop> loops;
    for (auto& [d, set] : edges) {
        std::multimap<int, int> from;  // start node → end node
        for (const auto& [a, b] : set) from.emplace(a, b);
        while (!from.empty()) {
            auto it = from.begin();
            const int first = it->first;
            std::vector<Point> points{mesh.nodes[first - 1]};
            int at = it->second;
            from.erase(it);
            while (at != first) {
                points.push_back(mesh.nodes[at - 1]);
                auto next = from.find(at);
                if (next == from.end()) break;  // cannot happen for a conforming mesh
                at = next->second;
                from.erase(next);
            }
            points.push_back(mesh.nodes[first - 1]);
            const double area = signedArea(points);
            // The sub-domain lies to the left of its edges, so the loop round a hole comes out
            // clockwise, with negative area.
            loops.push_back({d, area < 0.0, std::fabs(area), std::move(points)});
        }
    }
    std::sort(loops.begin(), loops.end(), [](const OutlineLoop& a, const OutlineLoop& b) {
        // A hole and the loop of a sub-domain filling it may sum the same area from different
        // starting nodes, so rounding must not decide which is painted first.
        const double tolerance = 1e-9 * std::max(a.area, b.area);
        if (std::fabs(a.area - b.area) > tolerance) return a.area > b.area;
        return a.hole && !b.hole;
    });
    return loops;
}

}  // namespace welltest::app
