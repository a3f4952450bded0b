// Sealing barriers read by the analytical engine as the image walls of the
// producing well's compartment: a barrier closing a rectangle answers as
// the smaller rectangle it leaves, a fault in a circle the model's times do
// not reach as a fault in an unbounded reservoir; what has no wall form is
// refused naming the barrier; `welltest check` holds the numerical engine's
// split-node faults to the images.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "analytical/engine/AnalyticalRun.h"
#include "analytical/engine/ModelMapping.h"
#include "model/ModelFile.h"

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace welltest::app;

namespace {

json example(const std::string& name) {
    std::ifstream in(fs::path(WELLTEST_EXAMPLES_DIR) / name);
    return json::parse(in);
}

// The vertical-well example in the rectangle x ∈ [−300, 900], y ∈ [−200, top]
// (its east edge as given), an observation well at (200, 50).
json rectangle(double top, const std::string& east = "constantPressure") {
    json m = example("vertical-well.json");
    m["boundary"] = {{"shape", "polygon"},
                     {"points", {{-300, -200}, {900, -200}, {900, top}, {-300, top}}},
                     {"conditions", {"noFlow", east, "noFlow", "noFlow"}}};
    m["wells"][0]["location"] = {0, 0};
    m["wells"].push_back({{"name", "OBS"}, {"location", {200, 50}}, {"flowPeriods", {{{"duration", 72}, {"rate", 0}}}}});
    return m;
}

json line(double x0, double y0, double x1, double y1) {
    return {{"name", "fault"}, {"start", {x0, y0}}, {"end", {x1, y1}}};
}

// The leaky-fault example (a circle of 5000 m, the fault 20 m east of the
// well) with the fault sealing.
json sealedFaultInCircle() {
    json m = example("leaky-fault.json");
    m["barriers"][0].erase("permeabilityMultiplier");
    m["barriers"][0].erase("width");
    return m;
}

Model parsed(const json& j) { return parseModel(j.dump()); }

std::string refusal(const json& j) {
    try {
        analyticalModel(parsed(j));
    } catch (const ModelError& e) {
        return e.what();
    }
    return "";
}

std::vector<std::vector<double>> drawdowns(const json& j) {
    const Model model = parsed(j);
    const AnalyticalModel mapped = analyticalModel(model);
    std::vector<std::vector<double>> out;
    const std::vector<double> times = {0.01, 1.0, 10.0, 24.0, 30.0, 72.0};
    for (std::size_t w = 0; w < mapped.wells.size(); ++w) out.push_back(analyticalDrawdowns(mapped, w, times));
    return out;
}

}  // namespace

// Each barrier set against the model with those walls drawn as the
// boundary: the same drawdowns at the well and the observation well.
TEST(AnalyticalBarriers, SealingBarrierAnswersAsTheWallItMakes) {
    struct Case {
        const char* what;
        json model;
        json reference;
        double tolerance;
    };
    std::vector<Case> cases;
    {
        json m = rectangle(400);
        m["barriers"] = json::array({line(-300, 100, 900, 100)});
        cases.push_back({"a line across the rectangle", m, rectangle(100), 1e-9});
    }
    {
        // Drawn the other way, past both edges; a second barrier behind it
        // (outside the compartment) is not felt.
        json m = rectangle(400);
        m["barriers"] = json::array({line(1100, 100, -500, 100), line(0, 300, 100, 300)});
        cases.push_back({"a line past the edges, one behind it", m, rectangle(100), 1e-9});
    }
    {
        json m = rectangle(400);
        json strip = line(-300, 102, 900, 102);
        strip["form"] = "strip";
        strip["width"] = 4.0;
        m["barriers"] = json::array({strip});
        cases.push_back({"a strip, its face toward the well", m, rectangle(100), 1e-9});
    }
    {
        // The east fault reaches only the north one: it closes the
        // compartment once the north fault has.
        json m = rectangle(400);
        m["barriers"] = json::array({line(250, -200, 250, 100), line(-300, 100, 900, 100)});
        json reference = rectangle(100, "noFlow");
        reference["boundary"]["points"] = {{-300, -200}, {250, -200}, {250, 100}, {-300, 100}};
        cases.push_back({"two perpendicular faults", m, reference, 1e-9});
    }
    {
        // A fault in a circle not reached is the edge of a rectangle whose
        // other edges are not reached either; an oblique barrier 3 km away
        // is left out. (The rectangle's first edge runs along the fault, as
        // the fault's own frame does: the catalogue takes a walled well's
        // images at a point of its sand face on the frame's first axis,
        // which moves the answer by ~r_w/d with the frame's turn.)
        json m = sealedFaultInCircle();
        m["barriers"].push_back(line(-3000, -3000, -2500, 3000));
        json reference = m;
        reference.erase("barriers");
        reference["boundary"] = {{"shape", "polygon"},
                                 {"points", {{20, -6000}, {20, 6000}, {-6000, 6000}, {-6000, -6000}}},
                                 {"condition", "noFlow"}};
        cases.push_back({"a fault in a circle not reached", m, reference, 1e-7});
    }
    for (const Case& c : cases) {
        const auto got = drawdowns(c.model), want = drawdowns(c.reference);
        ASSERT_EQ(got.size(), want.size()) << c.what;
        for (std::size_t w = 0; w < got.size(); ++w)
            for (std::size_t i = 0; i < got[w].size(); ++i)
                EXPECT_NEAR(got[w][i], want[w][i], c.tolerance * std::fabs(want[w][i]) + 1e-12)
                    << c.what << ", well " << w << ", time " << i;
    }
    // The circle's fault is one wall, 20 m (200 well radii) east.
    const AnalyticalModel fault = analyticalModel(parsed(sealedFaultInCircle()));
    EXPECT_EQ(fault.wells[0].dimensionless.boundary, welltest::analytic::OuterBoundary::walls);
    const auto& walls = fault.wells[0].dimensionless.walls;
    EXPECT_NEAR(std::max({walls.x.below, walls.x.above, walls.y.below, walls.y.above}), 200.0, 1e-9);
    EXPECT_NEAR(walls.x.below + walls.x.above + walls.y.below + walls.y.above, 200.0, 1e-9);
}

TEST(AnalyticalBarriers, RefusesBarriersWithoutAWallNamingThem) {
    struct Case {
        json model;
        std::string field, reason;
    };
    std::vector<Case> cases;
    json leakyInRectangle = rectangle(400);
    leakyInRectangle["barriers"] = json::array({line(-300, 100, 900, 100)});
    leakyInRectangle["barriers"][0]["permeabilityMultiplier"] = 0.01;
    cases.push_back({leakyInRectangle, "barriers[0].permeabilityMultiplier", "leaky"});
    json shortLeaky = example("leaky-fault.json");
    shortLeaky["barriers"][0]["end"] = {20, 500};
    cases.push_back({shortLeaky, "barriers[0]", "leaky fault ending within the model's reach"});
    json oblique = rectangle(400);
    oblique["barriers"] = json::array({line(-300, 100, 900, 150)});
    cases.push_back({oblique, "barriers[0]", "oblique"});
    json ending = rectangle(400);
    ending["barriers"] = json::array({line(-300, 100, 400, 100)});
    cases.push_back({ending, "barriers[0]", "ending inside the domain"});
    json through = rectangle(400);
    through["barriers"] = json::array({line(-300, 0.05, 900, 0.05)});
    cases.push_back({through, "barriers[0]", "through the well"});
    json behind = rectangle(400);
    behind["barriers"] = json::array({line(-300, 40, 900, 40)});  // the observation well at y = 50
    cases.push_back({behind, "wells[1].location", "beyond a barrier"});
    json smallCircle = sealedFaultInCircle();
    smallCircle["boundary"]["radius"] = 500;
    smallCircle["barriers"][0]["start"] = {20, -600};
    smallCircle["barriers"][0]["end"] = {20, 600};
    cases.push_back({smallCircle, "barriers", "circle within the model's reach"});
    for (const Case& c : cases) {
        const std::string message = refusal(c.model);
        EXPECT_EQ(message.rfind(c.field + ":", 0), 0u) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_NE(message.find("no analytical form"), std::string::npos) << message;
    }
}

// The leaky fault's reflection between its limits: a conductance of
// nothing is the sealing fault's image, a conductance without limit no
// fault at all (the circle the model does not reach, unbounded).
TEST(AnalyticalBarriers, LeakyFaultBetweenSealingAndOpen) {
    json nearlySealed = example("leaky-fault.json");
    nearlySealed["barriers"][0]["permeabilityMultiplier"] = 1e-12;
    json none = example("leaky-fault.json");
    none.erase("barriers");
    const auto sealed = drawdowns(sealedFaultInCircle()), leakySealed = drawdowns(nearlySealed);
    const auto unbounded = drawdowns(none);
    // A model file's line is at least 0.1 m thick: the open limit in the
    // mapped case itself.
    AnalyticalModel open = analyticalModel(parsed(example("leaky-fault.json")));
    open.wells[0].dimensionless.leakyFault.conductance = 1e7;
    const std::vector<double> leakyOpen = analyticalDrawdowns(open, 0, {0.01, 1.0, 10.0, 24.0, 30.0, 72.0});
    for (std::size_t i = 0; i < sealed[0].size(); ++i) {
        EXPECT_NEAR(leakySealed[0][i], sealed[0][i], 1e-6 * sealed[0][i]) << i;
        EXPECT_NEAR(leakyOpen[i], unbounded[0][i], 1e-4 * unbounded[0][i]) << i;
    }
    EXPECT_GT(sealed[0].back(), 1.05 * unbounded[0].back());  // the fault is felt by then
}

// `welltest check` of the sealed fault in the circle, of the rectangle
// closed by two perpendicular faults (split-node lines in the numerical
// engine, image walls in the analytical one) and of the leaky-fault example
// (the line's conductance between its split nodes, the reflection of each
// Fourier mode): within 0.3 % of Δp and 1 % of the derivative in every
// period.
TEST(AnalyticalBarriers, CheckOfFaultModels) {
    const fs::path dir = fs::temp_directory_path() / ("welltest-analytic-barriers-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    json corner = rectangle(400);
    corner["wells"].erase(1);
    corner["barriers"] = json::array({line(-300, 100, 900, 100), line(250, -200, 250, 100)});
    std::ofstream(dir / "corner.json") << corner.dump(2);
    std::ofstream(dir / "fault.json") << sealedFaultInCircle().dump(2);
    std::ofstream(dir / "leaky.json") << example("leaky-fault.json").dump(2);
    for (const std::string name : {"corner", "fault", "leaky"}) {
        const std::string command = std::string(WELLTEST_PROGRAM) + " check " + (dir / (name + ".json")).string() +
                                    " -o " + (dir / name).string() + " > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << name;
        std::ifstream in(dir / name / "check.json");
        const json report = json::parse(in);
        EXPECT_NE(report["analyticalModel"].get<std::string>().find(name == "leaky" ? "leaky fault" : "sealing barriers"),
                  std::string::npos);
        ASSERT_FALSE(report["periods"].empty()) << name;
        for (const json& p : report["periods"]) {
            EXPECT_LT(p["pressureChange"].get<double>(), 0.003) << name << " " << p.dump();
            EXPECT_LT(p["derivative"].get<double>(), 0.01) << name << " " << p.dump();
        }
    }
    fs::remove_all(dir);
}
