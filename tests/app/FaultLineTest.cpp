// Faults as lines of zero width: the split mesh keeps the two sides apart
// (tips joined), the fast solve equals the exact one on it with a leaky
// fault's couplings, and a leaky line acts as the low-permeability strip it
// stands for. The image-solution cases (well 5, 20 and 100 m from a sealing
// line) are the validation page's, checked by DefaultAccuracy.SealingFault….
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include <nlohmann/json.hpp>

#include "mesh/MeshedModel.h"
#include "model/ModelFile.h"
#include "run/Simulation.h"

using namespace welltest::app;
using nlohmann::json;

namespace {

json faultModel(json barrier, double hours = 10.0, json zones = json::array()) {
    return {{"reservoir",
             {{"initialPressure", 30}, {"permeability", 20}, {"thickness", 10}, {"viscosity", 1},
              {"volumeFactor", 1.2}, {"porosity", 0.15}, {"totalCompressibility", 0.001}}},
            {"schedule", {{"firstTime", 0.01}}},
            {"wells", {{{"name", "W"}, {"location", {0, 0}}, {"radius", 0.1},
                        {"flowPeriods", {{{"duration", hours}, {"rate", 50}}}}}}},
            {"boundary", {{"shape", "circle"}, {"radius", 300}}},
            {"barriers", barrier.is_null() ? json::array() : json::array({barrier})},
            {"zones", zones}};
}

// The nodes used by triangles on each side of the line x = x0.
std::pair<std::set<int>, std::set<int>> sides(const MeshData& d, double x0) {
    std::set<int> west, east;
    for (const auto& t : d.triangles) {
        const double cx = (d.nodes[t[0] - 1].x + d.nodes[t[1] - 1].x + d.nodes[t[2] - 1].x) / 3.0;
        for (int n : t) (cx < x0 ? west : east).insert(n);
    }
    return {west, east};
}

std::vector<int> shared(const std::pair<std::set<int>, std::set<int>>& s) {
    std::vector<int> out;
    std::set_intersection(s.first.begin(), s.first.end(), s.second.begin(), s.second.end(), std::back_inserter(out));
    return out;
}

}  // namespace

// Through the reservoir the two sides share no node; a fault with free tips
// shares exactly its two tips, which stay joined; the copies stand for the
// whole fault length (each pair half of each edge at it).
TEST(FaultLines, SplitNodesKeepTheSidesApartAndTheTipsJoined) {
    const MeshedModel through = meshModel(parseModel(faultModel({{"start", {10, -400}}, {"end", {10, 400}}}).dump()));
    const MeshedModel plain = meshModel(parseModel(faultModel(nullptr).dump()));
    EXPECT_TRUE(plain.faultPairs.empty());
    EXPECT_TRUE(shared(sides(through.data, 10.0)).empty());
    ASSERT_FALSE(through.faultPairs.empty());
    double length = 0.0;
    for (const FaultPair& p : through.faultPairs) {
        length += p.lengthX + p.lengthY;
        EXPECT_EQ(through.data.nodes[p.a - 1].x, through.data.nodes[p.b - 1].x);
        EXPECT_EQ(through.data.nodes[p.a - 1].y, through.data.nodes[p.b - 1].y);
    }
    // The chord of the 300 m circle at x = 10 (the pairs at its two boundary
    // ends take half an edge each).
    EXPECT_NEAR(length, 2.0 * std::sqrt(300.0 * 300.0 - 100.0), 1e-6 * length);
    checkMeshForLibrary(through.statistics);

    const MeshedModel tips = meshModel(parseModel(faultModel({{"start", {10, -100}}, {"end", {10, 100}}}).dump()));
    std::vector<int> joined;  // on the fault (beyond its tips the sides are one medium)
    for (int n : shared(sides(tips.data, 10.0)))
        if (std::fabs(tips.data.nodes[n - 1].x - 10.0) < 1e-9 && std::fabs(tips.data.nodes[n - 1].y) <= 100.0 + 1e-9)
            joined.push_back(n);
    ASSERT_EQ(joined.size(), 2u);
    for (int n : joined) {
        EXPECT_NEAR(tips.data.nodes[n - 1].x, 10.0, 1e-9);
        EXPECT_NEAR(std::fabs(tips.data.nodes[n - 1].y), 100.0, 1e-9);
    }
}

// A leaky line (permeability 10⁻² k over 1 m) on the fast solve and on the
// exact LU solve: the same well pressures within 1e-10, and the fast solve
// kept its symmetric positive-definite form to the end.
TEST(FaultLines, FastSolveEqualsExactSolveOnTheSplitMesh) {
    const Model model = parseModel(
        faultModel({{"start", {10, -400}}, {"end", {10, 400}}, {"permeabilityMultiplier", 0.01}, {"width", 1}}, 3.0)
            .dump());
    const MeshedModel meshed = meshModel(model);
    SimulationSettings fast, exact;
    fast.blockSet = exact.blockSet = "fault-lines";  // no wait for other runs of the machine
    fast.solver = welltest::LinearSolver::cholesky;
    exact.solver = welltest::LinearSolver::exactLU;
    const SimulationResult a = simulate(model, meshed, fast), b = simulate(model, meshed, exact);
    EXPECT_EQ(a.report.solverUsed, welltest::LinearSolver::cholesky);
    const auto& ha = a.records.wells[0].history;
    const auto& hb = b.records.wells[0].history;
    ASSERT_EQ(ha.size(), hb.size());
    ASSERT_GT(ha.size(), 20u);
    double worst = 0.0;
    for (std::size_t j = 1; j < ha.size(); ++j)
        worst = std::max(worst, std::fabs(ha[j].y - hb[j].y) / std::fabs(30.0 - hb[j].y));
    EXPECT_LT(worst, 1e-10);
}
