/*
 * Checks the terms that line elements, such as fractures, add to the matrix, the capacity rows and
 * the right-hand side, on a strip small enough to work out by hand. A case is built, its neighbour
 * lists fix which node pairs have a slot, and the assembly then writes into those slots. Wells and
 * storativity are varied to separate conduction, capacity and well terms. A last test fixes the
 * order in which the features are gathered.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fem/NeighbourLists.h"
#include "fem/SegmentAssembly.h"
#include "support/EngineCase.h"

using namespace welltest;
using namespace welltest::testing;

namespace {

// Nodes 1, 2, 3 on y = 0 at x = 0, 1, 3 and nodes 4, 5, 6 above them, in
// four triangles, so that the fracture nodes are neighbours.
EngineCase stripCase() {
    EngineCase c;
    // Nodes are numbered from 1 in the order they are added, which the triangles below rely on.
    for (double x : {0.0, 1.0, 3.0}) c.addNode(x, 0.0);
    for (double x : {0.0, 1.0, 3.0}) c.addNode(x, 1.0);
    c.addTriangle(1, 2, 5);
    c.addTriangle(1, 5, 4);
    c.addTriangle(2, 3, 6);
    c.addTriangle(2, 6, 5);
    c.diffusivity = 4.0;
    return c;
}

SegmentFeature fracture(std::vector<std::vector<int>> lines, double storativity = 0.5) {
    SegmentFeature f;
    f.length = 3.0;
    f.dimensionlessConductivity = 8.0;
    f.storativity = storativity;
    for (auto& nodes : lines) {
        LineElement line;
        line.nodes = std::move(nodes);
        f.lineElements.push_back(line);
    }
    return f;
}

struct Assembled {
    NeighbourLists lists;
    StepSystem system;
    std::vector<double> b;
    // The matrix and the capacity rows share one slot layout, so a single search of the lists
    // serves both. The pair must be neighbours; findEntry is used where it may not be.
    double at(int r, int c) const { return system.matrixRows[findSlot(lists, r, c)]; }
    double capacityAt(int r, int c) const { return system.segmentCapacityRows[findSlot(lists, r, c)]; }
};

Assembled assemble(const EngineCase& c, const std::vector<double>& p, double dt, double t) {
    Assembled out;
    // The lists come first, because their entry count sizes the system. The right-hand side starts
    // at zero, so what it holds afterwards comes from the segments alone.
    buildNeighbourLists(c.elementCount(), c.nodeCount(), c.elementTable, out.lists);
    out.system.prepare(c.model(), out.lists.entryCount());
    out.b.assign(c.nodeCount(), 0.0);
    const auto working = collectWorkingSegments(c.segments, c.wells, static_cast<int>(c.wells.size()));
    assembleSegments(c.model(), out.lists, out.system, working, p.data(), out.b.data(), dt, t);
    return out;
}

}  // namespace

// Node 2 is where the fracture's two line elements meet, node 3 its end:
// both are production nodes. Node 2 takes the well terms once per line
// element, node 3 once.
TEST(AssembleSegments, ProductionNodeInsideAFractureTakesTheWellTermsTwice) {
    EngineCase c = stripCase();
    c.segments.push_back(fracture({{1, 2}, {2, 3}}));
    const double rate = 0.7, storage = 0.2, dt = 0.5;
    c.addWell({2, 3}, 10.0, rate, storage);
    // Zero pressures keep the capacity terms out of the right-hand side and leave the well rate
    // alone there.
    const Assembled a = assemble(c, std::vector<double>(6, 0.0), dt, 1.0);

    // With these numbers etaF is 8 · 4 / 0.5 = 64, wellStorage 9.6 and lineCapacity 24 / 96 =
    // 0.25. Node 2 thus has a capacity of 19.7 and node 3 half that, 9.85; their right-hand sides
    // are −33.6 and −16.8.
    const double ell = 3.0, f = 8.0, etaF = f * c.diffusivity / 0.5;
    const double wellStorage = (1.0 / dt) * f * ell * storage;
    const double lineCapacity = ell * f / (3.0 * etaF * dt);
    EXPECT_DOUBLE_EQ(a.b[0], 0.0);
    EXPECT_DOUBLE_EQ(a.b[1], 2 * (-ell * f * rate));
    EXPECT_DOUBLE_EQ(a.b[2], -ell * f * rate);
    EXPECT_NEAR(a.capacityAt(2, 2), 2 * lineCapacity + 2 * wellStorage, 1e-12);
    EXPECT_NEAR(a.capacityAt(3, 3), lineCapacity + wellStorage, 1e-12);
    EXPECT_NEAR(a.capacityAt(1, 1), lineCapacity, 1e-12);
    // Conduction scales with 1/L (L = 1 and 2), capacity does not.
    EXPECT_NEAR(a.at(1, 1), ell * f * (1.0 / 1.0 + 1.0 / (3.0 * etaF * dt)), 1e-12);
    // Half the diagonal's capacity share less the conduction over L = 2: 0.125 − 12 = −11.875.
    EXPECT_NEAR(a.at(2, 3), ell * f * (1.0 / (6.0 * etaF * dt) - 1.0 / 2.0), 1e-12);
    EXPECT_NEAR(a.at(3, 2), a.at(2, 3), 0.0);
    EXPECT_NEAR(a.at(3, 3) - a.capacityAt(3, 3), ell * f / 2.0, 1e-12);
}

// Three pairs from a flat triangle: only the first is a line element. A pair
// whose ends are not neighbours cannot be coupled and adds nothing at all.
TEST(AssembleSegments, OnlyTheFirstPairOfALineElementAndOnlyNeighbours) {
    EngineCase c = stripCase();
    c.segments.push_back(fracture({{1, 2, 1, 5, 2, 5}, {1, 6}}));
    const Assembled a = assemble(c, std::vector<double>(6, 1.0), 0.5, 0.5);
    EXPECT_NE(a.at(1, 2), 0.0);
    // Nodes 1 and 5 share a triangle, so the slot exists; zero means that the second pair was left
    // out.
    EXPECT_EQ(a.at(1, 5), 0.0);
    EXPECT_EQ(a.at(2, 5), 0.0);
    EXPECT_EQ(findEntry(a.lists, 1, 6), -1);
    for (int r : {3, 4, 5, 6}) EXPECT_EQ(a.b[r - 1], 0.0) << r;
    // A pair given up halfway would have left its share on this diagonal.
    EXPECT_EQ(a.at(6, 6), 0.0);
}

TEST(AssembleSegments, FeatureWithoutStorageHasOnlyConduction) {
    EngineCase c = stripCase();
    c.segments.push_back(fracture({{1, 2}}, 0.0));
    // Pressures of 3 would put any capacity term into the right-hand side, so the zero there tells
    // as much as the zero capacity.
    const Assembled a = assemble(c, std::vector<double>(6, 3.0), 0.5, 0.5);
    EXPECT_DOUBLE_EQ(a.at(1, 1), 3.0 * 8.0);
    EXPECT_DOUBLE_EQ(a.at(1, 2), -3.0 * 8.0);
    EXPECT_EQ(a.capacityAt(1, 1), 0.0);
    EXPECT_EQ(a.b[0], 0.0);
}

TEST(CollectWorkingSegments, CallersSegmentsFirstThenWingsAndFractures) {
    std::vector<SegmentFeature> segments(2);
    std::vector<WellRecord> wells(4);
    wells[0].type = 1;
    wells[1].type = 0;
    wells[2].type = 2;
    wells[2].fractures.resize(3);
    wells[3].type = 7;
    wells[3].fractures.resize(2);
    const auto working = collectWorkingSegments(segments, wells, 4);
    // Type 1 gives its two wings and type 2 its fractures. Types 0 and 7 give nothing, though the
    // type 7 well has two fractures. The comparison is by address: the result points into the
    // caller's vectors, which must outlive it unchanged.
    const std::vector<const SegmentFeature*> expected = {
        &segments[0], &segments[1], &wells[0].wings[0], &wells[0].wings[1],
        &wells[2].fractures[0], &wells[2].fractures[1], &wells[2].fractures[2]};
    EXPECT_EQ(working, expected);
}
