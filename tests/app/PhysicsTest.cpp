// Whole runs of the program's road (model, geometry, mesh, library) against
// analytical solutions: the skin built into the geometry is the standard
// skin, and the half-fractures of a multi-fractured well deliver its rate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "mesh/MeshedModel.h"
#include "model/ModelFile.h"
#include "run/Simulation.h"
#include "support/AnalyticalSolutions.h"

using namespace welltest::app;
namespace analytic = welltest::analytic;
using nlohmann::json;

namespace {

struct Simulated {
    Model model;
    SimulationResult result;
    const std::vector<welltest::DataPoint>& history(std::size_t well = 0) const { return result.records.wells[well].history; }
};

Simulated simulateModel(const json& file) {
    Simulated run;
    run.model = parseModel(file.dump());
    const MeshedModel meshed = meshModel(run.model);
    checkMeshForLibrary(meshed.statistics);
    run.result = simulate(run.model, meshed, SimulationSettings{});
    checkSimulation(run.result, meshed);
    return run;
}

json reservoir(double permeability, double porosity) {
    return {{"initialPressure", 30}, {"permeability", permeability}, {"thickness", 10}, {"viscosity", 1},
            {"volumeFactor", 1.2},   {"porosity", porosity},         {"totalCompressibility", 0.001}};
}

// dΔp/d ln t of a history by centred differences (drawdown Δp = p_i − p).
std::vector<double> logDerivative(const std::vector<welltest::DataPoint>& h) {
    std::vector<double> d(h.size(), NAN);
    for (std::size_t j = 2; j + 1 < h.size(); ++j)
        d[j] = -(h[j + 1].y - h[j - 1].y) / std::log(h[j + 1].x / h[j - 1].x);
    return d;
}

// ---------------------------------------------------------------------------
// Vertical well with wellbore storage and skin, infinite-acting.

class StorageAndSkin : public testing::TestWithParam<double> {};

TEST_P(StorageAndSkin, MatchesTheCylindricalSourceSolutionAfterTheUnitSlope) {
    const double skin = GetParam();
    const double rate = 50.0, storage = 0.2;
    const json file = {
        {"reservoir", reservoir(20, 0.15)},
        {"wells", {{{"name", "W"}, {"location", {0, 0}}, {"radius", 0.1}, {"skin", skin}, {"storage", storage},
                    {"flowPeriods", {{{"duration", 50}, {"rate", rate}}}}}}},
        {"boundary", {{"shape", "circle"}, {"radius", 3000}}}};
    const Simulated run = simulateModel(file);
    const welltest::ReservoirParams res = reservoirParams(run.model);
    // A negative skin is the well of radius r_w e^(−S) without skin: the
    // sand-face form of the solution has no meaning at the earliest times
    // (the skin's negative resistance exceeds the formation's), and both
    // forms are one once flow is radial.
    const analytic::VerticalWell well = skin >= 0.0
        ? analytic::VerticalWell{0.1, storage, skin, analytic::RadialBoundary::Infinite, 0.0}
        : analytic::VerticalWell{0.1 * std::exp(-skin), storage, 0.0, analytic::RadialBoundary::Infinite, 0.0};
    if (skin < 0.0) {
        const analytic::VerticalWell sandFace{0.1, storage, skin, analytic::RadialBoundary::Infinite, 0.0};
        EXPECT_NEAR(analytic::verticalWellDrawdown(res, well, rate, 50.0),
                    analytic::verticalWellDrawdown(res, sandFace, rate, 50.0), 1e-4);
    }

    // The unit slope ends where the reference derivative falls below the
    // pressure change by a tenth (in pure storage they are equal).
    double worst = 0.0, worstAt = 0.0, from = 0.0;
    int compared = 0;
    for (const welltest::DataPoint& p : run.history()) {
        if (p.x <= 0.0) continue;
        const double dp = analytic::verticalWellDrawdown(res, well, rate, p.x);
        if (from == 0.0 && analytic::verticalWellDrawdownDerivative(res, well, rate, p.x) > 0.9 * dp) continue;
        if (from == 0.0) from = p.x;
        const double error = std::fabs((30.0 - p.y) - dp) / dp;
        if (error > worst) {
            worst = error;
            worstAt = p.x;
        }
        ++compared;
    }
    std::printf("[ skin %+g ] compared %d points from %.3g h; worst relative error %.2f%% at %.3g h\n", skin, compared,
                from, 100.0 * worst, worstAt);
    EXPECT_GT(compared, 20);
    EXPECT_LT(worst, 0.02) << "at " << worstAt << " h";
}

INSTANTIATE_TEST_SUITE_P(Skins, StorageAndSkin, testing::Values(3.0, 10.0, -2.0),
                         [](const testing::TestParamInfo<double>& i) {
                             return i.param < 0 ? "minus" + std::to_string(int(-i.param)) : "plus" + std::to_string(int(i.param));
                         });

// ---------------------------------------------------------------------------
// A multi-fractured well with one transverse fracture is the fractured well
// of the same half-length.

TEST(HalfFractures, OneTransverseFractureMatchesTheFracturedWell) {
    const double rate = 20.0, halfLength = 50.0, conductivity = 10000.0;
    const json periods = {{{"duration", 100}, {"rate", rate}}};
    const json fractured = {{"name", "F"},
                            {"type", "fractured"},
                            {"location", {0, 0}},
                            {"fracture", {{"halfLength", halfLength}, {"azimuth", 0}, {"conductivity", conductivity}}},
                            {"flowPeriods", periods}};
    const json transverse = {
        {"name", "H"},
        {"type", "multiFractured"},
        {"path", {{-200, 0}, {200, 0}}},
        {"fractures", {{{"at", 200}, {"halfLength", halfLength}, {"conductivity", conductivity}}}},
        {"flowPeriods", periods}};
    const json boundary = {{"shape", "circle"}, {"radius", 2000}};
    const Simulated one = simulateModel({{"reservoir", reservoir(1, 0.1)}, {"wells", json::array({fractured})}, {"boundary", boundary}});
    const Simulated two = simulateModel({{"reservoir", reservoir(1, 0.1)}, {"wells", json::array({transverse})}, {"boundary", boundary}});
    ASSERT_EQ(one.history().size(), two.history().size());
    const welltest::ReservoirParams res = reservoirParams(one.model);
    double worst = 0.0, worstReference = 0.0;
    for (std::size_t j = 1; j < one.history().size(); ++j) {
        const double t = one.history()[j].x;
        ASSERT_EQ(t, two.history()[j].x);
        const double a = 30.0 - one.history()[j].y, b = 30.0 - two.history()[j].y;
        // Before t_Dxf = 0.001 the pressure has not yet crossed the first
        // elements along the fracture, and the meshes around the two wells
        // (a wellbore hole, a bare crossing) differ there.
        const double tD = analytic::dimensionlessTime(res, t, halfLength);
        if (tD >= 0.001) worst = std::max(worst, std::fabs(a - b) / a);
        // Against the infinite-conductivity fracture as a bound on the
        // shape: F_CD = 200 is not infinite, so early (bilinear) flow lies
        // above it, and the mesh puts the transition a few percent below.
        if (tD >= 0.01) {
            const double ref = analytic::fracturedWellDrawdown(res, halfLength, rate, t);
            worstReference = std::max(worstReference, std::fabs(b - ref) / ref);
        }
    }
    std::printf("[ fracture ] two half-fractures against the two-wing well: worst %.2f%%; against the "
                "infinite-conductivity solution: worst %.2f%%\n",
                100.0 * worst, 100.0 * worstReference);
    EXPECT_LT(worst, 0.02);
    EXPECT_LT(worstReference, 0.05);
}

// ---------------------------------------------------------------------------
// Several fractures: late in the test the well sees radial flow of its total
// rate, a derivative plateau of ½ · 1.866 q μ B / (k h).

TEST(HalfFractures, SeveralFracturesReachTheRadialPlateauOfTheTotalRate) {
    const double rate = 40.0;
    json fractures = json::array();
    for (double at : {50.0, 150.0, 250.0}) fractures.push_back({{"at", at}, {"halfLength", 40}, {"conductivity", 20000}});
    const json well = {{"name", "H"}, {"type", "multiFractured"}, {"path", {{-150, 0}, {150, 0}}},
                       {"fractures", fractures}, {"flowPeriods", {{{"duration", 3000}, {"rate", rate}}}}};
    const Simulated run = simulateModel({{"reservoir", reservoir(50, 0.1)},
                                   {"wells", json::array({well})},
                                   {"boundary", {{"shape", "circle"}, {"radius", 12000}}},
                                   {"mesh", {{"farSize", 600}}}});
    const welltest::ReservoirParams res = reservoirParams(run.model);
    const double plateau = 0.5 * analytic::pressureScale(res, rate);
    const auto d = logDerivative(run.history());
    double worst = 0.0;
    int compared = 0;
    for (std::size_t j = 0; j < d.size(); ++j) {
        const double t = run.history()[j].x;
        if (t < 400.0 || t > 2500.0 || std::isnan(d[j])) continue;
        worst = std::max(worst, std::fabs(d[j] - plateau) / plateau);
        ++compared;
    }
    std::printf("[ multi-fractured ] plateau %.5f MPa; %d points from 400 to 2500 h within %.2f%%\n", plateau, compared,
                100.0 * worst);
    EXPECT_GT(compared, 5);
    EXPECT_LT(worst, 0.03);
}

}  // namespace
