/*
 * Cuts the mesh open along fault lines and works out the couplings that let leaky faults pass flow
 * again. splitFaultNodes collects the fault edges, groups the triangles round each fault node,
 * gives the extra groups new nodes, and adds up the fault length each pair of facing copies stands
 * for. Until its end it keeps the old triangle numbers in `data` beside the new ones in
 * `renumbered`, because the later steps look up copies by old number. faultCouplings then turns
 * the pairs into node and conductance tables, using the model's barriers.
 */
#include "mesh/FaultSplit.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>

#include "model/ModelFile.h"

namespace welltest::app {

namespace {

// Orders the two nodes so that an edge has one key whichever way it is traversed: (7, 3) and (3,
// 7) both give {3, 7}.
std::pair<int, int> key(int a, int b) { return {std::min(a, b), std::max(a, b)}; }

// Root of i's group in a union-find forest; each pass points i at its grandparent, which shortens
// later searches.
int find(std::vector<int>& parent, int i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
}

// Returns the first owner of the wanted kind, or nullptr. The pointer leads into the curve's own
// list, so it holds only while the geometry stays unchanged.
const FeatureId* ownerOf(const GeometryCurve& c, bool (*kind)(FeatureKind)) {
    for (const FeatureId& o : c.owners)
        if (kind(o.kind)) return &o;
    return nullptr;
}

bool isFault(FeatureKind k) { return k == FeatureKind::faultLine; }
bool isConductive(FeatureKind k) {
    return k == FeatureKind::conductive || k == FeatureKind::wing || k == FeatureKind::pathFracture;
}

}  // namespace

std::vector<FaultPair> splitFaultNodes(const Geometry& geometry, MeshData& data, meshing::NetgenMesh& mesh) {
    // The fault edges, with their barrier, and the nodes of conductive features.
    std::map<std::pair<int, int>, int> faultEdge;
    // Keeps the feature, not just the node, so that the error below can name it.
    std::map<int, const FeatureId*> conductiveNode;
    for (const MeshData::Segment& s : data.segments) {
        if (s.curve < 1 || s.curve > static_cast<int>(geometry.curves.size())) continue;
        const GeometryCurve& c = geometry.curves[s.curve - 1];
        if (const FeatureId* f = ownerOf(c, isFault)) faultEdge[key(s.a, s.b)] = f->index;
        if (const FeatureId* f = ownerOf(c, isConductive)) conductiveNode[s.a] = conductiveNode[s.b] = f;
    }
    if (faultEdge.empty()) return {};
    std::map<int, int> faultOfNode;
    // Where faults meet, the last edge visited sets the barrier. That is enough here, as the value
    // only marks fault nodes and names a fault in the error; the lengths below take the barrier
    // from the edge.
    for (const auto& [e, b] : faultEdge) faultOfNode[e.first] = faultOfNode[e.second] = b;
    for (const auto& [n, b] : faultOfNode)
        if (auto it = conductiveNode.find(n); it != conductiveNode.end())
            throw ModelError(featurePath({FeatureKind::faultLine, b, 0}),
                             "meets " + featurePath(*it->second) +
                                 "; a conductive feature cannot reach a fault line: end it short of the fault, or give "
                                 "the fault the strip form");

    // Triangles around every fault node.
    std::map<int, std::vector<int>> around;
    for (std::size_t t = 0; t < data.triangles.size(); ++t)
        for (int n : data.triangles[t])
            if (faultOfNode.count(n)) around[n].push_back(static_cast<int>(t));

    // Steps 1 and 2: groups round each node, a copy for every group past the first.
    const int originalCount = static_cast<int>(data.nodes.size());
    // Grouping compares old node numbers, so the new ones go into a copy. Written in place, a
    // triangle already changed at one fault node would no longer match its neighbours at the next.
    std::vector<std::array<int, 3>> renumbered = data.triangles;
    for (const auto& [n, tris] : around) {
        std::vector<int> parent(tris.size());
        std::iota(parent.begin(), parent.end(), 0);
        std::map<int, int> byOther;  // the other node of an edge at n → the first triangle there
        for (std::size_t i = 0; i < tris.size(); ++i)
            for (int x : data.triangles[tris[i]]) {
                // Skipping fault edges is what separates the sides. Six triangles round an inner
                // fault node have six edges there, two on the fault; the other four join them into
                // two groups. At a free tip five edges remain and join all six.
                if (x == n || faultEdge.count(key(n, x))) continue;
                auto [it, fresh] = byOther.try_emplace(x, static_cast<int>(i));
                if (!fresh) parent[find(parent, static_cast<int>(i))] = find(parent, it->second);
            }
        std::map<int, int> copyOfGroup;
        for (std::size_t i = 0; i < tris.size(); ++i) {
            const int g = find(parent, static_cast<int>(i));
            auto [it, fresh] = copyOfGroup.try_emplace(g, 0);
            if (fresh) {
                // try_emplace has already added the group, so a size of 1 means the first one,
                // which keeps n.
                if (copyOfGroup.size() == 1) {
                    it->second = n;
                } else {
                    const Point at = data.nodes[n - 1];
                    data.nodes.push_back(at);
                    // Node numbers start at 1, so the size after the push is the new node's
                    // number: the first copy in a mesh of 100 nodes is 101.
                    it->second = static_cast<int>(data.nodes.size());
                }
            }
            for (int& m : renumbered[tris[i]])
                if (m == n) m = it->second;
        }
    }
    // Every fault node had a single group, as free tips do, so there is nothing to pair and `mesh`
    // stays as it was.
    if (static_cast<int>(data.nodes.size()) == originalCount) return {};

    // Step 3: the copies facing each other across every fault edge.
    std::map<std::pair<int, int>, std::vector<int>> trianglesOfEdge;
    for (std::size_t t = 0; t < data.triangles.size(); ++t) {
        const auto& tri = data.triangles[t];
        for (int i = 0; i < 3; ++i) {
            const auto k = key(tri[i], tri[(i + 1) % 3]);
            if (faultEdge.count(k)) trianglesOfEdge[k].push_back(static_cast<int>(t));
        }
    }
    // The number node n has in triangle t after the split. It finds the corner by its old number
    // and reads the same corner in `renumbered`, so it works only until data.triangles is
    // replaced.
    const auto copyIn = [&](int t, int n) {
        for (int i = 0; i < 3; ++i)
            if (data.triangles[t][i] == n) return renumbered[t][i];
        return n;
    };
    // Keyed by the two copies and the barrier: a pair adds up the halves of the edges that meet at
    // it, and different faults stay apart.
    std::map<std::pair<std::pair<int, int>, int>, std::pair<double, double>> share;
    for (const auto& [e, tris] : trianglesOfEdge) {
        if (tris.size() != 2) continue;  // on the outer boundary: nothing across
        const Point p = data.nodes[e.first - 1], q = data.nodes[e.second - 1];
        const double len = std::hypot(q.x - p.x, q.y - p.y);
        const double nx = -(q.y - p.y) / len, ny = (q.x - p.x) / len;
        for (int n : {e.first, e.second}) {
            const int a = copyIn(tris[0], n), b = copyIn(tris[1], n);
            // A free tip is the same node on both sides, so it has nothing to couple.
            if (a == b) continue;
            auto& [x, y] = share[{key(a, b), faultEdge.at(e)}];
            // The squares make the normal's sign irrelevant and split L/2 in full. An edge from
            // (0, 0) to (3, 4) has n = (−0.8, 0.6) and adds 1.6 and 0.9, together 2.5.
            x += 0.5 * len * nx * nx;
            y += 0.5 * len * ny * ny;
        }
    }

    // The mesh the library reads, with the copies.
    std::vector<meshing::Point2> points;
    points.reserve(data.nodes.size());
    for (const Point& p : data.nodes) points.push_back({p.x, p.y});
    std::vector<meshing::MeshTriangle2> triangles;
    triangles.reserve(renumbered.size());
    for (std::size_t t = 0; t < renumbered.size(); ++t)
        triangles.push_back({renumbered[t][0], renumbered[t][1], renumbered[t][2], data.subdomains[t]});
    std::vector<meshing::MeshSegment2> segments;
    segments.reserve(data.segments.size());
    // A segment at a split node takes the copies of the triangle along it
    // (a fault edge those of one side), so that the boundary's segments
    // hold every copy on the boundary.
    for (MeshData::Segment& sg : data.segments) {
        // Any triangle along the segment also touches n, so searching those round n is enough. 0
        // is free to mean neither end, as nodes count from 1.
        const int n = around.count(sg.a) ? sg.a : around.count(sg.b) ? sg.b : 0;
        if (n == 0) continue;
        for (int t : around.at(n)) {
            const auto& tri = data.triangles[t];
            if (std::count(tri.begin(), tri.end(), sg.a) && std::count(tri.begin(), tri.end(), sg.b)) {
                const int a = copyIn(t, sg.a), b = copyIn(t, sg.b);
                sg.a = a;
                sg.b = b;
                break;
            }
        }
    }
    for (const MeshData::Segment& sg : data.segments) segments.push_back({sg.a, sg.b, sg.curve});
    mesh = meshing::rebuildMesh(points, triangles, segments);
    // Must come after the segment loop, whose copyIn calls still match old numbers.
    data.triangles = std::move(renumbered);

    std::vector<FaultPair> pairs;
    for (const auto& [k, length] : share)
        pairs.push_back({k.first.first, k.first.second, k.second, length.first, length.second});
    return pairs;
}

FaultCouplings faultCouplings(const Model& model, const std::vector<FaultPair>& pairs) {
    FaultCouplings out;
    // Example: with a ratio of 4, sr is 2, so 10 m of fault along y (all lengthX) counts as 20 and
    // 10 m along x (all lengthY) as 5.
    const double sr = std::sqrt(model.reservoir.anisotropyRatio);
    for (const FaultPair& p : pairs) {
        const Barrier& b = model.barriers.at(p.barrier);
        // A multiplier of 0 means a sealing fault: its pairs get no entry and its sides stay
        // uncoupled.
        if (b.form != FaultForm::line || !(b.permeabilityMultiplier > 0.0)) continue;
        // Two nodes go in per conductance, so conductance i belongs to nodes 2i and 2i + 1; the
        // order and the skips must stay in step.
        out.nodes.push_back(p.a);
        out.nodes.push_back(p.b);
        out.conductances.push_back(b.permeabilityMultiplier * (sr * p.lengthX + p.lengthY / sr) / b.width);
    }
    return out;
}

}  // namespace welltest::app
