// Is a mesh node on a segment? The one geometric test behind all tagging.
#pragma once

#include <welltest/records.h>

namespace welltest {

// True when |cross(B − A, P − A)| < tolerance (an unnormalised cross product,
// in m², so the admitted distance from the line shrinks as the segment grows)
// and P lies in the bounding box of A and B widened by 0.001 m on each side.
// Any comparison with a non-number gives false.
bool pointOnSegment(const DataPoint& point, const DataPoint& start, const DataPoint& end,
                    double tolerance);

// pointOnSegment(point, edge.start, edge.end, tolerance).
bool pointOnEdge(const EdgeRecord& edge, const DataPoint& point, double tolerance);

// |(x − cx)² + (y − cy)² − r²| < 0.000001, strictly: the tolerance is absolute
// and on squared lengths.
bool pointOnCircle(const DataPoint& point, const DataPoint& centre, double radius);

}  // namespace welltest
