/*
 * Pins down when two LineElement records compare equal: the node count and the node numbers, in
 * whatever order, decide it. Each row is compared in both directions, so the operator must also be
 * symmetric.
 */
#include <gtest/gtest.h>

#include <welltest/records.h>

using welltest::LineElement;

namespace {
// nodeCount is stored apart from the length of the list, so a row can hold four or six numbers and
// still keep the default count of 2.
LineElement line(std::vector<int> nodes, int nodeCount = 2, std::vector<double> values = {}) {
    LineElement l;
    l.nodeCount = nodeCount;
    l.nodes = std::move(nodes);
    l.values = std::move(values);
    return l;
}
}  // namespace

TEST(LineElement, EqualityIsByNodeCountAndSortedNodes) {
    struct Case { LineElement a, b; bool equal; const char* what; };
    const Case cases[] = {
        {line({5, 9}), line({9, 5}), true, "order of the two nodes"},
        {line({5, 9}), line({5, 9, 9, 5}), false, "different lengths"},
        {line({5, 9}), line({5, 9}, 3), false, "different node counts"},
        {line({5, 9}, 2, {1.0}), line({9, 5}, 2, {2.0, 3.0}), true, "values take no part"},
        {line({1, 2, 1, 3, 2, 3}), line({3, 2, 2, 1, 3, 1}), true, "six numbers, any order"},
        {line({5, 9}), line({5, 8}), false, "different nodes"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.what;
        EXPECT_EQ(c.b == c.a, c.equal) << c.what << " (swapped)";
    }
}
