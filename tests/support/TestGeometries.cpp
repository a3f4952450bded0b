/*
 * Builds Netgen 2D geometry texts for a circular reservoir around a plain well, a well with two
 * wings, or a wellbore path crossed by fractures, and copies the same shapes into the library's
 * records. Each builder checks its layout, derives mesh sizes and ring radii, then lets a
 * GeometryWriter collect points and segments and render them once at the end. Lines that meet do
 * so at a shared point number. The coordinates drawn are also kept in the returned struct, from
 * which the describeWell and describeBoundary functions fill the records.
 */
#include "support/TestGeometries.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <stdexcept>

namespace welltest::testgeometry {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Accumulates a splinecurves2dv2 geometry. Points are numbered 1, 2, …
// without gaps (Netgen's reader crashes on gaps in the numbering).
class GeometryWriter {
public:
    // The number returned is the position in points_ plus one, the same number text() prints.
    // Equal coordinates are not merged, so a caller that wants two lines joined must pass the same
    // number to both.
    int addPoint(Point p) {
        points_.push_back(p);
        return static_cast<int>(points_.size());
    }

    // `left` and `right` are the domains on either side going from a to b: 1 is the reservoir, 0
    // is outside the mesh. With 1 on both sides the line only forces element edges along it.
    void addLine(int left, int right, int a, int b, int bc, double maxh) {
        segments_ += format("%d %d 2 %d %d -bc=%d -maxh=%.17g\n", left, right, a, b, bc, maxh);
    }

    // A circle as four quarter arcs starting at `angle`, counter-clockwise,
    // so `left` is the inside. Returns the four points on the circle, the
    // first at `angle`.
    std::array<int, 4> addCircle(Point centre, double radius, double angle, int left, int right, int bc,
                                 double maxh) {
        std::array<Point, 4> offsets;
        for (int k = 0; k < 4; ++k) offsets[k] = quarterTurn(angle, k, radius);
        std::array<int, 4> onCircle;
        // All four circle points are added before any corner, so a circle takes eight consecutive
        // numbers, and the corners are control points that do not lie on the circle. For radius 1
        // and angle 0, (1, 0) and (0, 1) have their corner at (1, 1).
        for (int k = 0; k < 4; ++k) onCircle[k] = addPoint({centre.x + offsets[k].x, centre.y + offsets[k].y});
        for (int k = 0; k < 4; ++k) {
            const Point& a = offsets[k];
            const Point& b = offsets[(k + 1) % 4];
            // The tangents at two points a quarter turn apart meet at a + b.
            const int corner = addPoint({centre.x + a.x + b.x, centre.y + a.y + b.y});
            segments_ += format("%d %d 3 %d %d %d -bc=%d -maxh=%.17g\n", left, right, onCircle[k], corner,
                                onCircle[(k + 1) % 4], bc, maxh);
        }
        return onCircle;
    }

    std::string text(double grading, double domainMaxh) const {
        std::string out = "splinecurves2dv2\n";
        out += format("%.17g\n\npoints\n", grading);
        for (std::size_t i = 0; i < points_.size(); ++i)
            out += format("%zu %.17g %.17g\n", i + 1, points_[i].x, points_[i].y);
        out += "\nsegments\n" + segments_;
        out += format("\nmaterials\n1 reservoir -maxh=%.17g\n", domainMaxh);
        return out;
    }

    // (r, 0) turned by angle + k quarter turns; exact when angle is 0.
    static Point quarterTurn(double angle, int k, double r) {
        // Only the angle itself goes through cos and sin; the quarter turns swap and negate the
        // products. Points k and k + 2 are therefore exact opposites, which keeps the two wings of
        // a well symmetric.
        const double c = std::cos(angle), s = std::sin(angle);
        switch (k % 4) {
            case 0: return {r * c, r * s};
            case 1: return {-r * s, r * c};
            case 2: return {-r * c, -r * s};
            default: return {r * s, -r * c};
        }
    }

private:
    template <typename... Args>
    static std::string format(const char* pattern, Args... args) {
        // Seventeen significant digits bring a double back unchanged when read. snprintf would cut
        // a line at 255 characters; the longest pattern here holds six integers and one number,
        // well below that.
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, pattern, args...);
        return buffer;
    }

    std::vector<Point> points_;
    std::string segments_;
};

// Netgen's curvature refinement factor (the number after the header).
constexpr double kCurvatureFactor = 5.0;

// Has to run before sizeOnCircle, which divides by circleSegments. Four is the least because a
// circle is drawn as four arcs.
void checkRefinement(const RadialRefinement& r) {
    if (r.circleSegments < 4) throw std::invalid_argument("at least 4 segments around a circle are needed");
}

double sizeOnCircle(double radius, const RadialRefinement& r) { return kTwoPi * radius / r.circleSegments; }

double domainMaxh(double outerRadius, const RadialRefinement& r) {
    // outerMaxh can only refine. With radius 100 and 32 segments the natural size is about 19.6:
    // an outerMaxh of 10 gives 10, while 50, zero or a negative value gives 19.6.
    const double natural = sizeOnCircle(outerRadius, r);
    return r.outerMaxh > 0.0 ? std::min(r.outerMaxh, natural) : natural;
}

// Radii first · ratio^k, k = 0, 1, …, up to half a step short of the outer circle.
std::vector<double> ringRadiiFrom(double first, double outerRadius, const RadialRefinement& r) {
    std::vector<double> radii;
    // A ratio of 1 or less would never reach the outer circle, so it means no rings. With first
    // 0.2, ratio 2 and outer radius 10 the rings are 0.2, 0.4, 0.8, 1.6, 3.2 and 6.4; with outer
    // radius 9 the last one goes, as 6.4 · √2 ≈ 9.05.
    if (r.ringRatio <= 1.0) return radii;
    for (double radius = first; radius * std::sqrt(r.ringRatio) < outerRadius; radius *= r.ringRatio)
        radii.push_back(radius);
    return radii;
}

meshing::MeshingOptions optionsFor(double outerRadius, const RadialRefinement& r) {
    meshing::MeshingOptions options;
    options.maxh = domainMaxh(outerRadius, r);
    options.grading = r.grading;
    return options;
}

Point offsetBy(Point centre, Point offset) { return {centre.x + offset.x, centre.y + offset.y}; }

void addRings(GeometryWriter& writer, Point centre, double angle, const std::vector<double>& radii,
              const RadialRefinement& r, double maxh) {
    for (double radius : radii)
        writer.addCircle(centre, radius, angle, 1, 1, kInternalLineBc, std::min(maxh, sizeOnCircle(radius, r)));
}

DataPoint dataPoint(Point p) {
    DataPoint d;
    d.x = p.x;
    d.y = p.y;
    return d;
}

double distance(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

}  // namespace

CircleWithWell circleWithWell(const CircleWithWellLayout& layout) {
    const RadialRefinement& r = layout.refinement;
    checkRefinement(r);
    // Written as a negated condition so that NaN radii are rejected too.
    if (!(layout.wellRadius > 0.0 && layout.outerRadius > layout.wellRadius))
        throw std::invalid_argument("the well must lie inside the outer circle");
    CircleWithWell g;
    g.outer = {layout.centre, layout.outerRadius};
    g.wellCentre = layout.centre;
    g.wellRadius = layout.wellRadius;
    // Starts one ratio step out, because the well circle already stands at the well radius.
    g.ringRadii = ringRadiiFrom(layout.wellRadius * r.ringRatio, layout.outerRadius, r);
    g.options = optionsFor(layout.outerRadius, r);

    GeometryWriter writer;
    const double maxh = g.options.maxh;
    writer.addCircle(layout.centre, layout.outerRadius, 0.0, 1, 0, kOuterBoundaryBc, maxh);
    // The domains are swapped against the outer circle: inside the well is 0, so it becomes a hole
    // in the mesh.
    writer.addCircle(layout.centre, layout.wellRadius, 0.0, 0, 1, kWellBc, sizeOnCircle(layout.wellRadius, r));
    addRings(writer, layout.centre, 0.0, g.ringRadii, r, maxh);
    g.text = writer.text(kCurvatureFactor, maxh);
    return g;
}

// Perimeter of the regular polygon inscribed in a circle over the circle's own: n chords of 2 r
// sin(π/n) against 2 π r. Four segments give about 0.900, 32 about 0.998.
double inscribedPerimeterRatio(int circleSegments) {
    return circleSegments * std::sin(std::numbers::pi / circleSegments) / std::numbers::pi;
}

// Every circle starts at layout.angle, so its points 0 and 2 lie in the two wing directions, and
// the wings are chained through them. Turning one circle differently would make the wings cross it
// without a common point.
CircleWithFracturedWell circleWithFracturedWell(const FracturedWellLayout& layout) {
    const RadialRefinement& r = layout.refinement;
    checkRefinement(r);
    if (!(layout.wellRadius > 0.0 && layout.halfLength > layout.wellRadius && layout.outerRadius > layout.halfLength))
        throw std::invalid_argument("the wings must run from the well circle to inside the outer circle");
    if (layout.wingSegments < 1) throw std::invalid_argument("a wing needs at least one segment");
    CircleWithFracturedWell g;
    g.outer = {layout.centre, layout.outerRadius};
    g.wellCentre = layout.centre;
    g.wellRadius = layout.wellRadius;
    g.options = optionsFor(layout.outerRadius, r);
    // A ring just short of or beyond a wing tip would squeeze tiny elements
    // between the two: leave those out.
    for (double radius : ringRadiiFrom(layout.wellRadius * r.ringRatio, layout.outerRadius, r))
        if (radius < layout.halfLength / 1.25 || radius > layout.halfLength * 1.25) g.ringRadii.push_back(radius);

    GeometryWriter writer;
    const double maxh = g.options.maxh;
    // Divides the half-length measured from the well centre, though the wing itself starts at the
    // well circle: 50 with 10 segments gives a size of 5.
    const double wingMaxh = std::min(maxh, layout.halfLength / layout.wingSegments);
    writer.addCircle(layout.centre, layout.outerRadius, layout.angle, 1, 0, kOuterBoundaryBc, maxh);
    const auto well =
        writer.addCircle(layout.centre, layout.wellRadius, layout.angle, 0, 1, kWellBc, sizeOnCircle(layout.wellRadius, r));

    // The rings first, so that their points at the wing directions can be
    // the wings' split points.
    std::vector<std::array<int, 4>> rings;
    for (double radius : g.ringRadii)
        rings.push_back(writer.addCircle(layout.centre, radius, layout.angle, 1, 1, kInternalLineBc,
                                         std::min(maxh, sizeOnCircle(radius, r))));
    for (int side = 0; side < 2; ++side) {
        int from = well[2 * side];  // the well-circle points at angle and angle + π
        // Radii ascend, so the loop ends at the first ring beyond the tip. With no ring inside the
        // half-length the wing is a single line from well circle to tip.
        for (std::size_t k = 0; k < g.ringRadii.size() && g.ringRadii[k] < layout.halfLength; ++k) {
            const int to = rings[k][2 * side];
            writer.addLine(1, 1, from, to, kInternalLineBc, wingMaxh);
            from = to;
        }
        // Computed as the circle points are, so that start, ring points and
        // tip lie on one line to rounding.
        const Point tipPoint = offsetBy(layout.centre, GeometryWriter::quarterTurn(layout.angle, 2 * side, layout.halfLength));
        writer.addLine(1, 1, from, writer.addPoint(tipPoint), kInternalLineBc, wingMaxh);
        // Stored from the well circle, not the centre, so a half-length of 50 with a well radius
        // of 0.1 is recorded as a wing 49.9 long.
        g.wings[side] = {offsetBy(layout.centre, GeometryWriter::quarterTurn(layout.angle, 2 * side, layout.wellRadius)),
                         tipPoint};
    }
    g.text = writer.text(kCurvatureFactor, maxh);
    return g;
}

// The path is centred on layout.centre and has no well circle, hence no hole in the mesh. Offsets
// are measured from the path's start, and fractures stand at right angles to it.
CircleWithMultiFracturedWell circleWithMultiFracturedWell(const MultiFracturedWellLayout& layout) {
    const RadialRefinement& r = layout.refinement;
    checkRefinement(r);
    const double length = layout.wellboreLength, half = layout.fractureHalfLength;
    if (!(length > 0.0 && half > 0.0)) throw std::invalid_argument("the path and the fractures need a length");
    if (layout.fractureSegments < 1) throw std::invalid_argument("a fracture needs at least one segment");
    std::vector<double> offsets = layout.fractureOffsets;
    if (offsets.empty()) {
        if (layout.fractureCount < 1) throw std::invalid_argument("a type-2 well needs at least one fracture");
        // Each fracture sits in the middle of an equal share of the path: three on a length of 600
        // lie at 100, 300 and 500.
        for (int i = 0; i < layout.fractureCount; ++i) offsets.push_back(length * (i + 0.5) / layout.fractureCount);
    }
    // The coincidence check, the tests at both path ends and the chaining of path pieces all need
    // ascending offsets. The fractures and crossings returned follow this order, not the layout's.
    std::sort(offsets.begin(), offsets.end());
    const double tolerance = 1e-9 * length;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        if (offsets[i] < -tolerance || offsets[i] > length + tolerance)
            throw std::invalid_argument("every fracture must cross the wellbore path");
        if (i > 0 && offsets[i] - offsets[i - 1] < tolerance) throw std::invalid_argument("two fractures coincide");
    }
    // Everything drawn lies within this distance of the centre.
    double extent = 0.0;
    // Takes the farthest fracture tip, then the path's ends. For length 600, half-length 50 and
    // the last fracture at 500, the tip is about 206 from the centre and the path end 300, so 300
    // counts.
    for (double o : offsets) extent = std::max(extent, std::hypot(o - 0.5 * length, half));
    extent = std::max(extent, 0.5 * length);
    if (!(layout.outerRadius > extent)) throw std::invalid_argument("the well must lie inside the outer circle");

    CircleWithMultiFracturedWell g;
    g.outer = {layout.centre, layout.outerRadius};
    g.options = optionsFor(layout.outerRadius, r);
    // Rings start beyond the extent, so none crosses a fracture or the path and no shared points
    // are needed.
    g.ringRadii = ringRadiiFrom(extent * r.ringRatio, layout.outerRadius, r);

    GeometryWriter writer;
    const double maxh = g.options.maxh;
    const double lineMaxh = std::min(maxh, half / layout.fractureSegments);
    writer.addCircle(layout.centre, layout.outerRadius, layout.angle, 1, 0, kOuterBoundaryBc, maxh);
    addRings(writer, layout.centre, layout.angle, g.ringRadii, r, maxh);

    const double c = std::cos(layout.angle), s = std::sin(layout.angle);
    // Position u along the path (from its start) and v across it.
    auto at = [&](double u, double v) {
        const double du = u - 0.5 * length;
        return Point{layout.centre.x + du * c - v * s, layout.centre.y + du * s + v * c};
    };
    g.wellbore = {at(0.0, 0.0), at(length, 0.0)};

    // Point numbers begin at 1, so 0 can stand for no path point yet.
    int previous = 0;
    double previousOffset = 0.0;
    // A fracture at the very start of the path supplies the start point itself; a second point
    // there would coincide with it.
    if (offsets.front() > tolerance) previous = writer.addPoint(g.wellbore.start);
    for (double o : offsets) {
        const Point crossing = at(o, 0.0);
        const int node = writer.addPoint(crossing);
        if (previous != 0 && o - previousOffset > tolerance)
            writer.addLine(1, 1, previous, node, kInternalLineBc, lineMaxh);
        const Point lower = at(o, -half), upper = at(o, half);
        // Each fracture is drawn as two halves meeting at the crossing, so that point is a mesh
        // node common to fracture and path.
        writer.addLine(1, 1, writer.addPoint(lower), node, kInternalLineBc, lineMaxh);
        writer.addLine(1, 1, node, writer.addPoint(upper), kInternalLineBc, lineMaxh);
        g.fractures.push_back({lower, upper});
        g.crossings.push_back(crossing);
        previous = node;
        previousOffset = o;
    }
    // Skipped when the last fracture already stands at the path's end, which would leave a line of
    // no length.
    if (length - offsets.back() > tolerance)
        writer.addLine(1, 1, previous, writer.addPoint(g.wellbore.end), kInternalLineBc, lineMaxh);
    g.text = writer.text(kCurvatureFactor, maxh);
    return g;
}

// Sets only shape, centre and radius; the boundary's other fields stay as the caller left them.
void describeBoundary(const OuterCircle& outer, OuterBoundary& boundary) {
    boundary.shape = 0;
    boundary.centre = dataPoint(outer.centre);
    boundary.radius = outer.radius;
}

void describeWell(const CircleWithWell& geometry, WellRecord& well) {
    well.type = 0;
    well.centre = dataPoint(geometry.wellCentre);
    well.radius = geometry.wellRadius;
}

void describeWell(const CircleWithFracturedWell& geometry, WellRecord& well) {
    well.type = 1;
    well.centre = dataPoint(geometry.wellCentre);
    well.radius = geometry.wellRadius;
    for (int side = 0; side < 2; ++side) {
        // Wings are changed in place, so a conductivity or storativity already set on them
        // survives.
        SegmentFeature& wing = well.wings[side];
        wing.start = dataPoint(geometry.wings[side].start);
        wing.end = dataPoint(geometry.wings[side].end);
        wing.length = distance(geometry.wings[side].start, geometry.wings[side].end);
    }
}

void describeWell(const CircleWithMultiFracturedWell& geometry, WellRecord& well) {
    well.type = 2;
    // The fractures are rebuilt from fresh records, so properties such as conductivity must be set
    // after this call. Clearing first lets the same well be described again without piling up
    // features.
    well.fractures.clear();
    for (const Segment& f : geometry.fractures) {
        SegmentFeature fracture;
        fracture.start = dataPoint(f.start);
        fracture.end = dataPoint(f.end);
        fracture.length = distance(f.start, f.end);
        well.fractures.push_back(fracture);
    }
    well.wellbore.clear();
    EdgeRecord path;
    path.start = dataPoint(geometry.wellbore.start);
    path.end = dataPoint(geometry.wellbore.end);
    well.wellbore.push_back(path);
}

}  // namespace welltest::testgeometry
