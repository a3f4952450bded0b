// The parts of a model a mesh picture shows: the whole model, or the
// neighbourhood of one well.
#pragma once

#include <optional>

#include "geometry/GeometryBuilder.h"

namespace welltest::app {

// A square of the model plane.
struct Window {
    Point lower, upper;
    double side() const { return upper.x - lower.x; }
    bool contains(Point p) const { return p.x >= lower.x && p.x <= upper.x && p.y >= lower.y && p.y <= upper.y; }
};

Window modelWindow(const Geometry& geometry);

// Points along a geometry curve, its arcs in chords of at most 4°.
std::vector<Point> curvePoints(const GeometryCurve& curve);

// Around well i: the well itself (wellbore and damaged ring, fracture wings,
// or path and fractures) and the nearest feature of the model that is not
// the well's own (a fault, a zone's edge, a natural fracture, another well,
// the boundary), as long as that lies within half the model's size; farther
// features are left to the picture of the whole model.
Window wellWindow(const Model& model, const Geometry& geometry, std::size_t well);

// A close-up of a vertical well's wellbore and damaged ring, when the
// neighbourhood of wellWindow is too wide to show them.
std::optional<Window> wellboreWindow(const Model& model, const Geometry& geometry, std::size_t well);

}  // namespace welltest::app
