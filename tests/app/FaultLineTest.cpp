// Faults as lines of zero width: the split mesh keeps the two sides apart
// (tips joined), the fast solve equals the exact one on it with a leaky
// fault's couplings, and a leaky line acts as the low-permeability strip it
// stands for (the solution of a partially communicating fault). The
// image-solution cases (well 5, 20 and 100 m from a sealing
// line) are the validation page's, checked by DefaultAccuracy.SealingFault….
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <nlohmann/json.hpp>

#include "mesh/MeshedModel.h"
#include "model/ModelFile.h"
#include "run/Simulation.h"
#include "support/AnalyticalSolutions.h"

using namespace welltest::app;
using nlohmann::json;

namespace {

json faultModel(json barrier, double hours = 10.0, double radius = 300.0) {
    return {{"reservoir",
             {{"initialPressure", 30}, {"permeability", 20}, {"thickness", 10}, {"viscosity", 1},
              {"volumeFactor", 1.2}, {"porosity", 0.15}, {"totalCompressibility", 0.001}}},
            {"schedule", {{"firstTime", 0.01}}},
            {"wells", {{{"name", "W"}, {"location", {0, 0}}, {"radius", 0.1},
                        {"flowPeriods", {{{"duration", hours}, {"rate", 50}}}}}}},
            {"boundary", {{"shape", "circle"}, {"radius", radius}}},
            {"barriers", barrier.is_null() ? json::array() : json::array({barrier})}};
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


namespace {

// A line source at distance d from a straight fault of zero width across
// which the flux is k_f/w (p₁ − p₂) (per unit of the reservoir's k). In
// Fourier modes along the fault, e^(iky) e^(−μ|x|) with μ = √(k² + s/η),
// flux continuity and the interface condition give the reflected mode
// R e^(−μ(2d − x)), R = μ / (μ + 2 k_f/(k w)) (R = 1 seals, as the image
// well). With K₀(ρ√σ) = ∫₀^∞ cos(ky) e^(−|x|μ)/μ dk and lengths in units of
// L = 2d, the well's pressure is the unbounded well's plus
//
//     p̄_D(s) = (1/s) ∫₀^∞ e^(−μ) / (μ + β) dκ,  μ = √(κ² + s),  β = 2 (k_f/k)(L/w),
//
// inverted by Gaver–Stehfest at t_D = η t / L²; d p_D / d ln t_D inverts
// s p̄_D(s) times t_D.
long double leakyImage(long double s, double beta) {
    const auto f = [s, beta](long double k) {
        const long double mu = std::sqrt(k * k + s);
        return std::exp(-mu) / (mu + beta);
    };
    return boost::math::quadrature::gauss_kronrod<long double, 61>::integrate(f, 0.0L, 80.0L, 15, 1e-17L);
}

struct Response {
    std::vector<double> time, change, derivative;
    welltest::ReservoirParams reservoir;
};

// Δp and dΔp/d ln t (centred) of well W from 0.01 h.
Response respond(const json& file) {
    const Model model = parseModel(file.dump());
    const MeshedModel meshed = meshModel(model);
    checkMeshForLibrary(meshed.statistics);
    SimulationSettings settings;
    settings.blockSet = "fault-lines";
    const SimulationResult run = simulate(model, meshed, settings);
    checkSimulation(run, meshed);
    const auto& h = run.records.wells[0].history;
    Response r;
    r.reservoir = run.reservoir;
    for (std::size_t j = 1; j + 1 < h.size(); ++j) {
        if (h[j].x < 0.01) continue;
        r.time.push_back(h[j].x);
        r.change.push_back(30.0 - h[j].y);
        r.derivative.push_back((h[j - 1].y - h[j + 1].y) / std::log(h[j + 1].x / h[j - 1].x));
    }
    return r;
}

}  // namespace

// A leaky fault 20 m from the well, permeability 10⁻² k over 1 m (β = 0.8),
// against the partially communicating fault's solution, from 0.1 h (the
// derivative's centred differences need the first decade to settle); the
// sealing line's solution differs from it by far more than the tolerance.
TEST(FaultLines, LeakyLineMatchesThePartiallyCommunicatingFaultSolution) {
    namespace analytic = welltest::analytic;
    const double d = 20.0, multiplier = 0.01, width = 1.0, beta = 2.0 * (multiplier / width) * (2.0 * d);
    const Response run = respond(faultModel(
        {{"start", {d, -1100}}, {"end", {d, 1100}}, {"permeabilityMultiplier", multiplier}, {"width", width}}, 10.0,
        1000.0));
    const auto& units = welltest::kExactUnitConstants;
    const analytic::VerticalWell well{0.1, 0.0, 0.0};
    double worstChange = 0.0, worstDerivative = 0.0, leak = 0.0;
    int compared = 0;
    for (std::size_t j = 0; j < run.time.size(); ++j) {
        const double t = run.time[j];
        if (t < 0.1) continue;
        const double tD = analytic::dimensionlessTime(run.reservoir, t, 2.0 * d, units);
        const double scale = analytic::pressureScale(run.reservoir, 50.0, units);
        const double image = analytic::invertLaplace([beta](long double s) { return leakyImage(s, beta) / s; }, tD);
        const double imageDerivative = tD * analytic::invertLaplace([beta](long double s) { return leakyImage(s, beta); }, tD);
        const double change = analytic::verticalWellDrawdown(run.reservoir, well, 50.0, t, units) + scale * image;
        const double derivative =
            analytic::verticalWellDrawdownDerivative(run.reservoir, well, 50.0, t, units) + scale * imageDerivative;
        const double sealed = analytic::verticalWellDrawdownDerivative(run.reservoir, well, 50.0, t, units) +
                              scale * analytic::lineSourceDerivative(tD);
        worstChange = std::max(worstChange, std::fabs(run.change[j] / change - 1.0));
        worstDerivative = std::max(worstDerivative, std::fabs(run.derivative[j] / derivative - 1.0));
        leak = std::max(leak, std::fabs(sealed / derivative - 1.0));
        ++compared;
    }
    std::printf("leaky line 20 m away, from 0.1 h: Δp %.3f %%, derivative %.3f %%; a sealing fault's derivative "
                "%.1f %% off\n", 100.0 * worstChange, 100.0 * worstDerivative, 100.0 * leak);
    EXPECT_GT(compared, 30);
    EXPECT_LT(worstChange, 0.003);
    EXPECT_LT(worstDerivative, 0.01);
    EXPECT_GT(leak, 0.1);
}
