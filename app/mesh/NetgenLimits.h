// What Netgen can mesh safely. Its mesh-size tree keeps box centres in
// single precision (24 bits): boxes smaller than a few units in the last
// place of their coordinates fall on one another, and the tree's recursion
// then runs until the stack overflows. Netgen crashed on a model 1.4e8
// smallest elements across and failed on elements under one unit in the
// last place of their coordinates; the limits below keep a factor of ten
// and four from those.
#pragma once

#include "geometry/GeometryBuilder.h"

namespace welltest::app {

// Largest ratio of the model's extent to its smallest element.
inline constexpr double kMaxNetgenScaleRatio = 1e7;
// Smallest ratio of an element to its distance from the origin: four units
// in the last place of a single-precision coordinate.
inline constexpr double kMinNetgenRelativeSize = 0x1p-21;

// Throws ModelError naming the features of the curve whose elements break
// either limit (a feature too fine for the model's size, features that
// leave a sliver of a curve between them, a model far from the origin).
void checkGeometryForNetgen(const Geometry& geometry);

}  // namespace welltest::app
