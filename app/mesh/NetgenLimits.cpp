/*
 * Refuses a geometry whose elements would be too small for Netgen, either against the width of the
 * model or against their distance from the origin. One pass over the curves finds the worst
 * offender for each limit, and the error names the features that own it. It needs the geometry
 * alone, so checkedGeometry can call it before any meshing.
 */
#include "mesh/NetgenLimits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "mesh/MeshSizeEstimate.h"
#include "model/ModelFile.h"

namespace welltest::app {

namespace {

std::string owners(const GeometryCurve& c) {
    std::string names;
    for (const FeatureId& id : c.owners) {
        const std::string p = featurePath(id);
        if (names.find(p) != std::string::npos) continue;
        names += (names.empty() ? "" : " and ") + p;
    }
    return names;
}

std::string approx(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3g", v);
    return buf;
}

// What sets a curve's size, for the message.
std::string cause(const Geometry& g, const GeometryCurve& c, double h) {
    const double len = std::hypot(c.b.x - c.a.x, c.b.y - c.a.y);
    if (!c.arc && h >= len)
        return "they leave a piece of the geometry " + approx(len) +
               " m long between them, as features that nearly meet do; make them meet or move them apart";
    return "the elements there are " + approx(h) + " m";
}

}  // namespace

void checkGeometryForNetgen(const Geometry& g) {
    // Without curves the bounds below would stay infinite.
    if (g.curves.empty()) return;
    double lowX = INFINITY, lowY = INFINITY, highX = -INFINITY, highY = -INFINITY;
    const auto extend = [&](Point p) {
        lowX = std::min(lowX, p.x), lowY = std::min(lowY, p.y);
        highX = std::max(highX, p.x), highY = std::max(highY, p.y);
    };
    for (const GeometryCurve& c : g.curves) {
        extend(c.a), extend(c.b);
        // An arc can bulge beyond its ends, so its control point widens the box too.
        if (c.arc) extend(c.control);
    }
    const double extent = std::hypot(highX - lowX, highY - lowY);

    // The curve that breaks a limit by the most, for each limit.
    std::size_t worstScale = g.curves.size(), worstPlace = g.curves.size();
    // Starting at 1 means a curve exactly at a limit passes.
    double scale = 1.0, place = 1.0;
    for (std::size_t i = 0; i < g.curves.size(); ++i) {
        const GeometryCurve& c = g.curves[i];
        const double h = curveElementSize(g, i);
        // Above 1 when the model is more than kMaxNetgenScaleRatio elements across; twice that
        // many gives 2.
        const double s = extent / (kMaxNetgenScaleRatio * h);
        // The negated comparison also catches a NaN, which s > scale would let through.
        if (!(s <= scale)) worstScale = i, scale = s;
        double far = std::max({std::fabs(c.a.x), std::fabs(c.a.y), std::fabs(c.b.x), std::fabs(c.b.y)});
        if (c.arc) far = std::max({far, std::fabs(c.control.x), std::fabs(c.control.y)});
        // Single precision loses fine steps far out: near 500,000 m neighbouring values are about
        // 0.03 m apart, so the smallest usable element grows with distance.
        const double p = kMinNetgenRelativeSize * far / h;
        if (!(p <= place)) worstPlace = i, place = p;
    }
    // If both limits are broken, the scale one is reported, as only one error can be thrown.
    if (worstScale < g.curves.size()) {
        const GeometryCurve& c = g.curves[worstScale];
        const double h = curveElementSize(g, worstScale);
        throw ModelError(owners(c), cause(g, c, h) + ", too small for a model " + approx(extent) +
                                        " m across: Netgen resolves at most " + approx(kMaxNetgenScaleRatio) +
                                        " elements across a model (larger elements there, a larger wellbore radius, a "
                                        "coarser mesh.wellSize or mesh.fractureSize, or a smaller model)");
    }
    if (worstPlace < g.curves.size()) {
        const GeometryCurve& c = g.curves[worstPlace];
        const double h = curveElementSize(g, worstPlace);
        const double far = std::max({std::fabs(c.a.x), std::fabs(c.a.y), std::fabs(c.b.x), std::fabs(c.b.y)});
        throw ModelError(owners(c), cause(g, c, h) + ", too small for their distance from the origin (" + approx(far) +
                                        " m): Netgen holds coordinates in single precision, so elements must be at least " +
                                        approx(kMinNetgenRelativeSize) +
                                        " of that distance; give the coordinates from a local origin near the wells");
    }
}

}  // namespace welltest::app
