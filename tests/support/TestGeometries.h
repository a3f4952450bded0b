// Netgen geometries (splinecurves2dv2 text) of the reservoirs the physics
// tests simulate, with the facts a test needs to fill the solver's records.
//
// Every reservoir is a circle of radius r_e (outer boundary, -bc=1) around a
// well at its centre. Circles are written as four quarter arcs (rational
// quadratic splines through the tangent corner), which puts mesh nodes on
// them to rounding, far inside the solver's 1e-6 m² circle test.
//
// Refinement towards the well: besides the mesh size on the well itself,
// internal refinement rings (circles with the reservoir on both sides, so
// they carry mesh nodes but change nothing physically) are laid at radii
// growing geometrically by `ringRatio`, each meshed at the size that gives
// `circleSegments` edges around it. Netgen grades the mesh between them, so
// the element size stays about 2π r / circleSegments at every distance r
// from the well: the resolution a radial pressure front needs. Everything
// is in metres.
//
// Typical use:
//   auto g = circleWithWell({});
//   auto mesh = welltest::meshing::meshGeometryText(g.text, g.options);
//   describeWell(g, well);          // type 0, centre, radius
//   describeBoundary(g.outer, boundary);
#pragma once

#include <array>
#include <string>
#include <vector>

#include <welltest/records.h>

#include "meshing/NetgenMesh.h"

namespace welltest::testgeometry {

inline constexpr int kOuterBoundaryBc = 1;
inline constexpr int kWellBc = 2;
inline constexpr int kInternalLineBc = 3;  // rings, wings, fractures, wellbore path

struct Point {
    double x = 0.0;
    double y = 0.0;
};

struct Segment {
    Point start;
    Point end;
};

// Mesh-size controls shared by the builders.
struct RadialRefinement {
    int circleSegments = 32;  // edges around the well circle and around every ring
    double ringRatio = 3.0;   // radius ratio of successive refinement rings; ≤ 1: no rings
    double outerMaxh = 0.0;   // cap on the element size anywhere (m); 0: 2π r_e / circleSegments
    double grading = 0.3;     // Netgen's grading (0 uniform … 1 aggressive)
};

// The outer circle, as a test needs it for the OuterBoundary record.
struct OuterCircle {
    Point centre;
    double radius = 0.0;
};

// ---------------------------------------------------------------------------
// Vertical well: a hole of radius r_w at the centre of the circle.

struct CircleWithWellLayout {
    Point centre;
    double outerRadius = 1000.0;
    double wellRadius = 0.1;
    RadialRefinement refinement;
};

struct CircleWithWell {
    std::string text;                     // the geometry
    meshing::MeshingOptions options;      // Netgen parameters to mesh it with
    OuterCircle outer;
    Point wellCentre;
    double wellRadius = 0.0;
    std::vector<double> ringRadii;        // radii of the refinement rings, ascending
};

CircleWithWell circleWithWell(const CircleWithWellLayout& layout);

// The mesh edges on a well circle of n equal segments form the inscribed
// polygon, whose perimeter is n sin(π/n) / π of the circle's (0.99839 for
// n = 32). A solver that spreads a rate given per unit circle length over
// those edges delivers that fraction of the rate (and of the storage), so
// compare its drawdown with the reference times this ratio, or expect it
// that much low.
double inscribedPerimeterRatio(int circleSegments);

// ---------------------------------------------------------------------------
// Vertically fractured well: the hole, and two wings as internal lines that
// start on the well circle (a geometry point, so a mesh node, sits exactly
// at each crossing) and run outward to the fracture half-length x_f, measured
// from the well centre. Wings are split where the refinement rings cross
// them, so those crossings are nodes too.

struct FracturedWellLayout {
    Point centre;
    double outerRadius = 1000.0;
    double wellRadius = 0.1;
    double halfLength = 50.0;    // x_f: centre to wing tip
    double angle = 0.0;          // direction of the first wing (rad); the second points opposite
    int wingSegments = 40;       // mesh edges along each wing (at most; finer near the well)
    RadialRefinement refinement;
};

struct CircleWithFracturedWell {
    std::string text;
    meshing::MeshingOptions options;
    OuterCircle outer;
    Point wellCentre;
    double wellRadius = 0.0;
    std::array<Segment, 2> wings;         // start on the well circle, end at the tip
    std::vector<double> ringRadii;
};

CircleWithFracturedWell circleWithFracturedWell(const FracturedWellLayout& layout);

// ---------------------------------------------------------------------------
// Well with a wellbore path and transverse fractures (no hole): the path is
// a straight internal line through the centre along `angle`; each fracture
// crosses it at right angles and is split at the crossing, as is the path,
// so a mesh node sits exactly at every crossing. Refinement rings are laid
// only outside the circle that holds all the lines.

struct MultiFracturedWellLayout {
    Point centre;
    double outerRadius = 1000.0;
    double wellboreLength = 200.0;       // the path runs ± half of it from the centre
    double angle = 0.0;                  // direction of the path (rad)
    int fractureCount = 3;               // evenly spaced, half a spacing in from each end
    std::vector<double> fractureOffsets; // if not empty: the crossings, as distances from the path start
    double fractureHalfLength = 50.0;    // each fracture reaches this far on both sides
    int fractureSegments = 20;           // mesh edges along each half fracture
    RadialRefinement refinement;
};

struct CircleWithMultiFracturedWell {
    std::string text;
    meshing::MeshingOptions options;
    OuterCircle outer;
    Segment wellbore;                    // the whole path, start to end
    std::vector<Segment> fractures;      // tip to tip, in path order
    std::vector<Point> crossings;        // where each fracture meets the path
    std::vector<double> ringRadii;
};

CircleWithMultiFracturedWell circleWithMultiFracturedWell(const MultiFracturedWellLayout& layout);

// ---------------------------------------------------------------------------
// Filling the solver's records with the geometry (physics left to the test)

// OuterBoundary: shape 0 (circle), centre and radius; condition untouched.
void describeBoundary(const OuterCircle& outer, OuterBoundary& boundary);
// WellRecord type 0: centre and radius.
void describeWell(const CircleWithWell& geometry, WellRecord& well);
// WellRecord type 1: centre, radius, and the two wings' end points and
// `length` (the wing's own length, from the well circle to the tip).
// Conductivity and storativity are left to the test.
void describeWell(const CircleWithFracturedWell& geometry, WellRecord& well);
// WellRecord type 2: one fracture record per fracture (tip to tip, `length`
// = 2 × half-length) and the path as one wellbore edge.
void describeWell(const CircleWithMultiFracturedWell& geometry, WellRecord& well);

}  // namespace welltest::testgeometry
