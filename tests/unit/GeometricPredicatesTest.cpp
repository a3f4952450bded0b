/*
 * Checks pointOnSegment against hand-placed points: near the line, past an end, on an end, around
 * a segment of zero length, and NaN. Each row runs twice, the second time with the segment's ends
 * swapped, and must give the same answer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/GeometricPredicates.h"

using welltest::DataPoint;
using welltest::pointOnSegment;

namespace {
DataPoint pt(double x, double y) { DataPoint p; p.x = x; p.y = y; return p; }

struct Case { const char* what; DataPoint a, b, p; bool expected; };
}  // namespace

TEST(PointOnSegment, TableOfCases) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"just off the line (c = -0.0005)", pt(0, 0), pt(10, 0), pt(5, 0.00005), true},
        {"too far off the line (|c| = 0.002)", pt(0, 0), pt(10, 0), pt(5, 0.0002), false},
        {"beyond B inside the margin", pt(0, 0), pt(10, 0), pt(10.0005, 0), true},
        {"beyond B outside the margin", pt(0, 0), pt(10, 0), pt(10.002, 0), false},
        {"start point", pt(1, 2), pt(7, -3), pt(1, 2), true},
        {"end point", pt(1, 2), pt(7, -3), pt(7, -3), true},
        {"collinear, beyond the end in y", pt(0, 0), pt(0, 5), pt(0, 5.01), false},
        {"vertical, 0.0009 to the right (|c| = 0.0045)", pt(3, 0), pt(3, 5), pt(3.0009, 2), false},
        {"degenerate segment: box around A", pt(2, 2), pt(2, 2), pt(2.0009, 1.9995), true},
        {"degenerate segment: outside the box", pt(2, 2), pt(2, 2), pt(2.01, 2), false},
        {"NaN point", pt(0, 0), pt(10, 0), pt(nan, 0), false},
    };
    for (const Case& c : cases) {
        // The margin 0.001 bounds the cross product c, not the distance, so longer segments are
        // stricter. On a segment of length 10, a point 0.00005 off gives |c| = 0.0005 and passes,
        // while 0.0002 off gives 0.002 and fails.
        EXPECT_EQ(pointOnSegment(c.p, c.a, c.b, 0.001), c.expected) << c.what;
        EXPECT_EQ(pointOnSegment(c.p, c.b, c.a, 0.001), c.expected) << c.what << " (A, B swapped)";
    }
}
