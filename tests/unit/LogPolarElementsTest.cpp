// The log-polar elements around a well on a hand-built polar mesh: steady
// radial flow to a constant-pressure circle, and the pseudo-steady decline of
// a closed one, against the formulas of the annulus. Linear elements on the
// same nodes miss both by the interpolation error of ln r and the polygon's
// area; the mapped ones reproduce ln r and the circle's area.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "fem/LogPolarElements.h"
#include "support/EngineCase.h"

using namespace welltest;
using welltest::testing::EngineCase;

namespace {

constexpr double kWellRadius = 0.1;
constexpr double kRingRatio = 1.15;
constexpr int kSegments = 32, kRings = 20;
constexpr double kRateTerm = 1.0;  // flux per unit wellbore length

// Rings of kSegments nodes at radii r_w · 1.15^i; the well on ring 0; the
// outer ring at constant pressure or closed.
EngineCase annulus(bool constantPressure) {
    EngineCase c;
    auto node = [](int ring, int j) { return 1 + ring * kSegments + (j % kSegments); };
    for (int i = 0; i <= kRings; ++i)
        for (int j = 0; j < kSegments; ++j) {
            const double r = kWellRadius * std::pow(kRingRatio, i), a = 2.0 * std::numbers::pi * j / kSegments;
            c.addNode(r * std::cos(a), r * std::sin(a));
        }
    for (int i = 0; i < kRings; ++i)
        for (int j = 0; j < kSegments; ++j) {
            c.addTriangle(node(i, j), node(i + 1, j), node(i + 1, j + 1));
            c.addTriangle(node(i, j), node(i + 1, j + 1), node(i, j + 1));
        }
    std::vector<int> wellNodes;
    for (int j = 0; j < kSegments; ++j) wellNodes.push_back(node(0, j));
    const int w = c.addWell(wellNodes, 1e9, kRateTerm);
    c.wells[w].radius = kWellRadius;
    if (constantPressure) {
        c.boundary.shape = 0;
        c.boundary.condition = 0;
        for (int j = 0; j < kSegments; ++j) c.boundary.nodes.push_back(node(kRings, j));
    }
    c.logarithmicTimes(1e-3, 1.5, 40);  // to 1e4, far past R²/η = 2.7
    return c;
}

double outerRadius() { return kWellRadius * std::pow(kRingRatio, kRings); }

// Well pressure (node 1) at every time node.
std::vector<double> wellPressures(const EngineCase& c, NearWellElements elements) {
    FemDriver driver;
    driver.options.nearWellElements = elements;
    const PressureHistory history = c.run(nullptr, &driver);
    std::vector<double> out;
    for (const auto& row : history) out.push_back(row[1]);
    return out;
}

}  // namespace

TEST(LogPolarElements, SteadyRadialFlowIsExact) {
    // Δp = Q ln(R / r_w) / 2π with Q = q 2π r_w: the well's rate over the
    // circle, on unit conductivity.
    const EngineCase c = annulus(true);
    const double expected = kRateTerm * kWellRadius * std::log(outerRadius() / kWellRadius);
    const double mapped = c.initialPressure - wellPressures(c, NearWellElements::logPolar).back();
    const double linear = c.initialPressure - wellPressures(c, NearWellElements::linear).back();
    EXPECT_NEAR(mapped / expected, 1.0, 1e-9);
    // The fault it removes: the linear elements' conductance is too high
    // and their polygon short, by (π/N)²/3 + (ln ρ)²/12 + (π/N)²/6 together.
    EXPECT_LT(linear / expected, 1.0 - 0.004);
}

TEST(LogPolarElements, ClosedCircleDeclinesOnTheCircleArea) {
    // Pseudo-steady state: dp/dt = −Q η / (π (R² − r_w²)), η = 1.
    const EngineCase c = annulus(false);
    const double expected = -kRateTerm * 2.0 * std::numbers::pi * kWellRadius /
                            (std::numbers::pi * (outerRadius() * outerRadius() - kWellRadius * kWellRadius));
    const std::vector<double> p = wellPressures(c, NearWellElements::logPolar);
    const std::size_t n = p.size();
    const double slope = (p[n - 1] - p[n - 2]) / (c.timeTable[n - 1] - c.timeTable[n - 2]);
    EXPECT_NEAR(slope / expected, 1.0, 1e-6);
}

TEST(LogPolarElements, OnlySmallTrianglesAroundVerticalWellsOfIsotropicMedia) {
    EngineCase c = annulus(true);
    LogPolarElements mapped = mapNearWellElements(c.model());
    EXPECT_EQ(mapped.elements.size(), static_cast<std::size_t>(c.elementCount()));
    double arcs = 0.0;  // the wellbore edges (vertices 0 and 2 of every second triangle of ring 0)
    for (int j = 0; j < kSegments; ++j) arcs += mappedEdgeLength(mapped.elements[mapped.indexOf[2 * j + 1]], 0, 2);
    EXPECT_NEAR(arcs, 2.0 * std::numbers::pi * kWellRadius, 1e-12);

    c.anisotropyRatio = 4.0;
    EXPECT_TRUE(mapNearWellElements(c.model()).elements.empty()) << "the map is conformal only in isotropic media";
    c.anisotropyRatio = 1.0;
    c.wells[0].type = 1;
    EXPECT_TRUE(mapNearWellElements(c.model()).elements.empty()) << "vertical wells only";
}
