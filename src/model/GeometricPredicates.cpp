/*
 * Decides whether a point lies on a segment or a circle, comparing squared lengths and cross
 * products so that no root is needed. The segment test first drops points away from the infinite
 * line and then those beyond the segment's ends.
 */
#include "model/GeometricPredicates.h"

#include <algorithm>
#include <cmath>

#include "model/Capacities.h"

namespace welltest {

namespace {
// Fixed margin of the bounding-box test, independent of the tolerance.
constexpr double kBoxMargin = 0.001;
}  // namespace

bool pointOnSegment(const DataPoint& point, const DataPoint& start, const DataPoint& end,
                    double tolerance) {
    // For a segment from (0, 0) to (100, 0) and a point (50, y) this gives −100·y, so a tolerance
    // of 0.001 admits only |y| < 0.00001.
    const double c = (end.y - start.y) * point.x + (start.x - end.x) * point.y +
                     start.y * (end.x - start.x) - start.x * (end.y - start.y);
    // Written so that a NaN anywhere fails the comparison.
    if (!(std::fabs(c) < tolerance)) return false;
    // For a segment of zero length c is 0 at every finite point, which leaves the box alone to
    // decide.
    if (!(std::min(start.x, end.x) - kBoxMargin <= point.x &&
          point.x <= std::max(start.x, end.x) + kBoxMargin))
        return false;
    return std::min(start.y, end.y) - kBoxMargin <= point.y &&
           point.y <= std::max(start.y, end.y) + kBoxMargin;
}

bool pointOnEdge(const EdgeRecord& edge, const DataPoint& point, double tolerance) {
    return pointOnSegment(point, edge.start, edge.end, tolerance);
}

bool pointOnCircle(const DataPoint& point, const DataPoint& centre, double radius) {
    const double dx = point.x - centre.x;
    const double dy = point.y - centre.y;
    return std::fabs(dx * dx + dy * dy - radius * radius) < kCircleTolerance;
}

}  // namespace welltest
