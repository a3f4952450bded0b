// From a model to what the library needs: the Netgen geometry text that is
// meshed, and the interface records (wells, zones, barriers, conductive
// segments, outer boundary) that describe the same features.
//
// Two modelling rules live here. Skin: the library gets skin 0 and the skin
// is built into the geometry, a negative one as an effective wellbore radius
// r_w·e^(−S), a positive one as a damaged ring around the wellbore meshed as
// a zone of its own permeability. Multi-fractured wells: every fracture is
// given as two half-fractures that meet at its crossing with the wellbore
// path, where the geometry places a point (and so a mesh node).
#pragma once

#include <string>
#include <vector>

#include <welltest/records.h>

#include "model/Model.h"

namespace welltest::app {

// Outer radius of the damaged ring of a positive skin, as a multiple of the
// wellbore radius.
inline constexpr double kSkinRingRadiusRatio = 2.0;
// Elements in the damaged ring over those on its wellbore.
inline constexpr double kSkinRingSizeRatio = 1.5;

// What a piece of the geometry belongs to.
// faultLine: a barrier of the line form, an internal curve whose mesh
// nodes are split (mesh/FaultSplit.h); barrier: a strip's edges.
enum class FeatureKind { boundary, zone, barrier, conductive, wing, pathFracture, wellbore, skinRing, refinement, faultLine };

struct FeatureId {
    FeatureKind kind = FeatureKind::boundary;
    int index = 0;  // zone, barrier, segment or well index; boundary: edge index (−1 for a circle)
    int sub = 0;    // wing 0/1; fracture index of a multi-fractured well
    bool operator==(const FeatureId&) const = default;
};

// The field of the model file a feature comes from, for messages:
// "zones[1]", "wells[0].fractures[2]", "boundary".
std::string featurePath(const FeatureId& id);

// One segment of the Netgen geometry: a straight piece or a circular arc of
// at most 90°.
struct GeometryCurve {
    bool arc = false;
    Point a, b;          // end points, in the direction of the curve
    Point control;       // arcs: the corner of the end tangents
    Point centre;        // arcs
    double radius = 0.0; // arcs
    int leftDomain = 0;  // 0 = outside the model
    int rightDomain = 0;
    double maxh = 0.0;   // 0 = no local limit
    std::vector<FeatureId> owners;
};

struct Subdomain {
    enum class Kind { reservoir, zone, skinRing, barrier };
    Kind kind = Kind::reservoir;
    int index = 0;  // zone, well or barrier index
    std::string label;
    double permeabilityMultiplier = 1.0;
    double storageMultiplier = 1.0;
    double maxh = 0.0;
    welltest::DoublePorosity rock;  // ω = 1: single porosity
};

// How a well was built.
struct WellGeometry {
    double holeRadius = 0.0;   // radius of the meshed wellbore circle (vertical, fractured)
    double ringRadius = 0.0;   // outer radius of the damaged ring, 0 without one
    double ringPermeabilityRatio = 1.0;  // k_s / k of the ring
    int ringDomain = 0;
    int surroundingDomain = 0;
    std::vector<Point> crossings;  // multi-fractured: where each fracture meets the path
    Point refinementCentre;               // the refinement circles around the well: centre
    std::vector<double> refinementRadii;  // and radii
    // Vertical wells: 2πr over the perimeter of the wellbore's mesh edges.
    // The library spreads the rate and the storage per unit circle length
    // over those edges, the inscribed polygon, which is shorter than the
    // circle; the records carry rates and storage times this factor so that
    // the well delivers the model's rate. 1 until meshed.
    double rateCorrection = 1.0;
};

// The records the library reads, for one call of a solver entry.
struct SolverRecords {
    std::vector<WellRecord> wells;
    std::vector<ZoneRecord> zones;        // the model's zones, then the damaged rings
    std::vector<SegmentFeature> barriers; // the strips only: the library gives each a sub-domain
    std::vector<SegmentFeature> segments;
    OuterBoundary boundary;
    // Per sub-domain (the reservoir, the zones and rings, the barriers), for
    // SolverOptions::doublePorosity; empty when no sub-domain is fissured.
    std::vector<welltest::DoublePorosity> doublePorosity;
};

struct Geometry {
    std::string netgenText;
    std::vector<GeometryCurve> curves;  // in the order of the geometry's segments (Netgen numbers them from 1)
    std::vector<Subdomain> subdomains;  // sub-domain d at index d − 1
    std::vector<WellGeometry> wells;
    MeshControls mesh;                  // with every size resolved
    Point lower, upper;                 // bounding box of the model
    SolverRecords records;
};

// Builds the geometry of a validated model. Throws ModelError for features
// outside the boundary, inside barriers, crossing each other where the
// geometry cannot join them, or too close to a wellbore.
Geometry buildGeometry(const Model& model);

}  // namespace welltest::app
