// The working state of one geometry build, shared by the files that build
// each kind of feature (wells and skin rings, fractures, barriers and
// segments, zones, the outer boundary), the crossings that join them, and
// the Netgen text. Not part of the program's interface: buildGeometry in
// GeometryBuilder.h is.
//
// The build runs in this order (GeometryBuilder.cpp):
//   1. the wells' radii and rings, the sub-domains, and the straight edges
//      of every feature (polygons, strips, lines);
//   2. checks: simple polygons, wells clear of the other features;
//   3. circles: the outer circle, the wellbores and rings, the refinement
//      circles;
//   4. the crossings: every edge cut where another meets it, the pieces
//      between the cuts with their points shared;
//   5. the curves Netgen meshes (pieces with different sub-domains on their
//      two sides, line features, arcs), the Netgen text and the records.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "geometry/GeometryBuilder.h"
#include "geometry/SpatialGrid.h"

namespace welltest::app::parts {

std::string fmt(double v);

// The band of small elements between two wells d apart: element size and
// half-width over d.
inline constexpr double kBandElementRatio = 1.0 / 50.0;
inline constexpr double kBandHalfWidthRatio = 0.1;

bool isLineFeature(FeatureKind k);

// A fracture's tip is meshed kFractureTipSizeRatio times finer than the
// fracture: the flux is singular there, and an element of size h at the
// tip makes the fracture act h / 2 longer (1.25 % of Δp on x_f / 40).
inline constexpr double kFractureTipSizeRatio = 0.1;
// A fractured well's centre, where the fracture delivers the well's flow,
// is meshed kFractureWellSizeRatio times finer than the fracture: without
// it the infinite-conductivity fracture's Δp at 0.01 h was 0.31 % low
// (0.25 % with it; 0.1 gave 0.26 %, 0.25 on another mesh 0.52 %).
inline constexpr double kFractureWellSizeRatio = 0.5;
// Element size over distance from a fracture (fractureSizeField).
inline constexpr double kFractureFieldSlope = 0.2;

// Element size along a fracture or conductive segment of the given length,
// in this many elements unless the mesh controls give one: x_f / 80 keeps
// a fracture's early linear flow (on a diffusion length of a few elements
// at 0.01 h) within 0.3 % in Δp, where x_f / 40 left 0.8 %.
inline constexpr double kFractureDivisions = 80.0;
inline constexpr double kSegmentDivisions = 40.0;
double fractureElementSize(const MeshControls& mesh, double length, double divisions);

// A straight edge of the model before it is cut where other edges meet it.
struct Edge {
    Point a, b;
    FeatureId owner;
    double maxh = 0.0;
    int polygon = -1;    // edges of one closed polygon share a number
    int position = 0;    // position in that polygon
    int polygonSize = 0;
    std::vector<double> cuts;  // parameters on a → b
};

Edge lineEdge(Point a, Point b, FeatureId owner, double maxh);

// A circle of the model: a wellbore, a damaged ring, a refinement circle or
// the outer boundary.
struct Circle {
    Point centre;
    double radius = 0.0;
    FeatureId owner;
    double maxh = 0.0;
    std::vector<double> cuts;  // angles in radians, [0, 2π)
    // > 0: an ellipse of the isotropic frame, semi-axes radius (X) and
    // radiusY (Y) about the frame's image of the centre.
    double radiusY = 0.0;
};

// Points of the geometry, merged when closer than the snapping distance so
// that pieces meeting at a point share it exactly. Looked up through a hash
// of cells of the snapping distance, so adding n points costs O(n).
class PointRegistry {
public:
    explicit PointRegistry(double snap) : snap_(snap), cells_(snap) {}
    int add(Point p);
    Point at(int i) const { return points_[i]; }
    void limit(int i, double h) {
        if (h > 0.0 && (maxh_[i] == 0.0 || h < maxh_[i])) maxh_[i] = h;
    }
    double maxh(int i) const { return maxh_[i]; }
    std::size_t size() const { return points_.size(); }

private:
    double snap_;
    PointHash cells_;
    std::vector<Point> points_;
    std::vector<double> maxh_;
};

// A piece of an edge between two cuts; pieces of several edges that run
// along each other are one piece with several owners.
struct Piece {
    int a = 0, b = 0;  // registry points
    std::vector<FeatureId> owners;
    double maxh = 0.0;
};

class Builder {
public:
    explicit Builder(const Model& model) : m_(model) {}
    Geometry build();

private:
    const Model& m_;
    Geometry g_;
    double extent_ = 0.0;
    double snap_ = 0.0;
    std::vector<Edge> edges_;
    std::vector<Circle> circles_;
    std::vector<std::vector<Point>> barrierStrips_;
    std::vector<int> stripBarrier_;  // the barrier of each strip
    int zoneDomain0_ = 2, ringDomain0_ = 0, barrierDomain0_ = 0;
    // Registry points of each curve, in the same order as g_.curves.
    std::vector<std::array<int, 3>> curvePoints_;
    // Element sizes asked at points of the geometry (along barriers).
    std::vector<std::pair<Point, double>> pointSizes_;
    // Element sizes asked at points on no curve (written as points of the
    // geometry that no segment uses: Netgen limits its size field there).
    std::vector<std::pair<Point, double>> sizePoints_;
    // Where to look for the sub-domain of a point, built once the features
    // are known (indexDomains).
    PolygonIndex boundaryIndex_;
    std::vector<PolygonIndex> zoneIndex_;
    std::vector<double> zoneArea_;
    BoxGrid stripGrid_;

    // GeometryBuilder.cpp
    void boundingBox();
    void resolveMesh();
    void indexDomains();
    int domainAt(Point p) const;
    void checkDomains() const;
    void fillRecords();

    // OuterBoundary.cpp
    bool insideBoundary(Point p) const;
    double boundaryClearance(Point p) const;
    void addPolygon(const std::vector<Point>& pts, FeatureKind kind, int index, double maxh, int polygon);
    void boundaryEdges(int& polygon);
    void outerCircle();
    void cutOuterCircle();
    void boundaryRecord();

    // WellsAndSkinRings.cpp
    void planWells();
    void ringSubdomains();
    void surroundingDomains();
    void checkWells() const;
    void wellCircles();
    void planRefinement();
    void interferenceBands();
    void wellRecords();

    // Fractures.cpp
    void fractureEdges();
    void fractureSizeField();
    void fractureRecords(std::size_t well, WellRecord& rec) const;

    // BarriersAndSegments.cpp
    std::optional<Point> barrierEndCut(std::size_t b, bool atEnd, Point& cutPoint, Point& cutAlong,
                                       const BoxGrid& near) const;
    void barrierSubdomains();
    void barrierEdges(int& polygon);
    void segmentEdges();
    void barrierAndSegmentRecords();

    // Zones.cpp
    void zoneSubdomains();
    void zoneEdges(int& polygon);
    void checkZoneOverlaps(const std::vector<Piece>& pieces, const PointRegistry& registry) const;
    void zoneRecords();

    // CrossingsAndJoins.cpp
    void checkPolygonsSimple() const;
    void cutEdges();
    std::vector<Piece> pieces(PointRegistry& registry);

    // NetgenText.cpp
    void keepCurves(std::vector<Piece>& pieces, PointRegistry& registry);
    void addArcs(PointRegistry& registry);
    void writeNetgen(const PointRegistry& registry);
};

DataPoint dataPoint(Point p);

// The library's record of a fissured rock (ω = 1, single porosity, for none).
welltest::DoublePorosity fissuredRock(const std::optional<DoublePorosityRecord>& record);

}  // namespace welltest::app::parts
