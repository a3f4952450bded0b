// The geometry the program builds from a model: skin in the geometry,
// half-fractures meeting at the wellbore path, features joined where they
// meet, and meshes whose features the library's tagging finds exactly.
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "geometry/Plane.h"
#include "mesh/MeshedModel.h"
#include "model/ModelFile.h"

using namespace welltest::app;
using nlohmann::json;

namespace {

// The base model is valid as it stands with k 10 mD, thickness 10 and viscosity 1, so a test
// states just what it varies. The text goes through parseModel() afterwards, which puts the file
// reader under test as well.
json model(const json& wells, const json& boundary, const json& extra = json::object()) {
    json m = {{"reservoir",
               {{"initialPressure", 30}, {"permeability", 10}, {"thickness", 10}, {"viscosity", 1},
                {"volumeFactor", 1}, {"porosity", 0.2}, {"totalCompressibility", 0.001}}},
              {"wells", wells},
              {"boundary", boundary}};
    // A key in `extra` replaces the whole top-level entry of that name, with no deep merge: a
    // "reservoir" holding one property would drop the other six.
    for (auto it = extra.begin(); it != extra.end(); ++it) m[it.key()] = it.value();
    return m;
}

// Callers wrap the result in json::array({...}), since bare braces around one json value may be
// taken as a copy of it instead of a list of one. The radius of 0.1 is repeated as a literal in
// the checks on wellbore nodes, areas and perimeters; change them together.
json verticalWell(double skin, json location = {0, 0}) {
    return {{"name", "W"}, {"location", location}, {"radius", 0.1}, {"skin", skin},
            {"flowPeriods", {{{"duration", 10}, {"rate", 10}}}}};
}

const json kCircle = {{"shape", "circle"}, {"radius", 500}};
// Side i runs from point i to point i + 1, so side 1 starts at (500, -500). The square is 1000 m
// wide, which the expected zone areas below rest on.
const json kSquare = {{"shape", "polygon"}, {"points", {{-500, -500}, {500, -500}, {500, 500}, {-500, 500}}}};

// Area of the triangles tagged with one subdomain. In these tests the reservoir outside zones is 1
// and the zones follow from 2 in their order; a number no triangle carries gives 0.
double zoneArea(const MeshedModel& m, int subdomain) {
    double area = 0.0;
    for (std::size_t e = 0; e < m.data.triangles.size(); ++e) {
        if (m.data.subdomains[e] != subdomain) continue;
        const auto& t = m.data.triangles[e];
        // Triangles name their nodes from 1, the node array counts from 0.
        const Point a = m.data.nodes[t[0] - 1], b = m.data.nodes[t[1] - 1], c = m.data.nodes[t[2] - 1];
        // The cross product is signed: a clockwise triangle would subtract its area, so these sums
        // also hold the mesh to counter-clockwise triangles.
        area += 0.5 * cross(b - a, c - a);
    }
    return area;
}

// The skin moves into the radius as r_w e^(-S): for S = -2, 0.1 m becomes about 0.739 m. The
// record's own skin has to be 0 then, or the effect would count twice.
TEST(Skin, NegativeSkinEnlargesTheWellboreAndTheLibraryGetsNone) {
    const Geometry g = buildGeometry(parseModel(model(json::array({verticalWell(-2)}), kCircle).dump()));
    ASSERT_EQ(g.records.wells.size(), 1u);
    EXPECT_EQ(g.records.wells[0].skin, 0.0);
    EXPECT_DOUBLE_EQ(g.records.wells[0].radius, 0.1 * std::exp(2.0));
    EXPECT_TRUE(g.records.zones.empty());
}

TEST(Skin, PositiveSkinIsADamagedRingOfTheStandardPermeability) {
    const json zones = {{{"polygon", {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}}}, {"permeabilityMultiplier", 0.5},
                         {"storageMultiplier", 2}}};
    const Geometry g = buildGeometry(parseModel(model(json::array({verticalWell(3)}), kCircle, {{"zones", zones}}).dump()));
    EXPECT_EQ(g.records.wells[0].skin, 0.0);
    EXPECT_DOUBLE_EQ(g.records.wells[0].radius, 0.1);
    // The model's zone, then the ring: S = (k/k_s − 1) ln(r_s/r_w) with k the
    // permeability around the well (the zone's).
    ASSERT_EQ(g.records.zones.size(), 2u);
    // Index 1 is the ring because the model's own zone keeps index 0.
    const welltest::ZoneRecord& ring = g.records.zones[1];
    EXPECT_TRUE(ring.hasOwnProperties);
    // The ring's multiplier refers to the reservoir's permeability, so dividing by the zone's 0.5
    // leaves k_s/k. With R the ring's radius ratio, S = 3 needs k_s/k = 1 / (1 + 3 / ln R).
    const double ratio = ring.permeabilityMultiplier / 0.5;
    EXPECT_NEAR((1.0 / ratio - 1.0) * std::log(kSkinRingRadiusRatio), 3.0, 1e-12);
    EXPECT_DOUBLE_EQ(ring.storageMultiplier, 2.0);
}

TEST(Meshing, WellboreNodesLieOnTheirCircleFarInsideTheLibrarysTolerance) {
    const MeshedModel m = meshModel(parseModel(model(json::array({verticalWell(5)}), kCircle).dump()));
    int onCircle = 0;
    for (const Point& p : m.data.nodes) {
        const double d2 = p.x * p.x + p.y * p.y;
        // The wide window (about 5 µm in radius around 0.1 m) picks the nodes meant to lie on the
        // wellbore, and the tight one then tests them. A positive skin leaves the radius alone, so
        // r² is still 0.01 here.
        if (std::fabs(d2 - 0.01) < 1e-6) {
            EXPECT_LT(std::fabs(d2 - 0.01), 1e-14);
            ++onCircle;
        }
    }
    EXPECT_EQ(onCircle, m.statistics.wells[0].productionNodes);
    EXPECT_GE(onCircle, 16);
    EXPECT_NO_THROW(checkMeshForLibrary(m.statistics));
}

TEST(MultiFracturedWell, EachFractureIsTwoHalvesMeetingAtAMeshNodeOnThePath) {
    // The first leg of the path is √(200² + 10²) = 200.2498 m long, so the crossing at 200.25 lies
    // less than 0.2 mm past the bend, the awkward case beside one plain crossing on each leg.
    const json well = {{"name", "H"}, {"type", "multiFractured"}, {"path", {{-200, -10}, {0, 0}, {200, 30}}},
                       {"fractures",
                        {{{"at", 80}, {"halfLength", 40}, {"conductivity", 300}},
                         {{"at", 200.25}, {"halfLength", 30}, {"azimuth", 20}, {"conductivity", 300}},
                         {{"at", 330}, {"halfLength", 40}, {"conductivity", 300}}}},
                       {"flowPeriods", {{{"duration", 10}, {"rate", 10}}}}};
    const MeshedModel m = meshModel(parseModel(model(json::array({well}), kCircle).dump()));
    const welltest::WellRecord& w = m.geometry.records.wells[0];
    EXPECT_EQ(w.type, 2);
    ASSERT_EQ(w.fractures.size(), 6u);
    EXPECT_EQ(w.wellbore.size(), 2u);
    for (std::size_t f = 0; f < 3; ++f) {
        const welltest::SegmentFeature& a = w.fractures[2 * f];
        const welltest::SegmentFeature& b = w.fractures[2 * f + 1];
        // Exact equality, not a tolerance: both halves must start from the same stored point, and
        // the node search below looks for that point bit for bit.
        EXPECT_EQ(a.start.x, b.start.x);
        EXPECT_EQ(a.start.y, b.start.y);
        EXPECT_DOUBLE_EQ(a.length, b.length);
        // Opposite directions from the crossing, each as long as a half.
        EXPECT_NEAR(std::hypot(a.end.x - a.start.x, a.end.y - a.start.y), a.length, 1e-9);
        EXPECT_NEAR((a.end.x - a.start.x) + (b.end.x - b.start.x), 0.0, 1e-9);
        // A mesh node exactly at the crossing.
        int exact = 0;
        for (const Point& p : m.data.nodes) exact += p.x == a.start.x && p.y == a.start.y;
        EXPECT_EQ(exact, 1) << "fracture " << f;
    }
    // One node per crossing, shared by its two halves; counting per half would give 6.
    EXPECT_EQ(m.statistics.wells[0].productionNodes, 3);
    EXPECT_NO_THROW(checkMeshForLibrary(m.statistics));
}

TEST(Joins, SegmentsCrossingEachOtherAndZoneEdgesAreJoined) {
    const json extra = {
        {"zones", {{{"polygon", {{100, -100}, {300, -100}, {300, 100}, {100, 100}}}, {"permeabilityMultiplier", 0.3}}}},
        {"conductiveSegments",
         {{{"start", {50, 0}}, {"end", {250, 0}}, {"conductivity", 100}},
          {{"start", {200, -60}}, {"end", {200, 60}}, {"conductivity", 100}}}}};
    const MeshedModel m = meshModel(parseModel(model(json::array({verticalWell(0, {-200, 0})}), kSquare, extra).dump()));
    EXPECT_NO_THROW(checkMeshForLibrary(m.statistics));
    // Nodes where the first segment meets the zone edge and the second segment.
    int joins = 0;
    // Each point must be there once: a missing join lowers the sum, a doubled node raises it. The
    // well stands at (-200, 0), outside the zone, so its hole takes nothing from the area checked
    // next.
    for (const Point& p : m.data.nodes) joins += (p.x == 100 && p.y == 0) + (p.x == 200 && p.y == 0);
    EXPECT_EQ(joins, 2);
    EXPECT_NEAR(zoneArea(m, 2), 200.0 * 200.0, 1e-6);
}

TEST(Joins, ZonesMaySharePartOfTheBoundaryAndReachBeyondIt) {
    // The right half of the reservoir, drawn wider than the reservoir.
    const json extra = {{"zones", {{{"polygon", {{100, -600}, {700, -600}, {700, 600}, {100, 600}}}}}}};
    const MeshedModel m = meshModel(parseModel(model(json::array({verticalWell(0, {-200, 0})}), kSquare, extra).dump()));
    // Clipped to the reservoir the zone spans x from 100 to 500 and y from -500 to 500.
    EXPECT_NEAR(zoneArea(m, 2), 400.0 * 1000.0, 1e-6);
    // The tolerance is looser because the hole is a polygon inside the circle: with 16 sides it is
    // about 0.0008 m² smaller than π·0.01.
    EXPECT_NEAR(zoneArea(m, 1), 600.0 * 1000.0 - M_PI * 0.01, 1e-3);  // the wellbore is a hole
    EXPECT_NO_THROW(checkMeshForLibrary(m.statistics));
}

TEST(Joins, BarriersMayCrossEachOtherAndReachTheBoundary) {
    json extra = {{"barriers",
                   {{{"start", {0, 200}}, {"end", {0, 600}}, {"width", 4}, {"form", "strip"}},
                    {{"start", {-100, 300}}, {"end", {100, 300}}, {"width", 4}, {"form", "strip"}}}}};
    const MeshedModel m = meshModel(parseModel(model(json::array({verticalWell(0, {0, -200})}), kSquare, extra).dump()));
    // The first strip is cut at the boundary (300 m long inside), the second
    // loses the square it shares with the first, which comes first.
    EXPECT_NEAR(zoneArea(m, 2), 4.0 * 300.0, 1e-6);
    // Strips 4 m wide crossing at right angles share 4 × 4 = 16 m², leaving 784 of 800.
    EXPECT_NEAR(zoneArea(m, 3), 4.0 * 200.0 - 16.0, 1e-6);
    EXPECT_NO_THROW(checkMeshForLibrary(m.statistics));

    // As lines: the crossing is four nodes (one per quarter), the end on the
    // boundary two, the free tips one each.
    for (json& b : extra["barriers"]) b["form"] = "line";
    const MeshedModel lines = meshModel(parseModel(model(json::array({verticalWell(0, {0, -200})}), kSquare, extra).dump()));
    // Counts nodes lying on one another: along a line barrier each side has its own node at the
    // same coordinates, so the count tells how many sides the mesh keeps apart there.
    const auto at = [&](double x, double y) {
        int n = 0;
        for (const Point& p : lines.data.nodes) n += p.x == x && p.y == y;
        return n;
    };
    EXPECT_EQ(at(0, 300), 4);
    // The barrier is drawn to y = 600, but its end is where it meets the boundary, at y = 500.
    EXPECT_EQ(at(0, 500), 2);
    EXPECT_EQ(at(0, 200), 1);
    EXPECT_EQ(at(-100, 300), 1);
    EXPECT_EQ(at(100, 300), 1);
    EXPECT_NO_THROW(checkMeshForLibrary(lines.statistics));
}

TEST(Joins, OverlappingConductiveFeaturesAreRejected) {
    const json extra = {{"conductiveSegments",
                         {{{"start", {50, 0}}, {"end", {250, 0}}, {"conductivity", 100}},
                          {{"start", {150, 0}}, {"end", {350, 0}}, {"conductivity", 100}}}}};
    // A try block instead of EXPECT_THROW, to compare the message too. The two segments share x
    // from 150 to 250, and the text has to name both by their place in the file.
    try {
        buildGeometry(parseModel(model(json::array({verticalWell(0, {-200, 0})}), kSquare, extra).dump()));
        FAIL() << "no error";
    } catch (const ModelError& e) {
        EXPECT_STREQ(e.what(), "conductiveSegments[0]: overlaps conductiveSegments[1]");
    }
}

TEST(Records, BoundaryEdgesKeepTheFileOrderAndConditions) {
    json square = kSquare;
    square["conditions"] = {"noFlow", "constantPressure", "noFlow", "noFlow"};
    const MeshedModel m = meshModel(parseModel(model(json::array({verticalWell(0)}), square).dump()));
    const welltest::OuterBoundary& b = m.geometry.records.boundary;
    ASSERT_EQ(b.shape, 1);
    ASSERT_EQ(b.edges.size(), 4u);
    // In the records constant pressure is 0 and no flow is 1. The one odd condition sits on side
    // 1, so a shifted or reversed order of edges would show.
    EXPECT_EQ(b.edges[1].condition, 0);
    EXPECT_EQ(b.edges[0].condition, 1);
    EXPECT_EQ(b.edges[1].start.x, 500);
    EXPECT_EQ(b.edges[1].start.y, -500);
    // Every boundary node once (a corner goes to the earlier edge).
    int total = 0;
    for (int n : m.statistics.boundaryNodesPerEdge) total += n;
    EXPECT_EQ(total, m.statistics.boundaryNodes);
    EXPECT_EQ(m.statistics.boundaryNodes, m.statistics.expectedBoundaryNodes);
}

}  // namespace

namespace {

TEST(Meshing, VerticalWellRatesMakeUpForTheShorterPolygonOfTheWellbore) {
    json well = verticalWell(0);
    well["storage"] = 0.5;
    well["flowPeriods"] = {{{"duration", 10}, {"rate", 40}}, {{"duration", 10}, {"rate", 0}}};
    const MeshedModel m = meshModel(parseModel(model(json::array({well}), kCircle).dump()));
    double perimeter = 0.0;
    for (const MeshData::Segment& s : m.data.segments) {
        const Point a = m.data.nodes[s.a - 1], b = m.data.nodes[s.b - 1];
        // Keeps the segments with both ends on the wellbore, leaving out those of the outer
        // circle.
        if (std::fabs(std::hypot(a.x, a.y) - 0.1) < 1e-9 && std::fabs(std::hypot(b.x, b.y) - 0.1) < 1e-9)
            perimeter += distance(a, b);
    }
    // Circumference over the mesh polygon's perimeter. A regular 16-gon gives (π/16) / sin(π/16) ≈
    // 1.0065, so a rate of 40 would be handed on as about 40.26.
    const double f = 2.0 * M_PI * 0.1 / perimeter;
    EXPECT_GT(f, 1.0);
    EXPECT_NEAR(m.geometry.wells[0].rateCorrection, f, 1e-12);
    const welltest::WellRecord& w = m.geometry.records.wells[0];
    EXPECT_NEAR(w.periodRates[0], 40.0 * f, 1e-12);
    EXPECT_EQ(w.periodRates[1], 0.0);
    // Storage takes the same factor as the rates, which keeps their ratio at 40 / 0.5 = 80;
    // scaling one alone would shift the early-time response.
    EXPECT_NEAR(w.storageCoefficient, 0.5 * f, 1e-12);
}

}  // namespace
