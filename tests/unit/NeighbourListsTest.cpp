/*
 * Checks buildNeighbourLists, which gives each node the nodes it shares a triangle with, itself
 * included, in order of first arrival. The lists lie end to end in one array, located by rowStart
 * and counts. findEntry returns a position within a node's list, findSlot a position in the whole
 * array. Nodes and elements count from 1, so index 0 is a filler in the tables.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/EngineCase.h"
#include "fem/NeighbourLists.h"

using namespace welltest;
using welltest::testing::countOccurrences;

namespace {

const std::string kTooManyNeighbours =
    "\xd6\xdc\xb1\xdf\xcf\xe0\xc1\xda\xbd\xda\xb5\xe3\xb6\xe0\xd3\xda\xc9\xe8\xd6\xc3\xca\xfd\n";

std::vector<int> listOf(const NeighbourLists& lists, int r) {
    auto span = lists.of(r);
    return {span.begin(), span.end()};
}

NeighbourLists build(const std::vector<std::array<int, 3>>& elements, int nodeCount) {
    NeighbourLists lists;
    // Row 0 of the table is the filler, so the number of elements is one less than its size.
    buildNeighbourLists(static_cast<int>(elements.size()) - 1, nodeCount, elements, lists);
    return lists;
}

}  // namespace

TEST(NeighbourLists, OneTriangle) {
    const NeighbourLists lists = build({{0, 0, 0}, {1, 2, 3}}, 3);
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(listOf(lists, r), (std::vector<int>{1, 2, 3})) << "node " << r;
    EXPECT_EQ(lists.entryCount(), 9);
    // The list of node r runs from rowStart[r] up to, but not including, rowStart[r + 1]. That
    // takes nodeCount + 2 entries, the last being the total.
    EXPECT_EQ(lists.rowStart, (std::vector<int>{0, 0, 3, 6, 9}));
    EXPECT_EQ(lists.nodes, (std::vector<int>{1, 2, 3, 1, 2, 3, 1, 2, 3}));
}

TEST(NeighbourLists, TwoTrianglesKeepFirstArrivalOrder) {
    const NeighbourLists lists = build({{0, 0, 0}, {1, 2, 3}, {2, 4, 3}}, 4);
    EXPECT_EQ(listOf(lists, 1), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(listOf(lists, 2), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(listOf(lists, 3), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(listOf(lists, 4), (std::vector<int>{2, 4, 3}));  // the diagonal is not first
    EXPECT_EQ(lists.entryCount(), 14);
    EXPECT_EQ(lists.counts, (std::vector<int>{0, 3, 4, 4, 3}));
    EXPECT_EQ(findEntry(lists, 4, 4), 1);
    EXPECT_EQ(findEntry(lists, 4, 1), -1);
    // The lists of nodes 1 and 2 fill 3 + 4 = 7 slots, and node 4 is at position 3 in the list of
    // node 3.
    EXPECT_EQ(findSlot(lists, 3, 4), 7 + 3);
}

TEST(NeighbourLists, NodeOfNoTriangleHasAnEmptyList) {
    const NeighbourLists lists = build({{0, 0, 0}, {1, 2, 4}}, 4);
    // A node outside all triangles lacks even its own diagonal entry, so findEntry returns −1 for
    // it.
    EXPECT_EQ(lists.counts[3], 0);
    EXPECT_EQ(findEntry(lists, 3, 3), -1);
    EXPECT_EQ(lists.rowStart[3], lists.rowStart[4]);
    EXPECT_EQ(lists.entryCount(), 9);
}

// A closed fan of n triangles gives its centre 1 + n entries: the message is
// written once per entry beyond the 40th, and the entries are all kept.
TEST(NeighbourLists, OverCapacityListsWarnPerExtraEntryAndKeepEveryEntry) {
    struct Case { int triangles; int messages; };
    for (const Case c : {Case{39, 0}, Case{40, 1}, Case{45, 6}}) {
        const auto fan = welltest::testing::fanCase(c.triangles);
        ::testing::internal::CaptureStdout();
        const NeighbourLists lists = build(fan.elementTable, fan.nodeCount());
        const std::string out = ::testing::internal::GetCapturedStdout();
        // With 45 triangles the centre has 46 entries, which is 6 beyond 40 and so 6 messages.
        EXPECT_EQ(countOccurrences(out, kTooManyNeighbours), c.messages) << c.triangles << " triangles";
        // The total length leaves no room for other output.
        EXPECT_EQ(out.size(), c.messages * kTooManyNeighbours.size());
        ASSERT_EQ(lists.counts[1], c.triangles + 1);
        for (int k = 0; k <= c.triangles; ++k) EXPECT_EQ(findEntry(lists, 1, k + 1), k);
        // Rim nodes: centre, itself, its two rim neighbours.
        EXPECT_EQ(lists.counts[2], 4);
        EXPECT_EQ(lists.entryCount(), c.triangles + 1 + 4 * c.triangles);
    }
}
