/*
 * Measures a finished mesh and sets what the library's tagging finds on it against what the mesh
 * itself holds. computeStatistics takes counts, angles and areas from the mesh, then runs the
 * library's import and tagging on a copy of the geometry's records and stores found and expected
 * counts side by side. The expected side comes from the mesh segments, each of which names a
 * geometry curve whose owners are the features lying on it. checkMeshForLibrary and
 * statisticsToJson work from those stored results, so computeStatistics has to come first. Node,
 * curve and sub-domain numbers start at 1, hence the many "- 1" in the indexing.
 */
#include "mesh/MeshStatistics.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "geometry/Plane.h"
#include <welltest/options.h>

#include "model/Capacities.h"
#include "model/GeometricPredicates.h"
#include "model/MeshImport.h"
#include "model/NodeTagging.h"
#include "model/ModelFile.h"

namespace welltest::app {

namespace {

// nodeTable as the library lays it out: node n in slot n.
bool onFeature(const std::vector<DataPoint>& nodeTable, int n, const SegmentFeature& s) {
    return pointOnSegment(nodeTable[n], s.start, s.end, kTaggingTolerance);
}

// Distinct mesh nodes on the curves owned by `owner`, and the mesh edges.
std::pair<std::set<int>, int> onCurves(const MeshData& mesh, const Geometry& g, const FeatureId& owner) {
    // Neighbouring edges share a node, so the ends go into a set: an open chain of 4 edges inserts
    // 8 ends and leaves 5 nodes, a closed ring of 8 edges leaves 8.
    std::set<int> nodes;
    int edges = 0;
    for (const MeshData::Segment& s : mesh.segments) {
        // A segment whose curve number is outside 1 to the number of curves belongs to no feature,
        // and skipping it keeps the index below in range.
        if (s.curve < 1 || s.curve > static_cast<int>(g.curves.size())) continue;
        // A curve can have several owners, so one mesh edge may count for more than one feature.
        const auto& owners = g.curves[s.curve - 1].owners;
        if (std::find(owners.begin(), owners.end(), owner) == owners.end()) continue;
        nodes.insert(s.a);
        nodes.insert(s.b);
        ++edges;
    }
    return {nodes, edges};
}

}  // namespace

MeshStatistics computeStatistics(const MeshData& mesh, nglib::Ng_Mesh* netgenMesh, const Geometry& g,
                                 const Model& model) {
    MeshStatistics st;
    st.nodes = static_cast<int>(mesh.nodes.size());
    st.elements = static_cast<int>(mesh.triangles.size());
    // One slot per sub-domain from the start, so a sub-domain that received no elements still
    // reports 0.
    st.elementsPerSubdomain.assign(g.subdomains.size(), 0);
    st.areaPerSubdomain.assign(g.subdomains.size(), 0.0);
    // Numbers outside the known sub-domains are passed over, so the per-sub-domain counts can add
    // up to less than st.elements.
    for (int d : mesh.subdomains)
        if (d >= 1 && d <= static_cast<int>(g.subdomains.size())) ++st.elementsPerSubdomain[d - 1];

    // Adjacency (the node itself included) and element shape.
    std::vector<std::vector<int>> adjacent(mesh.nodes.size() + 1);
    std::set<std::pair<int, int>> edgeSet;
    // Starting values no element can exceed, so the first one measured replaces them.
    st.minAngleDegrees = 180.0;
    st.smallestElementArea = 1e300;
    for (std::size_t e = 0; e < mesh.triangles.size(); ++e) {
        const auto& t = mesh.triangles[e];
        const Point p0 = mesh.nodes[t[0] - 1], p1 = mesh.nodes[t[1] - 1], p2 = mesh.nodes[t[2] - 1];
        // An element without a sub-domain entry gets 0: it still takes part in the angle and
        // smallest-area figures, but adds to no sub-domain's area.
        const int d = e < mesh.subdomains.size() ? mesh.subdomains[e] : 0;
        for (int i = 0; i < 3; ++i) {
            const int a = t[i], b = t[(i + 1) % 3];
            // An edge inside the mesh is met once from each of its two triangles. Ordering its
            // ends turns (7, 3) and (3, 7) into the same pair, so the set keeps it once and no
            // neighbour is counted twice.
            edgeSet.insert(std::minmax(a, b));
            // Angles in the frame where the medium is isotropic (where the
            // shape decides the conditioning and the interpolation).
            const Point pa = g.frame.toIsotropic(mesh.nodes[a - 1]), pb = g.frame.toIsotropic(mesh.nodes[b - 1]),
                        pc = g.frame.toIsotropic(mesh.nodes[t[(i + 2) % 3] - 1]);
            // The angle at corner a, between the edges to the other two corners. Rounding can push
            // the product of two unit vectors just past 1, where acos gives NaN; NaN would fail
            // the comparison below and the thinnest elements would go unnoticed, hence the clamp.
            const double angle = std::acos(std::clamp(dot(unit(pb - pa), unit(pc - pa)), -1.0, 1.0)) * 180.0 / M_PI;
            // Inside a barrier the elements only have to stop flow: long thin
            // ones there are harmless and are not counted.
            const bool barrier = d >= 1 && d <= static_cast<int>(g.subdomains.size()) &&
                                 g.subdomains[d - 1].kind == Subdomain::Kind::barrier;
            if (!barrier && angle < st.minAngleDegrees) {
                st.minAngleDegrees = angle;
                // The angle is measured in the isotropic frame, but its place is given in the
                // mesh's own coordinates, so that it can be found in the model.
                st.minAngleAt = (1.0 / 3.0) * (p0 + p1 + p2);
                st.minAngleSubdomain = d;
            }
        }
        // Half the cross product of two sides. No absolute value is taken, so a triangle listed in
        // the opposite direction would count as negative and show up as the smallest area.
        const double area = 0.5 * cross(p1 - p0, p2 - p0);
        st.smallestElementArea = std::min(st.smallestElementArea, area);
        if (d >= 1 && d <= static_cast<int>(g.subdomains.size())) st.areaPerSubdomain[d - 1] += area;
    }
    // Without triangles the starting values would be reported as results, so both become 0.
    if (mesh.triangles.empty()) st.minAngleDegrees = st.smallestElementArea = 0.0;
    for (const auto& [a, b] : edgeSet) {
        adjacent[a].push_back(b);
        adjacent[b].push_back(a);
    }
    // Slot 0 stays empty because node numbers start at 1. The node itself adds one, so a node with
    // six neighbours counts 7; on a tie the lowest-numbered node is kept.
    for (std::size_t n = 1; n < adjacent.size(); ++n) {
        const int count = static_cast<int>(adjacent[n].size()) + 1;
        if (count > st.maxNeighbours) {
            st.maxNeighbours = count;
            st.maxNeighboursNode = static_cast<int>(n);
        }
    }

    // Tag a copy of the records exactly as the library will: its own mesh
    // import and its own tagging.
    SolverRecords r = g.records;
    // The import has to come first, since the three calls after it read its tables. They fill in
    // the wells, boundary and segments of r, which the rest of the function compares with the mesh
    // segments.
    const MeshTables tables = importMesh(netgenMesh);
    tagWellNodes(r.wells, tables.nodeTable, tables.nodeCount);
    tagBoundaryNodes(r.boundary, tables.nodeTable, tables.nodeCount);
    collectLineElements(r.wells, r.segments, tables.nodeTable, tables.elementTable, tables.elementCount);

    // The same index i is used in r.wells, model.wells and g.wells and in the feature ids, so all
    // of them must list the wells in the same order.
    for (std::size_t i = 0; i < r.wells.size(); ++i) {
        const WellRecord& w = r.wells[i];
        WellTagging wt;
        wt.name = model.wells[i].name;
        const std::string path = "wells[" + std::to_string(i) + "]";
        wt.productionNodes = static_cast<int>(w.nodes.size());
        if (w.type == 0) {
            // Each distinct mesh node on this well's wellbore curves should be found as a
            // production node.
            wt.expectedProductionNodes =
                static_cast<int>(onCurves(mesh, g, {FeatureKind::wellbore, static_cast<int>(i), 0}).first.size());
        } else if (w.type == 1) {
            // The centre node both wings start from, or (a wellbore circle
            // meshed) the two nodes where they leave it.
            wt.expectedProductionNodes = w.radius > 0.0 ? 2 : 1;
            for (int k = 0; k < 2; ++k) {
                const FeatureId id{FeatureKind::wing, static_cast<int>(i), k};
                // Line elements are mesh edges, so they are compared with the edge count, the
                // second value of onCurves, and not with its nodes.
                wt.lineElements.push_back({path + ".fracture (wing " + std::to_string(k + 1) + ")",
                                           static_cast<int>(w.wings[k].lineElements.size()), onCurves(mesh, g, id).second});
            }
        } else {
            // Crossings at exactly equal coordinates are one node: (0, 0), (0, 0) and (50, 0) give
            // an expected count of 2.
            std::set<std::pair<double, double>> crossings;
            for (const Point& c : g.wells[i].crossings) crossings.insert({c.x, c.y});
            wt.expectedProductionNodes = static_cast<int>(crossings.size());
            for (std::size_t f = 0; f < w.fractures.size(); ++f) {
                // The records hold two halves per fracture, one after the other: f = 5 is fracture
                // 2, and f % 2 + 1 makes it half 2 in the path below.
                const int fracture = static_cast<int>(f / 2);
                const FeatureId id{FeatureKind::pathFracture, static_cast<int>(i), fracture};
                // The mesh edges of both halves carry the fracture's owner;
                // split them by the half they lie on.
                int expected = 0;
                for (const MeshData::Segment& s : mesh.segments) {
                    const auto& owners = g.curves[s.curve - 1].owners;
                    if (std::find(owners.begin(), owners.end(), id) == owners.end()) continue;
                    // Both ends must lie on this half, as an edge that only touches it with one
                    // end is not part of it. The segment's node numbers index the library's table
                    // here, which relies on the import numbering the nodes as the mesh does.
                    if (onFeature(tables.nodeTable, s.a, w.fractures[f]) && onFeature(tables.nodeTable, s.b, w.fractures[f]))
                        ++expected;
                }
                wt.lineElements.push_back({path + ".fractures[" + std::to_string(fracture) + "] (half " +
                                               std::to_string(f % 2 + 1) + ")",
                                           static_cast<int>(w.fractures[f].lineElements.size()), expected});
            }
        }
        st.wells.push_back(wt);
    }

    const OuterBoundary& b = r.boundary;
    std::set<int> tagged;
    // Shape 0 has a single node list and no separate edges, so its per-edge figures are one entry.
    if (b.shape == 0) {
        st.boundaryNodesPerEdge.assign(1, static_cast<int>(b.nodes.size()));
        tagged.insert(b.nodes.begin(), b.nodes.end());
    } else {
        for (const EdgeRecord& e : b.edges) {
            st.boundaryNodesPerEdge.push_back(static_cast<int>(e.nodes.size()));
            // The set makes the total one of distinct nodes: a node listed under two edges would
            // count in both per-edge figures but once here.
            tagged.insert(e.nodes.begin(), e.nodes.end());
        }
    }
    st.boundaryNodes = static_cast<int>(tagged.size());
    std::set<int> onBoundary;
    for (const MeshData::Segment& s : mesh.segments) {
        const GeometryCurve& c = g.curves[s.curve - 1];
        // One owner of the boundary kind is enough, so a curve shared with another feature still
        // counts as boundary.
        for (const FeatureId& o : c.owners)
            if (o.kind == FeatureKind::boundary) {
                onBoundary.insert(s.a);
                onBoundary.insert(s.b);
            }
    }
    st.expectedBoundaryNodes = static_cast<int>(onBoundary.size());

    for (std::size_t s = 0; s < r.segments.size(); ++s) {
        // Conductive segments are owned by their index alone, so the last part of the id is 0.
        const FeatureId id{FeatureKind::conductive, static_cast<int>(s), 0};
        st.segments.push_back(
            {featurePath(id), static_cast<int>(r.segments[s].lineElements.size()), onCurves(mesh, g, id).second});
    }
    return st;
}

// Capacities are tested first, then the wells, the conductive segments and the boundary; the first
// failure throws and the later tests do not run. A mesh exactly at a capacity passes.
void checkMeshForLibrary(const MeshStatistics& st) {
    const std::string coarser = "; make the mesh coarser (larger mesh.farSize, mesh.wellSize or mesh.fractureSize)";
    if (st.nodes > kLargeMeshNodes)
        throw ModelError("mesh", std::to_string(st.nodes) + " nodes, more than the library's " +
                                     std::to_string(kLargeMeshNodes) + coarser);
    if (st.elements > kLargeMeshElements)
        throw ModelError("mesh", std::to_string(st.elements) + " elements, more than the library's " +
                                     std::to_string(kLargeMeshElements) + coarser);
    // The count includes the node itself, so the message takes one off both sides to speak of
    // neighbours only: a count of 9 against a capacity of 8 would read as 8 neighbours, more than
    // 7.
    if (st.maxNeighbours > kNeighbourCapacity)
        throw ModelError("mesh", "node " + std::to_string(st.maxNeighboursNode) + " has " +
                                     std::to_string(st.maxNeighbours - 1) + " neighbours, more than the library's " +
                                     std::to_string(kNeighbourCapacity - 1) + "; lower mesh.grading");
    for (std::size_t i = 0; i < st.wells.size(); ++i) {
        const WellTagging& w = st.wells[i];
        const std::string path = "wells[" + std::to_string(i) + "]";
        // Equal counts are not enough: 0 found and 0 expected would agree on a well that nothing
        // can flow into, so zero is refused too.
        if (w.productionNodes != w.expectedProductionNodes || w.productionNodes == 0)
            throw ModelError(path, "the library would take " + std::to_string(w.productionNodes) +
                                       " production nodes where the mesh has " +
                                       std::to_string(w.expectedProductionNodes) +
                                       " (its circle test is absolute on squared lengths, 1e-6 m²: use a larger "
                                       "wellbore radius, or keep other features away from the well)");
        // A wing or half-fracture with no mesh edge at all is refused as well, even though 0
        // equals 0.
        for (const FeatureTagging& f : w.lineElements)
            if (f.tagged != f.expected || f.expected == 0)
                throw ModelError(f.path, "the library would find " + std::to_string(f.tagged) + " mesh edges on it where the mesh has " +
                                             std::to_string(f.expected));
    }
    for (const FeatureTagging& f : st.segments)
        if (f.tagged != f.expected || f.expected == 0)
            throw ModelError(f.path, "the library would find " + std::to_string(f.tagged) + " mesh edges on it where the mesh has " +
                                         std::to_string(f.expected));
    // The totals of distinct nodes are compared; the per-edge counts are only reported.
    if (st.boundaryNodes != st.expectedBoundaryNodes)
        throw ModelError("boundary", "the library would tag " + std::to_string(st.boundaryNodes) +
                                         " boundary nodes where the mesh has " + std::to_string(st.expectedBoundaryNodes));
}

// The ordered type writes the keys in the order they are set here. g must be the geometry the
// statistics were computed from, because sub-domains and wells are matched by index.
nlohmann::ordered_json statisticsToJson(const MeshStatistics& st, const Geometry& g) {
    using oj = nlohmann::ordered_json;
    oj out;
    out["nodes"] = st.nodes;
    out["elements"] = st.elements;
    oj subs = oj::array();
    for (std::size_t d = 0; d < g.subdomains.size(); ++d) {
        const Subdomain& s = g.subdomains[d];
        oj sj;
        sj["number"] = d + 1;
        sj["label"] = s.label;
        sj["permeabilityMultiplier"] = s.permeabilityMultiplier;
        sj["storageMultiplier"] = s.storageMultiplier;
        sj["elements"] = st.elementsPerSubdomain[d];
        subs.push_back(sj);
    }
    out["subdomains"] = subs;
    out["maxMatrixEntriesPerRow"] = st.maxNeighbours;
    out["minAngleDegrees"] = st.minAngleDegrees;
    oj wells = oj::array();
    for (std::size_t i = 0; i < st.wells.size(); ++i) {
        const WellTagging& w = st.wells[i];
        const WellGeometry& wg = g.wells[i];
        oj wj;
        wj["name"] = w.name;
        wj["productionNodes"] = w.productionNodes;
        // The keys from here to the damaged ring are written only where they apply, so a reader of
        // the output must allow for their absence.
        if (wg.holeRadius > 0.0) wj["meshedWellboreRadius"] = wg.holeRadius;
        if (wg.rateCorrection != 1.0) wj["rateAndStorageCorrection"] = wg.rateCorrection;
        if (wg.ringRadius > 0.0) {
            wj["damagedRingRadius"] = wg.ringRadius;
            wj["damagedRingPermeabilityRatio"] = wg.ringPermeabilityRatio;
        }
        if (!w.lineElements.empty()) {
            oj le = oj::object();
            // The path serves as the key, and since it names the wing or half, the two halves of
            // one fracture keep separate entries.
            for (const FeatureTagging& f : w.lineElements) le[f.path] = f.tagged;
            wj["lineElements"] = le;
        }
        wells.push_back(wj);
    }
    out["wells"] = wells;
    oj b;
    b["nodes"] = st.boundaryNodes;
    b["nodesPerEdge"] = st.boundaryNodesPerEdge;
    out["boundary"] = b;
    // Without conductive segments the key is left out altogether.
    if (!st.segments.empty()) {
        oj segs = oj::object();
        for (const FeatureTagging& f : st.segments) segs[f.path] = f.tagged;
        out["conductiveSegmentLineElements"] = segs;
    }
    return out;
}

}  // namespace welltest::app
