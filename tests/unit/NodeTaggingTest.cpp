#include <gtest/gtest.h>

#include <cmath>

#include "model/NodeTagging.h"
#include "support/ModelRecords.h"

using namespace welltest;
using welltest::testing::edge;
using welltest::testing::point;
using welltest::testing::segment;
using welltest::testing::verticalWell;

namespace {

std::vector<DataPoint> nodes(std::initializer_list<std::pair<double, double>> xy) {
    std::vector<DataPoint> table(1);  // slot 0 unused
    for (auto [x, y] : xy) table.push_back(point(x, y));
    return table;
}

std::vector<std::vector<int>> nodeLists(const std::vector<LineElement>& lines) {
    std::vector<std::vector<int>> out;
    for (const LineElement& l : lines) out.push_back(l.nodes);
    return out;
}

}  // namespace

// Wells of every type around one node layout; the circle tolerance is
// absolute on squared lengths.
TEST(TagWellNodes, EachWellTypeTakesItsOwnProductionNodes) {
    const auto table = nodes({
        {0.1, 0.0},                              // 1: circle, wing 1
        {0.0, 0.1},                              // 2: circle only
        {0.5, 0.0},                              // 3: wing 1, fracture 1 × wellbore edge 1
        {std::sqrt(0.01 + 0.9e-6), 0.0},         // 4: |d² − r²| = 0.9e-6: on the circle
        {std::sqrt(0.01 + 1.5e-6), 0.0},         // 5: |d² − r²| = 1.5e-6: off the circle
        {1.0, 0.0},                              // 6: fracture 2 × both wellbore edges
        {1.0, 0.5},                              // 7: fracture 2 only
    });

    std::vector<WellRecord> wells;
    wells.push_back(verticalWell(0, 0, 0.1));
    WellRecord fractured = verticalWell(0, 0, 0.1);
    fractured.type = 1;
    fractured.wings = {segment(0.1, 0, 1, 0, 0.9), segment(-0.1, 0, -1, 0, 0.9)};
    wells.push_back(fractured);
    WellRecord multi;
    multi.type = 2;
    multi.fractures = {segment(0.5, -1, 0.5, 1, 2), segment(1, -1, 1, 1, 2), segment(1, -2, 1, 2, 4)};
    multi.wellbore = {edge(0, 0, 1, 0), edge(1, 0, 3, 0)};
    wells.push_back(multi);
    WellRecord noType = verticalWell(0, 0, 0.1);
    noType.type = 7;
    wells.push_back(noType);

    tagWellNodes(wells, table, 7);
    EXPECT_EQ(wells[0].nodes, (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(wells[1].nodes, (std::vector<int>{1, 4}));
    EXPECT_EQ(wells[2].nodes, (std::vector<int>{3, 6})) << "a crossing of several features is listed once";
    EXPECT_TRUE(wells[3].nodes.empty());

    // A second call lists circle nodes again, but not a type-2 well's nodes.
    tagWellNodes(wells, table, 7);
    EXPECT_EQ(wells[0].nodes, (std::vector<int>{1, 2, 4, 1, 2, 4}));
    EXPECT_EQ(wells[1].nodes, (std::vector<int>{1, 4, 1, 4}));
    EXPECT_EQ(wells[2].nodes, (std::vector<int>{3, 6}));
}

TEST(TagWellNodes, FracturesThatMissTheWellboreGiveNoProductionNode) {
    const auto table = nodes({{0.5, 0.0}, {0.5, 2.0}});
    WellRecord multi;
    multi.type = 2;
    multi.fractures = {segment(0.5, 1, 0.5, 3, 2)};
    multi.wellbore = {edge(0, 0, 1, 0)};
    std::vector<WellRecord> wells{multi};
    tagWellNodes(wells, table, 2);
    EXPECT_TRUE(wells[0].nodes.empty());
}

TEST(TagBoundaryNodes, CornersGoToTheEarlierEdgeAndCirclesUseTheCircleTest) {
    const auto table = nodes({{0, 0}, {1, 0}, {1, 1}, {0.5, 0}, {0, 0.5}, {0.5, 0.5}});
    OuterBoundary square;
    square.shape = 1;
    square.edges = {edge(0, 0, 1, 0, 0), edge(1, 0, 1, 1), edge(1, 1, 0, 1), edge(0, 1, 0, 0)};
    tagBoundaryNodes(square, table, 6);
    EXPECT_EQ(square.edges[0].nodes, (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(square.edges[1].nodes, (std::vector<int>{3}));
    EXPECT_TRUE(square.edges[2].nodes.empty());
    EXPECT_EQ(square.edges[3].nodes, (std::vector<int>{5}));

    OuterBoundary shape2 = square;
    for (auto& e : shape2.edges) e.nodes.clear();
    shape2.shape = 2;
    tagBoundaryNodes(shape2, table, 6);
    EXPECT_EQ(shape2.edges[0].nodes, square.edges[0].nodes) << "shapes 1 and 2 are handled alike";

    OuterBoundary circle;
    circle.shape = 0;
    circle.centre = point(0.5, 0.5);
    circle.radius = 0.5;
    tagBoundaryNodes(circle, table, 6);
    EXPECT_EQ(circle.nodes, (std::vector<int>{4, 5}));

    OuterBoundary none = square;
    for (auto& e : none.edges) e.nodes.clear();
    none.shape = 3;
    tagBoundaryNodes(none, table, 6);
    for (const auto& e : none.edges) EXPECT_TRUE(e.nodes.empty());
}

// Triangles along the x axis: each edge on the segment once, first found
// first, a flat triangle as its three pairs.
TEST(CollectLineElements, EachEdgeOnceInOrderOfFirstElement) {
    const auto table = nodes({{0, 0}, {1, 0}, {2, 0}, {0.5, 1}, {1.5, 1}, {1, -1}});
    const std::vector<std::array<int, 3>> elements = {
        {0, 0, 0},
        {1, 2, 4},  // edge (1, 2)
        {2, 1, 6},  // the same edge found as (2, 1): dropped
        {2, 3, 5},  // edge (2, 3)
        {4, 5, 2},  // one node on the segment: nothing
        {1, 2, 3},  // flat: all three pairs
    };
    std::vector<SegmentFeature> segments{segment(0, 0, 2, 0, 2)};
    WellRecord fractured = verticalWell(0, 0, 0.1);
    fractured.type = 1;
    fractured.wings = {segment(0, 0, 1, 0, 1), segment(1.5, 1, 0.5, 1, 1)};
    WellRecord multi;
    multi.type = 2;
    multi.fractures = {segment(1, 0, 2, 0, 1)};
    WellRecord vertical = verticalWell(0, 0, 0.1);
    vertical.wings = fractured.wings;  // ignored for type 0
    std::vector<WellRecord> wells{fractured, multi, vertical};

    collectLineElements(wells, segments, table, elements, 5);
    using Lists = std::vector<std::vector<int>>;
    EXPECT_EQ(nodeLists(segments[0].lineElements), (Lists{{1, 2}, {2, 3}, {1, 2, 1, 3, 2, 3}}));
    // The flat triangle has only its edge (1, 2) on the shorter wing, found before.
    EXPECT_EQ(nodeLists(wells[0].wings[0].lineElements), (Lists{{1, 2}}));
    EXPECT_EQ(nodeLists(wells[0].wings[1].lineElements), (Lists{{4, 5}}));
    EXPECT_EQ(nodeLists(wells[1].fractures[0].lineElements), (Lists{{2, 3}}));
    EXPECT_TRUE(wells[2].wings[0].lineElements.empty());

    // A second call finds nothing new.
    collectLineElements(wells, segments, table, elements, 5);
    EXPECT_EQ(segments[0].lineElements.size(), 3u);
    EXPECT_EQ(wells[1].fractures[0].lineElements.size(), 1u);

    // Without elements nothing is collected.
    std::vector<SegmentFeature> fresh{segment(0, 0, 2, 0, 2)};
    collectLineElements(wells, fresh, table, elements, 0);
    EXPECT_TRUE(fresh[0].lineElements.empty());
}
