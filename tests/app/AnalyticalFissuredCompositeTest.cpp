// The two-zone radial composite with fissures in either zone: each zone's
// f(s) on its own time (s₂ = F s outside) and its λ on its own
// permeability, as the numerical engine refers a zone's λ.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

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

const json kRock = {{"omega", 0.1}, {"lambda", 1e-6}, {"matrixShape", "pseudoSteady"}};

// The composite example (M = F = 5) with a 100 h drawdown and a 200 h build-up.
json composite() {
    json m = example("composite-zone.json");
    m["wells"][0]["flowPeriods"] = {{{"duration", 100}, {"rate", 40}}, {{"duration", 200}, {"rate", 0}}};
    return m;
}

}  // namespace

// A zone of the reservoir's own properties and fissures (M = F = 1) is the
// fissured reservoir without it, to the inversion's rounding; each zone's
// rock reaches the catalogue on its own.
TEST(AnalyticalFissuredComposite, UniformZoneIsTheFissuredReservoir) {
    for (const char* shape : {"pseudoSteady", "slabs", "spheres"}) {
        json plain = example("vertical-well.json");
        plain["reservoir"]["doublePorosity"] = kRock;
        plain["reservoir"]["doublePorosity"]["matrixShape"] = shape;
        json zoned = composite();
        zoned["reservoir"] = plain["reservoir"];
        zoned["wells"] = plain["wells"];
        zoned["boundary"] = plain["boundary"];
        zoned["zones"][0]["permeabilityMultiplier"] = 1.0;
        zoned["zones"][0]["storageMultiplier"] = 1.0;
        zoned["zones"][0]["doublePorosity"] = plain["reservoir"]["doublePorosity"];
        const AnalyticalModel p = analyticalModel(parseModel(plain.dump()));
        const AnalyticalModel z = analyticalModel(parseModel(zoned.dump()));
        ASSERT_TRUE(z.wells[0].dimensionless.composite.outerPorosity.has_value());
        const std::vector<double> times = {0.01, 0.3, 3.0, 24.0, 30.0, 72.0};
        const std::vector<double> a = analyticalDrawdowns(p, 0, times), b = analyticalDrawdowns(z, 0, times);
        for (std::size_t i = 0; i < times.size(); ++i)
            EXPECT_NEAR(b[i], a[i], 2e-4 * std::fabs(a[i])) << shape << " at " << times[i] << " h";
    }
    json inner = composite();
    inner["zones"][0]["doublePorosity"] = kRock;
    const AnalyticalModel m = analyticalModel(parseModel(inner.dump()));
    EXPECT_EQ(m.wells[0].dimensionless.porosity.flow, welltest::analytic::MatrixFlow::pseudoSteady);
    EXPECT_EQ(m.wells[0].dimensionless.composite.outerPorosity->flow, welltest::analytic::MatrixFlow::none);
}

// `welltest check`: the outer zone fissured (the inner one not), both zones
// fissured (slabs, the same record, each on its own permeability), and the
// inner zone fissured alone, its zone a 48-gon (the example's 12-gon, taken
// as the circle of its area, leaves 2.4 % of the derivative at 0.1 h, when
// the inner fissures carry the pressure to the zone's edge; 0.6 % as a
// 48-gon): 0.3 % of Δp and 1 % of the derivative in every period.
TEST(AnalyticalFissuredComposite, CheckAgainstTheNumericalEngine) {
    const fs::path dir = fs::temp_directory_path() / ("welltest-analytic-fissured-composite-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    json outer = composite();
    outer["reservoir"]["doublePorosity"] = kRock;
    outer["zones"][0]["doublePorosity"] = {{"omega", 1.0}, {"lambda", 1e-6}};
    json both = composite();
    both["reservoir"]["doublePorosity"] = kRock;
    both["reservoir"]["doublePorosity"]["matrixShape"] = "slabs";
    json inner = composite();
    inner["zones"][0]["doublePorosity"] = kRock;
    json polygon = json::array();
    for (int i = 0; i < 48; ++i)
        polygon.push_back({60.0 * std::cos(2 * std::numbers::pi * i / 48), 60.0 * std::sin(2 * std::numbers::pi * i / 48)});
    inner["zones"][0]["polygon"] = polygon;
    for (const auto& [name, model] : {std::pair{"outer", outer}, std::pair{"both", both}, std::pair{"inner", inner}}) {
        std::ofstream(dir / (std::string(name) + ".json")) << model.dump(2);
        const std::string command = std::string(WELLTEST_PROGRAM) + " check " + (dir / (std::string(name) + ".json")).string() +
                                    " -o " + (dir / name).string() + " > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << name;
        std::ifstream in(dir / name / "check.json");
        const json report = json::parse(in);
        EXPECT_NE(report["analyticalModel"].get<std::string>().find("outer zone"), std::string::npos);
        ASSERT_EQ(report["periods"].size(), 2u) << name;
        for (const json& p : report["periods"]) {
            EXPECT_LT(p["pressureChange"].get<double>(), 0.003) << name << " " << p.dump();
            EXPECT_LT(p["derivative"].get<double>(), 0.01) << name << " " << p.dump();
        }
    }
    fs::remove_all(dir);
}
