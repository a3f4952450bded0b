// The analytical engine as the program uses it: model files read as
// catalogue cases (or refused, naming the feature), `run --engine analytic`
// and `check` on the examples the catalogue holds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <fstream>
#include <sstream>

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

Model parsed(const json& j) { return parseModel(j.dump()); }

std::string refusal(const json& j) {
    try {
        analyticalModel(parsed(j));
    } catch (const ModelError& e) {
        return e.what();
    }
    return "";
}

json rectangleModel() {
    json m = example("vertical-well.json");
    m["boundary"] = {{"shape", "polygon"},
                     {"points", {{-300, -200}, {900, -200}, {900, 400}, {-300, 400}}},
                     {"conditions", {"noFlow", "constantPressure", "noFlow", "noFlow"}}};
    m["wells"][0]["location"] = {0, 0};
    return m;
}

// The example well between two sealing faults meeting at `degrees`, 120 m
// from their apex at 0.4 of the angle from the first, closed by a sealing
// arc of radius 1500 m drawn with 5° edges; the polygon counter-clockwise
// or clockwise, the first fault turned by 20°.
json sectorModel(double degrees, bool clockwise = false) {
    json m = example("vertical-well.json");
    const double opening = degrees * std::numbers::pi / 180.0, turn = 20.0 * std::numbers::pi / 180.0;
    const double ax = -50.0, ay = 30.0, radius = 1500.0;
    json points = json::array({{ax, ay}});
    const int edges = static_cast<int>(std::ceil(degrees / 5.0));
    for (int i = 0; i <= edges; ++i) {
        const double a = turn + opening * i / edges;
        points.push_back({ax + radius * std::cos(a), ay + radius * std::sin(a)});
    }
    if (clockwise) std::reverse(points.begin(), points.end());
    m["boundary"] = {{"shape", "polygon"}, {"points", points}, {"condition", "noFlow"}};
    const double a = turn + 0.4 * opening;
    m["wells"][0]["location"] = {ax + 120.0 * std::cos(a), ay + 120.0 * std::sin(a)};
    return m;
}

}  // namespace

TEST(AnalyticalMapping, RefusesWhatHasNoAnalyticalFormNamingIt) {
    struct Case {
        json model;
        std::string field;
    };
    json offCentre = example("vertical-well.json");
    offCentre["wells"][0]["location"] = {100, 0};
    json twoProducers = example("interference.json");
    twoProducers["wells"][1]["flowPeriods"] = twoProducers["wells"][0]["flowPeriods"];
    json pentagon = rectangleModel();
    pentagon["boundary"]["points"] = {{-300, -200}, {900, -200}, {900, 400}, {300, 600}, {-300, 400}};
    pentagon["boundary"].erase("conditions");
    pentagon["boundary"]["condition"] = "noFlow";
    json squareZone = example("composite-zone.json");
    squareZone["zones"][0]["polygon"] = {{-60, -60}, {60, -60}, {60, 60}, {-60, 60}};
    json anisotropicCircle = example("vertical-well.json");
    anisotropicCircle["reservoir"]["anisotropyRatio"] = 4.0;
    json anisotropicTurned = rectangleModel();
    anisotropicTurned["reservoir"]["anisotropyRatio"] = 4.0;
    anisotropicTurned["boundary"]["points"] = {{0, -500}, {500, 0}, {0, 500}, {-500, 0}};
    json sectorAquifer = sectorModel(75.0);
    sectorAquifer["boundary"].erase("condition");
    sectorAquifer["boundary"]["conditions"] = json::array();
    for (std::size_t i = 0; i < sectorAquifer["boundary"]["points"].size(); ++i)
        sectorAquifer["boundary"]["conditions"].push_back(i == 5 ? "constantPressure" : "noFlow");
    json sectorFar = sectorModel(75.0);
    sectorFar["wells"].push_back({{"name", "OBS"}, {"location", {-50.0 + 1300.0 * std::cos(0.6), 30.0 + 1300.0 * std::sin(0.6)}},
                                  {"flowPeriods", {{{"duration", 72}, {"rate", 0}}}}});
    json sectorOutside = sectorModel(75.0);
    sectorOutside["wells"][0]["location"] = {-50.0 + 120.0, 30.0 - 10.0};  // below the first fault
    for (const Case& c : {Case{example("gas-well.json"), "fluid.type"}, Case{squareZone, "zones[0].polygon"},
                          Case{anisotropicCircle, "reservoir.anisotropyRatio"},
                          Case{anisotropicTurned, "reservoir.anisotropyRatio"},
                          Case{example("fault-polygon.json"), "boundary.points"},
                          Case{example("natural-fracture.json"), "conductiveSegments"},
                          Case{example("multi-fractured-well.json"), "wells[0].type"},
                          Case{offCentre, "boundary.centre"}, Case{twoProducers, "wells[1].flowPeriods"},
                          Case{pentagon, "boundary.points"},
                          Case{sectorAquifer, "boundary.conditions[5]"}, Case{sectorFar, "wells[1].location"},
                          Case{sectorOutside, "wells[0].location"}}) {
        const std::string message = refusal(c.model);
        EXPECT_NE(message.find(c.field), std::string::npos) << message;
        EXPECT_NE(message.find("no analytical form"), std::string::npos) << message;
    }
}

// A rectangle turned by 30° about the well, with the model's other wells
// turned alike, answers as the same rectangle square to the axes: the walls
// and observation points are read in the rectangle's own frame. A negative
// skin is the effective radius r_w e^{−S}.
TEST(AnalyticalMapping, RectangleFrameAndNegativeSkin) {
    json straight = rectangleModel();
    straight["wells"].push_back({{"name", "OBS"}, {"location", {200, 100}}, {"flowPeriods", {{{"duration", 72}, {"rate", 0}}}}});
    json turned = straight;
    const double a = 30.0 * std::numbers::pi / 180.0;
    auto turn = [a](json& p) {
        const double x = p[0], y = p[1];
        p = {x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a)};
    };
    for (json& p : turned["boundary"]["points"]) turn(p);
    turn(turned["wells"][1]["location"]);
    const Model ms = parsed(straight), mt = parsed(turned);
    const AnalyticalModel s = analyticalModel(ms), t = analyticalModel(mt);
    const std::vector<double> times = {0.01, 1.0, 30.0, 72.0, 100.0};
    for (std::size_t w = 0; w < 2; ++w) {
        const std::vector<double> ds = analyticalDrawdowns(s, w, times), dt = analyticalDrawdowns(t, w, times);
        for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(dt[i], ds[i], 1e-9 * std::fabs(ds[i]) + 1e-12);
    }
    EXPECT_NEAR(s.wells[0].dimensionless.walls.x.below, 3000.0, 1e-9);  // 300 m on r_w = 0.1 m
    EXPECT_EQ(s.wells[0].dimensionless.walls.x.aboveCondition, welltest::analytic::WallCondition::constantPressure);

    json negative = example("vertical-well.json");
    negative["wells"][0]["skin"] = -2.0;
    const AnalyticalModel n = analyticalModel(parsed(negative));
    EXPECT_NEAR(n.wells[0].length, 0.1 * std::exp(2.0), 1e-12);
    EXPECT_EQ(n.wells[0].dimensionless.skin, 0.0);
}

// A circular sector is the wedge of its apex angle closed by the arc of the
// polygon's area, the wells placed in the apex's frame: drawn clockwise or
// counter-clockwise it answers the same, at the well and at an observation
// well.
TEST(AnalyticalMapping, CircularSectorIsAClosedWedge) {
    json ccw = sectorModel(75.0), cw = sectorModel(75.0, true);
    for (json* m : {&ccw, &cw})
        (*m)["wells"].push_back({{"name", "OBS"}, {"location", {100.0, 200.0}}, {"flowPeriods", {{{"duration", 72}, {"rate", 0}}}}});
    const AnalyticalModel a = analyticalModel(parsed(ccw)), b = analyticalModel(parsed(cw));
    const welltest::analytic::Wedge& w = a.wells[0].dimensionless.wedge;
    EXPECT_EQ(a.wells[0].dimensionless.boundary, welltest::analytic::OuterBoundary::wedge);
    EXPECT_NEAR(w.opening, 75.0 * std::numbers::pi / 180.0, 1e-12);
    EXPECT_NEAR(w.apexDistance, 1200.0, 1e-9);  // 120 m on r_w = 0.1 m
    EXPECT_NEAR(w.angle, 0.4 * w.opening, 1e-12);
    // 15 chords of 5°: the area's radius R √(sin 5° / (5° in radians)).
    const double chord = 5.0 * std::numbers::pi / 180.0;
    EXPECT_NEAR(w.outerRadius, 15000.0 * std::sqrt(std::sin(chord) / chord), 1e-6);
    EXPECT_NE(a.description.find("wedge of 75°"), std::string::npos) << a.description;
    const std::vector<double> times = {0.01, 1.0, 24.0, 30.0, 72.0};
    for (std::size_t i = 0; i < 2; ++i) {
        const std::vector<double> da = analyticalDrawdowns(a, i, times), db = analyticalDrawdowns(b, i, times);
        for (std::size_t j = 0; j < times.size(); ++j) EXPECT_NEAR(db[j], da[j], 1e-9 * std::fabs(da[j]) + 1e-12);
    }
}

// Anisotropy k_x/k_y = a is the isotropic model of k = √(k_x k_y) in
// coordinates stretched by a^{∓1/4}: the rectangle's widths and the other
// wells' places stretched, the well the circle of the ellipse's mean
// semi-axis. The same model turned by 90° with k_x/k_y = 1/a (the
// rectangle's first edge now along y) answers the same.
TEST(AnalyticalMapping, AnisotropyIsTheStretchedIsotropicModel) {
    const double a = 4.0, sx = std::pow(a, -0.25), sy = 1.0 / sx;
    json anisotropic = rectangleModel();
    anisotropic["reservoir"]["anisotropyRatio"] = a;
    anisotropic["wells"].push_back({{"name", "OBS"}, {"location", {200, 100}}, {"flowPeriods", {{{"duration", 72}, {"rate", 0}}}}});
    json isotropic = anisotropic;
    isotropic["reservoir"]["anisotropyRatio"] = 1.0;
    for (json& p : isotropic["boundary"]["points"]) p = {p[0].get<double>() * sx, p[1].get<double>() * sy};
    isotropic["wells"][1]["location"] = {200 * sx, 100 * sy};
    isotropic["wells"][0]["radius"] = 0.1 * (sx + sy) / 2.0;
    json turned = anisotropic;
    turned["reservoir"]["anisotropyRatio"] = 1.0 / a;
    turned["boundary"]["points"] = {{200, -300}, {200, 900}, {-400, 900}, {-400, -300}};  // (x, y) → (−y, x)
    turned["boundary"]["conditions"] = {"noFlow", "constantPressure", "noFlow", "noFlow"};
    turned["wells"][1]["location"] = {-100, 200};
    const AnalyticalModel ma = analyticalModel(parsed(anisotropic)), mi = analyticalModel(parsed(isotropic)),
                          mt = analyticalModel(parsed(turned));
    EXPECT_NE(ma.description.find("anisotropic"), std::string::npos) << ma.description;
    const std::vector<double> times = {0.01, 1.0, 30.0, 72.0, 100.0};
    for (std::size_t w = 0; w < 2; ++w) {
        const std::vector<double> da = analyticalDrawdowns(ma, w, times), di = analyticalDrawdowns(mi, w, times),
                                  dt = analyticalDrawdowns(mt, w, times);
        for (std::size_t i = 0; i < times.size(); ++i) {
            EXPECT_NEAR(da[i], di[i], 1e-9 * std::fabs(di[i]) + 1e-12) << w << " " << times[i];
            EXPECT_NEAR(dt[i], di[i], 1e-9 * std::fabs(di[i]) + 1e-12) << w << " " << times[i];
        }
    }
}

// A circular zone about the well is the inner zone of a radial composite:
// the example's 12-gon of radius 60 m is the circle of its area (60 √(3/π)
// m), M = F = 5 from its multipliers; a zone of the reservoir's own
// properties answers as the reservoir without it.
TEST(AnalyticalMapping, CircularZoneIsARadialComposite) {
    const AnalyticalModel m = analyticalModel(parsed(example("composite-zone.json")));
    const welltest::analytic::RadialComposite& z = m.wells[0].dimensionless.composite;
    EXPECT_NEAR(z.radius * m.wells[0].length, 60.0 * std::sqrt(3.0 / std::numbers::pi), 0.01);
    EXPECT_DOUBLE_EQ(z.mobilityRatio, 5.0);
    EXPECT_DOUBLE_EQ(z.diffusivityRatio, 5.0);
    EXPECT_DOUBLE_EQ(m.wells[0].reservoir.permeability, 50.0);
    json same = example("composite-zone.json");
    same["zones"][0]["permeabilityMultiplier"] = 1.0;
    json none = same;
    none.erase("zones");
    const AnalyticalModel ms = analyticalModel(parsed(same)), mn = analyticalModel(parsed(none));
    const std::vector<double> times = {0.001, 0.1, 10.0, 1000.0};
    const std::vector<double> ds = analyticalDrawdowns(ms, 0, times), dn = analyticalDrawdowns(mn, 0, times);
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(ds[i], dn[i], 1e-9 * dn[i]) << times[i];
}

// λ is given on the first well's radius, the catalogue's time on the
// reference length: a well of radius 0.1 m and skin −2 in a fissured rock
// answers as a well of the effective radius 0.1 e² m, skin 0, in the same
// rock (its λ referred to the larger radius, (e²)² times as large).
TEST(AnalyticalMapping, InterporosityFlowReferredToTheReferenceLength) {
    json small = example("double-porosity.json");
    small["wells"][0]["skin"] = -2.0;
    json large = example("double-porosity.json");
    large["wells"][0]["radius"] = 0.1 * std::exp(2.0);
    large["reservoir"]["doublePorosity"]["lambda"] = 5e-8 * std::exp(4.0);
    const AnalyticalModel s = analyticalModel(parsed(small)), l = analyticalModel(parsed(large));
    const std::vector<double> times = {0.01, 1.0, 100.0, 3000.0, 3100.0};
    const std::vector<double> ds = analyticalDrawdowns(s, 0, times), dl = analyticalDrawdowns(l, 0, times);
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(ds[i], dl[i], 1e-7 * std::fabs(dl[i])) << times[i];
}

// `welltest check` of a model: the largest differences per period, as
// check.json reports them.
static json checkReport(const fs::path& model, const fs::path& out) {
    const std::string command =
        std::string(WELLTEST_PROGRAM) + " check " + model.string() + " -o " + out.string() + " > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return json();
    std::ifstream in(out / "check.json");
    return json::parse(in);
}

// `welltest check` on the examples the catalogue holds: the numerical
// engine within 0.3 % of Δp and 1 % of the derivative of the analytical one
// in every period of every well (the observation well's build-up, whose Δp
// starts from zero as the drawdown's trend reverses, within 3 % and 2 %).
TEST(AnalyticalProgram, CheckOnTheExamples) {
    const fs::path dir = fs::temp_directory_path() / ("welltest-analytic-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    for (const std::string name : {"vertical-well", "field-units", "interference"}) {
        const json report = checkReport(fs::path(WELLTEST_EXAMPLES_DIR) / (name + ".json"), dir / name);
        ASSERT_TRUE(report.is_object() && !report["periods"].empty()) << name;
        for (const json& p : report["periods"]) {
            const bool observationBuildUp = p["well"] == "OBS" && p["period"] == 2;
            EXPECT_LT(p["pressureChange"].get<double>(), observationBuildUp ? 0.03 : 0.003) << name << " " << p.dump();
            EXPECT_LT(p["derivative"].get<double>(), observationBuildUp ? 0.02 : 0.01) << name << " " << p.dump();
        }
    }
    fs::remove_all(dir);
}

// The fissured-rock examples (pseudo-steady, slabs, spheres) and the
// changing-storage one, in both its forms (the error function's transform
// crossing to its asymptotic series inside the Stehfest sampling, where a
// short series once made the drawdown 4 times too deep), checked the same
// way: 0.3 % of Δp and 1 % of the
// derivative in every period, except the build-up derivative of the
// fissured rock, whose last nodes (0.1 µh apart at the end of the schedule)
// turn Stehfest's 1e-9 of Δp into a derivative of no meaning; before them
// it is within 0.5 % (docs/analytical-models.md).
TEST(AnalyticalProgram, CheckOnTheFissuredAndChangingStorageExamples) {
    const fs::path dir = fs::temp_directory_path() / ("welltest-analytic-dp-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    json erf = example("changing-storage.json");
    erf["wells"][0]["changingStorage"]["form"] = "errorFunction";
    std::ofstream(dir / "changing-storage-erf.json") << erf.dump(2);
    for (const std::string name : {"double-porosity", "double-porosity-slabs", "double-porosity-spheres",
                                   "changing-storage", "changing-storage-erf"}) {
        const fs::path model = name == "changing-storage-erf" ? dir / (name + ".json")
                                                               : fs::path(WELLTEST_EXAMPLES_DIR) / (name + ".json");
        const json report = checkReport(model, dir / name);
        ASSERT_TRUE(report.is_object() && report["periods"].size() == 2) << name;
        const bool storage = name.starts_with("changing-storage");
        EXPECT_NE(report["analyticalModel"].get<std::string>().find(storage ? "changing storage" : "double porosity"),
                  std::string::npos)
            << report["analyticalModel"];
        for (const json& p : report["periods"]) {
            EXPECT_LT(p["pressureChange"].get<double>(), 0.003) << name << " " << p.dump();
            if (storage || p["period"] == 1) {
                EXPECT_LT(p["derivative"].get<double>(), 0.01) << name << " " << p.dump();
            }
        }
    }
    fs::remove_all(dir);
}

// A changing storage over rate steps of unequal size (50, 20, 0 m³/d): the
// simulator's redistribution pressure is C_φ with each change's sign,
// whatever its size, so each step's C_φD is on its own |Δq|. Checked the
// same way (0.3 % / 1 %); one C_φD for every step, on the first change,
// misses the second and third periods by 11 % and 25 %.
TEST(AnalyticalProgram, CheckOfAChangingStorageOverUnequalSteps) {
    const fs::path dir = fs::temp_directory_path() / ("welltest-analytic-steps-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    json steps = example("changing-storage.json");
    steps["wells"][0]["flowPeriods"] = {{{"duration", 48}, {"rate", 50}}, {{"duration", 24}, {"rate", 20}},
                                        {{"duration", 48}, {"rate", 0}}};
    std::ofstream(dir / "steps.json") << steps.dump(2);
    const json report = checkReport(dir / "steps.json", dir / "check");
    ASSERT_TRUE(report.is_object() && report["periods"].size() == 3);
    for (const json& p : report["periods"]) {
        EXPECT_LT(p["pressureChange"].get<double>(), 0.003) << p.dump();
        EXPECT_LT(p["derivative"].get<double>(), 0.01) << p.dump();
    }
    fs::remove_all(dir);
}

// A rectangle with a constant-pressure edge and a negative skin (images,
// Talbot, the effective radius) checked the same way (the derivative at the
// very end of the build-up, falling to zero at the constant-pressure edge,
// within 1.1 %); and `run --engine analytic` writes a run's outputs, the
// summary saying which engine answered.
TEST(AnalyticalProgram, CheckOnARectangleAndItsRun) {
    const fs::path dir = fs::temp_directory_path() / ("welltest-analytic-rectangle-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    json rectangle = rectangleModel();
    rectangle["wells"][0]["skin"] = -1.5;
    std::ofstream(dir / "rectangle.json") << rectangle.dump(2);
    const json report = checkReport(dir / "rectangle.json", dir / "check");
    ASSERT_TRUE(report.is_object() && !report["periods"].empty());
    EXPECT_EQ(report["inversion"], "Talbot");
    for (const json& p : report["periods"]) {
        EXPECT_LT(p["pressureChange"].get<double>(), 0.003) << p.dump();
        EXPECT_LT(p["derivative"].get<double>(), 0.011) << p.dump();
    }

    const fs::path out = dir / "run";
    const std::string command = std::string(WELLTEST_PROGRAM) + " run " +
                                (fs::path(WELLTEST_EXAMPLES_DIR) / "vertical-well.json").string() +
                                " --engine analytic --no-plots -o " + out.string() + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(fs::exists(out / "wells.csv"));
    EXPECT_TRUE(fs::exists(out / "loglog-W1-p1.csv"));
    std::ifstream in(out / "summary.json");
    const json summary = json::parse(in);
    EXPECT_EQ(summary["engine"]["name"], "analytic");
    EXPECT_FALSE(summary.contains("mesh"));
    fs::remove_all(dir);
}

// Two sealing faults at 75° closed 1.5 km away (the well 60 m from the
// first fault, 120 m from the apex), with an observation well 107 m away:
// the numerical engine within 0.3 % of Δp and 1 % of the derivative of the
// wedge's series (the observation well's build-up, whose Δp and derivative
// cross zero as its drawdown's trend reverses, left out).
TEST(AnalyticalProgram, CheckOnAWedge) {
    const fs::path dir = fs::temp_directory_path() / ("welltest-analytic-wedge-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    json wedge = sectorModel(75.0);
    wedge["wells"].push_back({{"name", "OBS"}, {"location", {100.0, 200.0}}, {"radius", 0.1},
                              {"flowPeriods", {{{"duration", 72}, {"rate", 0}}}}});
    std::ofstream(dir / "wedge.json") << wedge.dump(2);
    const json report = checkReport(dir / "wedge.json", dir / "check");
    ASSERT_TRUE(report.is_object() && report["periods"].size() == 4);
    EXPECT_EQ(report["inversion"], "Stehfest");
    for (const json& p : report["periods"]) {
        if (p["well"] == "OBS" && p["period"] == 2) continue;
        EXPECT_LT(p["pressureChange"].get<double>(), 0.003) << p.dump();
        EXPECT_LT(p["derivative"].get<double>(), 0.01) << p.dump();
    }
    fs::remove_all(dir);
}

// The radial composite example (its 12-gon zone the circle of its area,
// M = F = 5) with a build-up and an observation well in the outer zone,
// and an anisotropic closed rectangle (k_x/k_y = 4, its well meshed finer:
// anisotropic runs keep linear elements, whose default rings leave 0.5 %
// of Δp and 2 % of the build-up's last derivative) checked the same way:
// 0.3 % of Δp and 1 % of the derivative (the observation well's build-up,
// from Δp = 0 as its drawdown's trend reverses, within 5 % and 3 %). Three
// whole numerical runs, one of a finer mesh: labelled slow.
TEST(AnalyticalProgram, SlowCheckOnTheCompositeAndAnisotropicModels) {
    const fs::path dir = fs::temp_directory_path() / ("welltest-analytic-composite-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    json composite = example("composite-zone.json");
    composite["wells"][0]["flowPeriods"] = {{{"duration", 100}, {"rate", 40}}, {{"duration", 200}, {"rate", 0}}};
    composite["wells"].push_back({{"name", "OBS"}, {"location", {150, 0}}, {"flowPeriods", {{{"duration", 300}, {"rate", 0}}}}});
    std::ofstream(dir / "composite.json") << composite.dump(2);
    json anisotropic = rectangleModel();
    anisotropic["reservoir"]["anisotropyRatio"] = 4.0;
    anisotropic["boundary"].erase("conditions");
    anisotropic["boundary"]["condition"] = "noFlow";
    anisotropic["wells"][0]["skin"] = 0.0;
    anisotropic["mesh"] = {{"wellSegments", 128}, {"ringRatio", 1.5}};
    std::ofstream(dir / "anisotropic.json") << anisotropic.dump(2);
    for (const fs::path& model : {dir / "composite.json", dir / "anisotropic.json"}) {
        const json report = checkReport(model, dir / model.stem());
        ASSERT_TRUE(report.is_object() && !report["periods"].empty()) << model;
        EXPECT_NE(report["analyticalModel"].get<std::string>().find(model.stem() == "anisotropic" ? "anisotropic" : "composite"),
                  std::string::npos)
            << report["analyticalModel"];
        for (const json& p : report["periods"]) {
            const bool observationBuildUp = p["well"] == "OBS" && p["period"] == 2;
            EXPECT_LT(p["pressureChange"].get<double>(), observationBuildUp ? 0.05 : 0.003) << model << " " << p.dump();
            EXPECT_LT(p["derivative"].get<double>(), observationBuildUp ? 0.03 : 0.01) << model << " " << p.dump();
        }
    }
    fs::remove_all(dir);
}

// A three-parameter match (k, S, C) of the example gauge, made from the
// analytical solution with noise of 0.0005 MPa, by the analytical engine:
// the truth (50 mD, 2, 0.05 m³/MPa) inside each 95 % interval, the misfit
// at the noise, no mesh made. `overlay --engine analytic` is the same
// forward run once.
TEST(AnalyticalProgram, MatchRecoversTheExampleGaugesTruth) {
    const fs::path dir = fs::temp_directory_path() / ("welltest-analytic-match-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const fs::path examples(WELLTEST_EXAMPLES_DIR);
    const std::string inputs = (examples / "match" / "build-up.json").string() + " --rates-file " +
                               (examples / "data" / "rates.csv").string() + " --engine analytic";
    ASSERT_EQ(std::system((std::string(WELLTEST_PROGRAM) + " match " + inputs + " -o " + (dir / "match").string() +
                           " > /dev/null 2>&1").c_str()),
              0);
    std::ifstream in(dir / "match" / "match.json");
    const json report = json::parse(in);
    EXPECT_TRUE(report.contains("programVersion"));
    // The initial pressure is free too: the gauge holds a static record.
    const std::map<std::string, double> truth = {{"k", 50.0}, {"S", 2.0}, {"C", 0.05}, {"pi", 30.0}};
    ASSERT_EQ(report["parameters"].size(), 4u);
    for (const json& p : report["parameters"]) {
        const double t = truth.at(p["label"].get<std::string>());
        EXPECT_LE(p["ci95"][0].get<double>(), t) << p.dump();
        EXPECT_GE(p["ci95"][1].get<double>(), t) << p.dump();
    }
    EXPECT_EQ(report["meshings"], 0);
    EXPECT_NEAR(report["misfit"]["rmsMPa"].get<double>(), 0.0005, 0.0001) << report["misfit"].dump();

    ASSERT_EQ(std::system((std::string(WELLTEST_PROGRAM) + " overlay " + inputs + " -o " + (dir / "overlay").string() +
                           " > /dev/null 2>&1").c_str()),
              0);
    EXPECT_TRUE(fs::exists(dir / "overlay" / "overlay.json"));
    fs::remove_all(dir);
}

// `--engine analytic-then-numerical`: the analytical fit (the truth within
// 0.1 %) starts the numerical one, which moves only by its own
// discretisation error (0.1 % of k) in a few iterations; match.json and the
// console say which engine gave what. Whole numerical runs: labelled slow.
TEST(AnalyticalProgram, SlowMatchAnalyticThenNumerical) {
    const fs::path dir = fs::temp_directory_path() / ("welltest-analytic-two-stage-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path examples(WELLTEST_EXAMPLES_DIR);
    const std::string command = std::string(WELLTEST_PROGRAM) + " match " + (examples / "match" / "build-up.json").string() +
                                " --rates-file " + (examples / "data" / "rates.csv").string() +
                                " --engine analytic-then-numerical -o " + (dir / "match").string() + " > " +
                                (dir / "console.txt").string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(dir / "match" / "match.json");
    const json report = json::parse(in);
    EXPECT_EQ(report["engine"], "analytic-then-numerical");
    ASSERT_TRUE(report.contains("analyticalStage"));
    EXPECT_EQ(report["analyticalStage"]["engine"], "analytic");
    EXPECT_NEAR(report["analyticalStage"]["values"]["k"].get<double>(), 50.0, 0.05);
    EXPECT_GT(report["meshings"].get<int>(), 0);
    EXPECT_LE(report["iterations"].get<int>(), 10);
    for (const json& p : report["parameters"])
        if (p["label"] == "k") {
            EXPECT_NEAR(p["value"].get<double>(), 50.0, 0.25) << p.dump();
        }
    std::ifstream console(dir / "console.txt");
    const std::string text((std::istreambuf_iterator<char>(console)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("starts the numerical engine's"), std::string::npos) << text;
    EXPECT_NE(text.find("numerical engine, started from the analytical fit"), std::string::npos) << text;
    fs::remove_all(dir);
}
