// The reservoir geometries of the physics tests mesh, and put nodes where
// the solver's tagging looks for them.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "meshing/NetgenMesh.h"
#include "model/GeometricPredicates.h"
#include "support/TestGeometries.h"

using namespace welltest;
using namespace welltest::testgeometry;

namespace {

// Netgen numbers its points from 1, so point i + 1 lands at index i. Node numbers read from an
// element must be lowered by 1 before they index this list.
std::vector<DataPoint> nodesOf(const meshing::NetgenMesh& mesh) {
    std::vector<DataPoint> nodes(mesh.nodeCount());
    for (int i = 0; i < mesh.nodeCount(); ++i) {
        double x[2];
        nglib::Ng_GetPoint_2D(mesh.get(), i + 1, x);
        nodes[i].x = x[0];
        nodes[i].y = x[1];
    }
    return nodes;
}

// The result is in m², and near the circle it is about 2r times the distance from it. An error of
// 1e-6 m² is therefore 5e-6 m off a well of 0.1 m, but only 5e-10 m off a circle of 1000 m.
double squaredRadiusError(const DataPoint& p, Point c, double r) {
    return std::fabs((p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y) - r * r);
}

// Nodes within the solver's circle tolerance, and the worst squared-radius
// error among them.
struct CircleCount {
    int nodes = 0;
    // Stays 0 when no node was counted, so a small value says something only together with the
    // node count.
    double worst = 0.0;
};
CircleCount onCircle(const std::vector<DataPoint>& nodes, Point c, double r) {
    CircleCount count;
    for (const DataPoint& p : nodes) {
        const double e = squaredRadiusError(p, c, r);
        // The comma joins both updates into one statement under the if: a node outside the
        // tolerance changes neither the count nor the worst error.
        if (e < 1e-6) ++count.nodes, count.worst = std::max(count.worst, e);
    }
    return count;
}

// Returns a count, not a flag: an expected 1 rules out a missing node and also two nodes meshed on
// top of each other.
int exactlyAt(const std::vector<DataPoint>& nodes, Point p) {
    int n = 0;
    for (const DataPoint& q : nodes) n += std::hypot(q.x - p.x, q.y - p.y) < 1e-12;
    return n;
}

// The model's predicates take DataPoint while the geometries hold Point. Only x and y are filled
// in.
DataPoint dp(Point p) {
    DataPoint d;
    d.x = p.x;
    d.y = p.y;
    return d;
}

// Uses the solver's own predicate with the same 0.001 as the production-node checks below. Both
// end nodes count, so a segment cut into 20 pieces gives 21.
int onSegment(const std::vector<DataPoint>& nodes, const Segment& s) {
    int n = 0;
    for (const DataPoint& p : nodes) n += pointOnSegment(p, dp(s.start), dp(s.end), 0.001);
    return n;
}

}  // namespace

TEST(TestGeometries, VerticalWellCircleAtDefaultSettings) {
    const CircleWithWell g = circleWithWell({});
    const auto mesh = meshing::meshGeometryText(g.text, g.options);
    const auto nodes = nodesOf(mesh);
    EXPECT_GT(nodes.size(), 800u);
    EXPECT_LT(nodes.size(), 2500u);

    const CircleCount well = onCircle(nodes, g.wellCentre, g.wellRadius);
    EXPECT_EQ(well.nodes, 32);
    EXPECT_LT(well.worst, 1e-12);
    // On the outer circle the rounding of r² = 1e6 m² alone is 1e-10 m².
    const CircleCount outer = onCircle(nodes, g.outer.centre, g.outer.radius);
    EXPECT_EQ(outer.nodes, 32);
    EXPECT_LT(outer.worst, 1e-12 * g.outer.radius * g.outer.radius);
    // Each refinement ring carries its share of nodes: the size follows r.
    ASSERT_EQ(g.ringRadii.size(), 7u);  // 0.3, 0.9, … 218.7 m
    // The same 32 nodes on each ring mean a spacing proportional to the radius: about 0.18 m at
    // 0.9 m and 43 m at 218.7 m.
    for (double r : g.ringRadii) EXPECT_EQ(onCircle(nodes, g.wellCentre, r).nodes, 32) << "ring " << r;

    // From here on the circle is taken from the record rather than from the geometry, so the
    // checks also show that the description given to the solver fits the mesh.
    WellRecord record;
    OuterBoundary boundary;
    describeWell(g, record);
    describeBoundary(g.outer, boundary);
    EXPECT_EQ(record.type, 0);
    EXPECT_EQ(record.radius, 0.1);
    EXPECT_EQ(boundary.shape, 0);
    EXPECT_EQ(boundary.radius, 1000.0);
    // The well's mesh edges (each in one triangle only): 32 equal chords,
    // the inscribed polygon.
    double perimeter = 0.0;
    for (int e = 1; e <= mesh.elementCount(); ++e) {
        // Netgen may write up to eight points for a surface element, hence the array size; the
        // three corners are all that is read.
        int n[8], domain;
        nglib::Ng_GetElement_2D(mesh.get(), e, n, &domain);
        for (int k = 0; k < 3; ++k) {
            const DataPoint &a = nodes[n[k] - 1], &b = nodes[n[(k + 1) % 3] - 1];
            // An edge counts when both of its ends lie on the well circle. It belongs to a single
            // triangle, because the inside of the well is not meshed, so no chord is added twice.
            if (pointOnCircle(a, record.centre, record.radius) && pointOnCircle(b, record.centre, record.radius))
                perimeter += std::hypot(b.x - a.x, b.y - a.y);
        }
    }
    int tagged = 0;
    for (const DataPoint& p : nodes) tagged += pointOnCircle(p, record.centre, record.radius);
    EXPECT_EQ(tagged, 32);
    // 32 chords of 2·0.1·sin(π/32) make up 32/π·sin(π/32) ≈ 0.9984 of the full circle. One missing
    // chord would lower the ratio by about 0.03, far beyond the tolerance.
    EXPECT_NEAR(perimeter / (2 * std::numbers::pi * 0.1), inscribedPerimeterRatio(32), 1e-6);
}

// A centre away from the origin shows that the circles are placed relative to it, and 16 segments
// that the node count follows the layout.
TEST(TestGeometries, OffCentreCoarseWellAndOptions) {
    CircleWithWellLayout layout;
    layout.centre = {250.0, -40.0};
    layout.outerRadius = 100.0;
    layout.wellRadius = 0.05;
    layout.refinement.circleSegments = 16;
    layout.refinement.ringRatio = 0.0;  // no rings: Netgen's grading alone
    layout.refinement.outerMaxh = 10.0;
    const CircleWithWell g = circleWithWell(layout);
    EXPECT_TRUE(g.ringRadii.empty());
    EXPECT_EQ(g.options.maxh, 10.0);
    const auto nodes = nodesOf(meshing::meshGeometryText(g.text, g.options));
    const CircleCount well = onCircle(nodes, layout.centre, layout.wellRadius);
    EXPECT_EQ(well.nodes, 16);
    EXPECT_LT(well.worst, 1e-12);
    EXPECT_GE(onCircle(nodes, layout.centre, layout.outerRadius).nodes, 63);  // 2π·100 m at 10 m

    // The outer radius of 0.05 m is smaller than the default well radius of 0.1 m, so no ring of
    // reservoir would be left between the circles.
    CircleWithWellLayout wellOutside;
    wellOutside.outerRadius = 0.05;
    EXPECT_THROW(circleWithWell(wellOutside), std::invalid_argument);
    CircleWithWellLayout tooFewSegments;
    tooFewSegments.refinement.circleSegments = 3;
    EXPECT_THROW(circleWithWell(tooFewSegments), std::invalid_argument);
}

TEST(TestGeometries, FracturedWellHasNodesAtTheCircleCrossings) {
    FracturedWellLayout layout;
    layout.outerRadius = 300.0;
    layout.halfLength = 30.0;
    layout.angle = 0.4;
    layout.wingSegments = 20;
    layout.refinement.circleSegments = 24;
    const CircleWithFracturedWell g = circleWithFracturedWell(layout);
    const auto nodes = nodesOf(meshing::meshGeometryText(g.text, g.options));

    // Each wing must begin on the well circle, not at its centre, and end at the half-length. The
    // end is measured from the origin, which works because the layout keeps its default centre.
    for (const Segment& wing : g.wings) {
        EXPECT_LT(squaredRadiusError(dp(wing.start), g.wellCentre, g.wellRadius), 1e-15);
        EXPECT_NEAR(std::hypot(wing.end.x, wing.end.y), 30.0, 1e-12);
        EXPECT_EQ(exactlyAt(nodes, wing.start), 1);
        EXPECT_EQ(exactlyAt(nodes, wing.end), 1);
        EXPECT_GE(onSegment(nodes, wing), 21);
    }
    // The two wings leave the well in opposite directions, so their starts mirror each other: x =
    // ±0.1·cos 0.4, about ±0.092 m.
    EXPECT_NEAR(g.wings[0].start.x, -g.wings[1].start.x, 1e-15);
    EXPECT_EQ(onCircle(nodes, g.wellCentre, g.wellRadius).nodes, 24);

    // The production nodes of a type-1 well: on the circle and on a wing.
    WellRecord record;
    describeWell(g, record);
    EXPECT_EQ(record.type, 1);
    // The recorded length runs from the well circle to the tip, 29.9 m, and not from the centre.
    EXPECT_NEAR(record.wings[0].length, 30.0 - 0.1, 1e-12);
    int production = 0;
    for (const DataPoint& p : nodes)
        production += pointOnCircle(p, record.centre, record.radius) &&
                      (pointOnSegment(p, record.wings[0].start, record.wings[0].end, 0.001) ||
                       pointOnSegment(p, record.wings[1].start, record.wings[1].end, 0.001));
    // One node for each wing, where it meets the circle. Without a mesh node exactly there, the
    // solver would find no node satisfying both conditions.
    EXPECT_EQ(production, 2);

    FracturedWellLayout wingsOutside;
    wingsOutside.outerRadius = 40.0;
    EXPECT_THROW(circleWithFracturedWell(wingsOutside), std::invalid_argument);
}

TEST(TestGeometries, MultiFracturedWellHasANodeAtEveryCrossing) {
    MultiFracturedWellLayout layout;
    layout.outerRadius = 500.0;
    layout.wellboreLength = 120.0;
    layout.fractureCount = 4;
    layout.fractureHalfLength = 25.0;
    layout.fractureSegments = 10;
    layout.angle = 0.3;
    layout.refinement.circleSegments = 24;
    const CircleWithMultiFracturedWell g = circleWithMultiFracturedWell(layout);
    ASSERT_EQ(g.fractures.size(), 4u);
    ASSERT_EQ(g.crossings.size(), 4u);
    const auto nodes = nodesOf(meshing::meshGeometryText(g.text, g.options));

    WellRecord record;
    describeWell(g, record);
    EXPECT_EQ(record.type, 2);
    ASSERT_EQ(record.fractures.size(), 4u);
    ASSERT_EQ(record.wellbore.size(), 1u);
    // A fracture reaches 25 m to both sides of the wellbore, so its full length is twice the
    // half-length.
    EXPECT_NEAR(record.fractures[0].length, 50.0, 1e-12);
    for (std::size_t i = 0; i < g.fractures.size(); ++i) {
        EXPECT_EQ(exactlyAt(nodes, g.crossings[i]), 1) << "crossing " << i;
        // 21 nodes are 20 pieces along the whole fracture, ten for each half.
        EXPECT_GE(onSegment(nodes, g.fractures[i]), 21);
    }
    // The production nodes of a type-2 well: on a fracture and on the path.
    int production = 0;
    for (const DataPoint& p : nodes) {
        bool onFracture = false;
        // The flag is gathered over all fractures first, so a node that lay on two of them would
        // still be counted once.
        for (const SegmentFeature& f : record.fractures) onFracture |= pointOnSegment(p, f.start, f.end, 0.001);
        production += onFracture && pointOnEdge(record.wellbore[0], p, 0.001);
    }
    EXPECT_EQ(production, 4);
    EXPECT_LT(onCircle(nodes, g.outer.centre, g.outer.radius).worst, 1e-12 * 500.0 * 500.0);
}

TEST(TestGeometries, MultiFracturedWellWithFracturesAtThePathEnds) {
    MultiFracturedWellLayout layout;
    layout.outerRadius = 200.0;
    layout.wellboreLength = 60.0;
    // Offsets are measured from the start of the path, which is centred on the origin: offset 0
    // lies at x = −30 and 60 at x = 30. The crossings come back sorted along the path, not in the
    // order given here.
    layout.fractureOffsets = {60.0, 0.0};  // any order
    layout.fractureHalfLength = 10.0;
    layout.refinement.circleSegments = 16;
    const CircleWithMultiFracturedWell g = circleWithMultiFracturedWell(layout);
    const auto nodes = nodesOf(meshing::meshGeometryText(g.text, g.options));
    ASSERT_EQ(g.crossings.size(), 2u);
    EXPECT_NEAR(g.crossings[0].x, -30.0, 1e-12);
    EXPECT_NEAR(g.crossings[1].x, 30.0, 1e-12);
    for (const Point& c : g.crossings) EXPECT_EQ(exactlyAt(nodes, c), 1);

    // An offset of 70 m lies beyond the 60 m path.
    MultiFracturedWellLayout outside = layout;
    outside.fractureOffsets = {70.0};
    EXPECT_THROW(circleWithMultiFracturedWell(outside), std::invalid_argument);
    // Two fractures at the same offset would coincide, so the layout is refused rather than
    // merged.
    MultiFracturedWellLayout twice = layout;
    twice.fractureOffsets = {10.0, 10.0};
    EXPECT_THROW(circleWithMultiFracturedWell(twice), std::invalid_argument);
}
