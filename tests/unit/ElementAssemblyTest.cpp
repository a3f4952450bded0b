/*
 * Assembles small hand-made meshes and compares the matrix, the capacity and the right-hand side
 * with values worked out by hand. A helper builds the neighbour lists, sizes the system from them
 * and runs the assembly, so a test supplies just a case, the old pressures, the step and the time.
 * Well terms are isolated by assembling the same mesh again without wells, or by using zero
 * pressures. The lookups that choose a well's period and a node's well are tested on their own
 * first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "fem/ElementAssembly.h"
#include "fem/NeighbourLists.h"
#include "support/EngineCase.h"

using namespace welltest;
using namespace welltest::testing;

namespace {

// The lists stay with the system because a coefficient can be found only through its slot in them.
// Rows and columns are node numbers from 1, while `b` is indexed from 0, so node r has its
// right-hand side in b[r - 1].
struct Assembled {
    NeighbourLists lists;
    StepSystem system;
    std::vector<double> b;
    double at(int r, int c) const { return system.matrixRows[findSlot(lists, r, c)]; }
    double capacityAt(int r, int c) const { return system.capacityRows[findSlot(lists, r, c)]; }
};

Assembled assemble(const EngineCase& c, const std::vector<double>& p, double dt, double t) {
    Assembled out;
    // The lists must come first: their entry count sizes the system.
    buildNeighbourLists(c.elementCount(), c.nodeCount(), c.elementTable, out.lists);
    out.system.prepare(c.model(), out.lists.entryCount());
    // The 99 is a marker: an assembly that added to `b` without resetting it would miss the
    // expected values, several of which are 0.
    out.b.assign(c.nodeCount(), 99.0);
    assembleElements(c.model(), out.lists, out.system, p.data(), out.b.data(), dt, t);
    return out;
}

// Durations are lengths, not end times: {2, 3} gives periods ending at 2 and 5. An empty list
// gives a well with no periods.
WellRecord wellWithPeriods(std::vector<double> durations, std::vector<int> nodes = {}) {
    WellRecord w;
    w.periodCount = static_cast<int>(durations.size());
    for (std::size_t k = 0; k < durations.size(); ++k) w.periodDurations[k] = durations[k];
    w.nodes = std::move(nodes);
    return w;
}

}  // namespace

TEST(FindActivePeriod, PeriodEndsBelongToTheirPeriodUpToTheTolerance) {
    const WellRecord well = wellWithPeriods({2.0, 3.0});
    struct Case { double t; std::optional<int> period; };
    // Periods count from 0. An end still belongs to its period 0.9e-6 later but no longer 1.5e-6
    // later; after the last period there is none.
    const Case cases[] = {{0.0, 0},          {1.0, 0},        {2.0, 0},          {2.0 + 0.9e-6, 0},
                          {2.0 + 1.5e-6, 1}, {5.0, 1},        {5.0 + 0.9e-6, 1}, {5.0 + 1.5e-6, std::nullopt},
                          {80.0, std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(findActivePeriod(well, c.t), c.period) << "t = " << c.t;
    EXPECT_EQ(findActivePeriod(wellWithPeriods({}), 0.0), std::nullopt);
}

TEST(FindWellOfNode, FirstWellInListOrderWins) {
    const std::vector<WellRecord> wells = {wellWithPeriods({1.0}, {3, 5}), wellWithPeriods({1.0}, {7, 5, 2})};
    // Wells are numbered from 1 and 0 means no well. Node 5 is listed by both wells and goes to
    // the first.
    EXPECT_EQ(findWellOfNode(wells, 2, 5), 1);
    EXPECT_EQ(findWellOfNode(wells, 2, 7), 2);
    EXPECT_EQ(findWellOfNode(wells, 2, 4), 0);
    EXPECT_EQ(findWellOfNode(wells, 1, 7), 0) << "only the first wellCount wells count";
    const std::vector<int> table = mapWellsOfNodes(wells, 2, 8);
    // The table is indexed by node number, from 1, and must agree with the single lookup, also for
    // nodes of no well.
    for (int node = 1; node <= 8; ++node) EXPECT_EQ(table[node], findWellOfNode(wells, 2, node)) << node;
}

// The right triangle (0,0), (1,0), (0,1) has the textbook linear-element
// matrices: ∂x part ½[[1,−1,0],[−1,1,0],[0,0,0]], ∂y part ½[[1,0,−1],[0,0,0],[−1,0,1]],
// mass (A/12)[[2,1,1],[1,2,1],[1,1,2]]. Anisotropy r weights them √r and 1/√r;
// a clockwise listing flips the sign of everything.
TEST(AssembleElements, TriangleTermsAreTheLinearElementMatrices) {
    const double kx[3][3] = {{0.5, -0.5, 0}, {-0.5, 0.5, 0}, {0, 0, 0}};
    const double ky[3][3] = {{0.5, 0, -0.5}, {0, 0, 0}, {-0.5, 0, 0.5}};
    struct Case { bool clockwise; double ratio; double kd; double sd; };
    for (const Case k : {Case{false, 1.0, 1.0, 1.0}, Case{false, 4.0, 1.0, 1.0}, Case{true, 1.0, 1.0, 1.0},
                         Case{false, 1.0, 2.5, 0.4}}) {
        EngineCase c;
        c.addNode(0, 0);
        c.addNode(1, 0);
        c.addNode(0, 1);
        if (k.clockwise)
            c.addTriangle(1, 3, 2, 2);
        else
            c.addTriangle(1, 2, 3, 2);
        // The triangle is in zone 2, so it must take the second multiplier of each list; the last
        // case shows this, as its values differ from 1.
        c.permeabilityMultipliers = {1.0, k.kd};
        c.storageMultipliers = {1.0, k.sd};
        c.anisotropyRatio = k.ratio;
        c.diffusivity = 2.0;
        const double dt = 0.25;
        const std::vector<double> p = {1.0, 2.0, 4.0};
        const Assembled a = assemble(c, p, dt, dt);

        const double sign = k.clockwise ? -1.0 : 1.0;
        const double sx = std::sqrt(k.ratio), sy = 1.0 / sx;
        for (int r = 0; r < 3; ++r) {
            double rhs = 0.0;
            for (int q = 0; q < 3; ++q) {
                // With a diffusivity of 2 and a step of 0.25 the divisor is 0.5, so for a storage
                // multiplier of 1 the mass is 1/6 on the diagonal and 1/12 off it.
                const double mass = k.sd * (r == q ? 2.0 : 1.0) * 0.5 / 12.0 / (c.diffusivity * dt);
                const double expected = sign * (k.kd * (sx * kx[r][q] + sy * ky[r][q]) + mass);
                EXPECT_NEAR(a.at(r + 1, q + 1), expected, 1e-14) << r << "," << q;
                EXPECT_NEAR(a.capacityAt(r + 1, q + 1), sign * mass, 1e-14);
                // The right-hand side is the capacity times the old pressures: 1/6 + 2/12 + 4/12 =
                // 2/3 for the first row. Unequal pressures make a swapped column show.
                rhs += sign * mass * p[q];
            }
            EXPECT_NEAR(a.b[r], rhs, 1e-14);
        }
    }
}

// Triangle (1, 2, 3) with 10 m legs; well A on some of its nodes (rate term
// 1, storage term 2), well B (rate term 100, storage term 0) on others.
TEST(AssembleElements, OneWellEdgePerTriangleChosenByItsNodes) {
    // `a` and `b` are the end nodes of the expected edge, 0 for none; `rate` is the rate term of
    // the well it should belong to.
    struct Case { const char* what; std::vector<int> wellA, wellB; int a, b; double rate; };
    const double l12 = 10.0, l13 = 10.0, l23 = std::sqrt(200.0);
    const Case cases[] = {
        {"all three: edge (1,2)", {1, 2, 3}, {}, 1, 2, 1.0},
        {"first and third: edge (1,3)", {1, 3}, {}, 1, 3, 1.0},
        {"second and third: edge (2,3)", {2, 3}, {}, 2, 3, 1.0},
        {"one node only: nothing", {2}, {}, 0, 0, 0.0},
        {"nodes of two wells: the first node's well", {2}, {3}, 2, 3, 1.0},
        {"nodes of two wells, other way round", {3}, {2}, 2, 3, 100.0},
    };
    for (const Case& k : cases) {
        EngineCase c;
        c.addNode(0, 0);
        c.addNode(10, 0);
        c.addNode(0, 10);
        c.addTriangle(1, 2, 3);
        c.addWell(k.wellA, 5.0, 1.0, 2.0);
        c.addWell(k.wellB, 5.0, 100.0, 0.0);
        const double dt = 0.5;
        // Zero pressures remove the capacity's share of the right-hand side, leaving the well rate
        // alone.
        const Assembled a = assemble(c, {0.0, 0.0, 0.0}, dt, 1.0);
        Assembled plain;
        {
            EngineCase bare = c;
            bare.wells.clear();
            plain = assemble(bare, {0.0, 0.0, 0.0}, dt, 1.0);
        }
        const double length = k.a == 0 ? 0.0 : (k.a == 1 ? (k.b == 2 ? l12 : l13) : l23);
        // Only well A has storage, and a rate of 1 identifies it. A 10 m edge gives (0.5 / 0.5) ·
        // 10 · 2 = 20 at each end, in the matrix and the capacity alike.
        const double storage = k.rate == 1.0 ? (0.5 / dt) * length * 2.0 : 0.0;
        for (int r = 1; r <= 3; ++r) {
            const bool end = r == k.a || r == k.b;
            EXPECT_DOUBLE_EQ(a.b[r - 1], end ? -(0.5 * length) * k.rate : 0.0) << k.what << ", node " << r;
            EXPECT_NEAR(a.at(r, r) - plain.at(r, r), end ? storage : 0.0, 1e-12) << k.what << ", node " << r;
            EXPECT_NEAR(a.capacityAt(r, r) - plain.capacityAt(r, r), end ? storage : 0.0, 1e-12) << k.what;
        }
    }
}

TEST(AssembleElements, AWellAfterItsLastPeriodAddsNothing) {
    EngineCase c = gridCase(2, 2, 20.0, 20.0);
    c.addWell({4, 5, 6}, 5.0, 1.0, 3.0);
    const std::vector<double> p(c.nodeCount(), 7.0);
    // The well's period ends at 5: half a microunit later it still acts, two later it does not.
    const Assembled during = assemble(c, p, 0.1, 5.0 + 0.5e-6);
    const Assembled after = assemble(c, p, 0.1, 5.0 + 2e-6);
    EngineCase bare = c;
    bare.wells.clear();
    const Assembled none = assemble(bare, p, 0.1, 5.0);
    // The storage term makes this difference visible; a rate alone would reach just the right-hand
    // side.
    EXPECT_NE(during.system.matrixRows, none.system.matrixRows);
    EXPECT_EQ(after.system.matrixRows, none.system.matrixRows);
    EXPECT_EQ(after.b, none.b);
}

// A constant-pressure row is the identity row in both the matrix and the
// capacity; a well rate already on the node stays in its right-hand side.
TEST(AssembleElements, ConstantPressureRowKeepsTheWellRateOnItsRightHandSide) {
    EngineCase c = gridCase(2, 2, 20.0, 20.0);
    c.addWell({1, 2}, 5.0, 1.0);
    c.boundary.shape = 1;
    EdgeRecord open, closed;
    open.condition = 0;
    open.nodes = {1, 2, 3, 2};  // a node listed twice is set twice alike
    closed.condition = 1;
    closed.nodes = {7, 8, 9};
    c.boundary.edges = {open, closed};
    const std::vector<double> p = {5, 6, 7, 8, 9, 10, 11, 12, 13};
    const Assembled a = assemble(c, p, 0.1, 1.0);
    for (int r : {1, 2, 3}) {
        for (int col : a.lists.of(r)) {
            // Exact equality holds because the row is overwritten, not scaled, so no triangle term
            // may remain.
            EXPECT_EQ(a.at(r, col), col == r ? 1.0 : 0.0) << r << "," << col;
            EXPECT_EQ(a.capacityAt(r, col), col == r ? 1.0 : 0.0);
        }
    }
    // Edge (1, 2) lies in one triangle only: half its 10 m at each end.
    EXPECT_DOUBLE_EQ(a.b[0], -5.0 + 5.0);
    // The old pressure 6 is added to the well's -5 instead of replacing it, giving 1. Node 3 has
    // no well and keeps its 7.
    EXPECT_DOUBLE_EQ(a.b[1], -5.0 + 6.0);
    EXPECT_DOUBLE_EQ(a.b[2], 7.0);
    EXPECT_NE(a.at(8, 8), 1.0) << "a no-flow edge changes nothing";
}
