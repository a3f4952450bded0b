// Meshing that explains itself: features ending on the boundary or on each
// other are joined in the geometry, long faults are refined only where the
// pressure changes, a grading Netgen meshes badly is repaired with a note,
// and what cannot be meshed is refused naming the features and the place.
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "mesh/MeshedModel.h"
#include "model/ModelFile.h"
#include "run/Simulation.h"

using namespace welltest::app;
using nlohmann::json;

namespace {

json model(const json& boundary, const json& extra = json::object()) {
    json m = {{"reservoir",
               {{"initialPressure", 30}, {"permeability", 20}, {"thickness", 10}, {"viscosity", 1},
                {"volumeFactor", 1.2}, {"porosity", 0.15}, {"totalCompressibility", 0.001}}},
              {"wells", {{{"name", "W"}, {"location", {0, 0}}, {"radius", 0.1}, {"storage", 0.05},
                          {"flowPeriods", {{{"duration", 10}, {"rate", 50}}}}}}},
              {"boundary", boundary},
              {"schedule", {{"stepsPerDecade", 5}, {"firstTime", 0.01}}}};
    for (auto it = extra.begin(); it != extra.end(); ++it) m[it.key()] = it.value();
    return m;
}

json circle(double r) { return {{"shape", "circle"}, {"radius", r}}; }

json barrier(std::array<double, 2> a, std::array<double, 2> b) { return {{"start", a}, {"end", b}}; }
json stripBarrier(std::array<double, 2> a, std::array<double, 2> b) {
    return {{"start", a}, {"end", b}, {"form", "strip"}};
}

// Where a ray from p along angle a (degrees) meets the circle of radius r.
std::array<double, 2> onCircle(double r, std::array<double, 2> p, double a) {
    const double dx = std::cos(a * M_PI / 180.0), dy = std::sin(a * M_PI / 180.0);
    const double b = p[0] * dx + p[1] * dy, c = p[0] * p[0] + p[1] * p[1] - r * r;
    const double t = -b + std::sqrt(b * b - c);
    return {p[0] + t * dx, p[1] + t * dy};
}

TEST(Joins, TwoFaultsEndingOnTheCircleMeshFewNodesAndRun) {
    // A wedge of two 4 km sealing faults, both ending exactly on the circle.
    const double r = 4000.0;
    const json faults = {barrier({-100, -50}, {-100, std::sqrt(r * r - 100 * 100)}),
                         barrier({-100, -50}, {std::sqrt(r * r - 50 * 50), -50})};
    const Model wedge = parseModel(model(circle(r), {{"barriers", faults}}).dump());
    const MeshedModel meshed = meshModel(wedge);
    EXPECT_TRUE(meshed.notes.empty());
    EXPECT_GE(meshed.statistics.minAngleDegrees, kMinimumAngleDegrees);
    // The faults are refined near the well and at the apex, not along their
    // whole length.
    const MeshedModel plain = meshModel(parseModel(model(circle(r)).dump()));
    EXPECT_LT(meshed.statistics.nodes, 2 * plain.statistics.nodes);

    checkMeshForLibrary(meshed.statistics);
    const SimulationResult run = simulate(wedge, meshed, SimulationSettings{});
    checkSimulation(run, meshed);
    // Closed off on two sides, the well draws down more than without them.
    const SimulationResult open = simulate(wedge, plain, SimulationSettings{});
    const double dp = 30.0 - run.records.wells[0].history.back().y;
    const double dpOpen = 30.0 - open.records.wells[0].history.back().y;
    EXPECT_GT(dp, 1.03 * dpOpen);
}

struct JoinCase {
    const char* name;
    json boundary;
    json barriers;
};

// The case's name in the test log, not a dump of its bytes.
void PrintTo(const JoinCase& c, std::ostream* os) { *os << c.name; }

class JoinedFeatures : public testing::TestWithParam<JoinCase> {};

// As lines (split at their junctions) and as strips (mitred, cut along
// each other, carried past the boundary).
TEST_P(JoinedFeatures, MeshWithSoundElements) {
    for (const char* form : {"line", "strip"}) {
        json barriers = GetParam().barriers;
        for (json& b : barriers) b["form"] = form;
        const MeshedModel m = meshModel(parseModel(model(GetParam().boundary, {{"barriers", barriers}}).dump()));
        EXPECT_TRUE(m.notes.empty()) << form;
        EXPECT_GE(m.statistics.minAngleDegrees, kMinimumAngleDegrees) << form;
        EXPECT_NO_THROW(checkMeshForLibrary(m.statistics)) << form;
        EXPECT_EQ(m.faultPairs.empty(), std::string(form) == "strip") << form;
    }
}

const json kSquare = {{"shape", "polygon"}, {"points", {{-500, -500}, {500, -500}, {500, 500}, {-500, 500}}}};

INSTANTIATE_TEST_SUITE_P(
    Geometries, JoinedFeatures,
    testing::Values(
        // Radial faults end on the circle: the strip end grazes the circle.
        JoinCase{"RadialOnCircle", circle(500), {barrier({100, 0}, {500, 0}), barrier({0, 100}, {0, 500})}},
        // A V whose arms share their apex and end on the circle.
        JoinCase{"SharedApex", circle(500),
                 {barrier({100, 0}, onCircle(500, {100, 0}, 30)), barrier({100, 0}, onCircle(500, {100, 0}, -30))}},
        // A fault ending on the side of another.
        JoinCase{"EndOnAnother", circle(500), {barrier({100, -300}, {100, 300}), barrier({100, 50}, {400, 120})}},
        // Faults ending on polygon edges, one at a slant.
        JoinCase{"OnPolygonEdges", kSquare, {barrier({100, -500}, {100, 500}), barrier({-500, 200}, {-100, 500})}}),
    [](const testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.name); });

TEST(Grading, ALowGradingNetgenMeshesBadlyIsRepairedWithANote) {
    const json m = model(kSquare, {{"barriers", {barrier({-300, 60}, {300, 60})}}, {"mesh", {{"grading", 0.05}}}});
    const MeshedModel meshed = meshModel(parseModel(m.dump()));
    EXPECT_GE(meshed.statistics.minAngleDegrees, kMinimumAngleDegrees);
    if (meshed.grading != 0.05) {
        ASSERT_EQ(meshed.notes.size(), 1u);
        EXPECT_NE(meshed.notes[0].find("mesh.grading 0.05"), std::string::npos) << meshed.notes[0];
        EXPECT_NE(meshed.notes[0].find("instead"), std::string::npos) << meshed.notes[0];
    }
}

struct FailureCase {
    const char* name;
    json extra;
    std::vector<std::string> says;  // parts of the message
};

// The case's name in the test log, not a dump of its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class MeshingFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(MeshingFailures, SayWhatFailedWhereAndWhatToChange) {
    try {
        meshModel(parseModel(model(circle(1000), GetParam().extra).dump()));
        FAIL() << "meshed";
    } catch (const ModelError& e) {
        const std::string text = e.what();
        for (const std::string& part : GetParam().says) EXPECT_NE(text.find(part), std::string::npos) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Geometries, MeshingFailures,
    testing::Values(
        // Parallel faults a millimetre apart: Netgen would grind for minutes.
        FailureCase{"NearlyTouchingFaults",
                    {{"barriers", {stripBarrier({100, -200}, {100, 200}), stripBarrier({102.001, -200}, {102.001, 200})}}},
                    {"barriers[0] and barriers[1]", "come within 0.001 m", "near (101, ", "make them meet", "apart"}},
        // A zone with a 2° spike forces slivers whatever the grading.
        FailureCase{"NeedleZone",
                    {{"zones", {{{"polygon", {{200, 0}, {400, -3.5}, {400, 3.5}}}, {"permeabilityMultiplier", 0.5}}}}},
                    {"angles down to", "near (", "in zones[0]", "below the 10°", "widen the angle"}}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
