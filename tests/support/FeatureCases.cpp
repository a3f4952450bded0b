/*
 * Assembles the inputs of engine runs from one shared square grid. Each case starts from a fresh
 * grid, gets a well, and has small modifiers change its boundary, zones or segments in place. The
 * well must be added before produce, which looks it up by index and then sets its periods, rate
 * terms and time table. The finished inputs are collected by name, and the lookup functions
 * rebuild that list on every call, so a caller may change what it receives. The last function
 * reduces a run's pressure rows to one value per time for the first well.
 */
#include "support/FeatureCases.h"

#include <stdexcept>

#include "model/TimeSchedule.h"

namespace welltest::testing {

namespace {

// A 240 m square of 24 × 24 cells; node (i, j) is 1 + i + 25 j.
constexpr int kCells = 24;
// 240 m over 24 cells gives edges of 10 m. The lengths and coordinate limits below are written out
// for that size and must change with it.
constexpr double kSide = 240.0;
// Numbers start at 1 and run along x first: the centre node(12, 12) is 1 + 12 + 12 · 25 = 313.
int node(int i, int j) { return 1 + i + j * (kCells + 1); }
constexpr int kMid = kCells / 2;

LineElement lineElement(int a, int b) {
    LineElement e;
    e.nodes = {a, b};
    return e;
}

// Line elements along grid row j from column i0 to i1, or along column i.
std::vector<LineElement> alongRow(int j, int i0, int i1) {
    // The end column is a node, not an element: from 12 to 17 on row 12 gives five elements over
    // nodes 313 to 318. An empty range gives no elements.
    std::vector<LineElement> v;
    for (int i = i0; i < i1; ++i) v.push_back(lineElement(node(i, j), node(i + 1, j)));
    return v;
}
std::vector<LineElement> alongColumn(int i, int j0, int j1) {
    std::vector<LineElement> v;
    for (int j = j0; j < j1; ++j) v.push_back(lineElement(node(i, j), node(i, j + 1)));
    return v;
}

// The length is not worked out from the elements, so callers must pass edges times 10 m
// themselves.
SegmentFeature lineFeature(std::vector<LineElement> elements, double length, double conductivity,
                           double storativity) {
    SegmentFeature s;
    s.lineElements = std::move(elements);
    s.length = length;
    s.dimensionlessConductivity = conductivity;
    s.storativity = storativity;
    return s;
}

EngineCase grid() {
    EngineCase c = gridCase(kCells, kCells, kSide, kSide);
    c.diffusivity = 200.0;
    c.initialPressure = 30.0;
    return c;
}

// Drawdown for 20 h, then (with buildUp) a build-up of 20 h, on the
// library's logarithmic schedule at 10 nodes per decade from 0.001 h.
void produce(EngineCase& c, int well, bool buildUp) {
    WellRecord& w = c.wells[well];
    w.periodCount = buildUp ? 2 : 1;
    w.periodDurations[0] = 20.0;
    w.periodDurations[1] = 20.0;
    // Keeps the drawdown term already stored for the well and appends a zero term for the
    // build-up.
    c.wellRateTerms[well].resize(w.periodCount, 0.0);
    const double longest = buildUp ? 40.0 : 20.0;
    std::vector<double> table;
    const int last = buildTimeSchedule(table, static_cast<int>(c.wells.size()), c.wells, 10.0, 0.001, longest);
    // The schedule returns the index of its last node, so last + 1 entries are kept.
    table.resize(last + 1);
    c.timeTable = table;
}

// A vertical well on the two nodes of the centre edge, with storage.
int centreWell(EngineCase& c, double storage = 0.5) {
    return c.addWell({node(kMid, kMid), node(kMid + 1, kMid)}, 20.0, 0.02, storage);
}

void constantPressurePerimeter(EngineCase& c) {
    c.boundary = OuterBoundary{};
    c.boundary.shape = 0;
    c.boundary.condition = 0;
    for (int i = 0; i <= kCells; ++i) {
        c.boundary.nodes.push_back(node(i, 0));
        c.boundary.nodes.push_back(node(i, kCells));
    }
    // The rows above already hold the four corners, so the columns run from 1 to 23 and no node is
    // listed twice: 50 + 46 = 96 nodes.
    for (int j = 1; j < kCells; ++j) {
        c.boundary.nodes.push_back(node(0, j));
        c.boundary.nodes.push_back(node(kCells, j));
    }
}

// Edges of a polygon: the left edge at constant pressure, the others no-flow.
void mixedEdges(EngineCase& c) {
    c.boundary = OuterBoundary{};
    c.boundary.shape = 1;
    EdgeRecord left, others;
    left.condition = 0;
    for (int j = 0; j <= kCells; ++j) left.nodes.push_back(node(0, j));
    others.condition = 1;
    // Starts at 1 because the corner node(0, 0) already belongs to the constant-pressure edge.
    for (int i = 1; i <= kCells; ++i) others.nodes.push_back(node(i, 0));
    c.boundary.edges = {left, others};
}

void zoneBlock(EngineCase& c) {
    // A more permeable, less storing block south-east of the well.
    c.permeabilityMultipliers = {1.0, 5.0};
    // Subdomain s uses entry s − 1 of both tables. They are assigned whole here, so this must run
    // before barrierStrip, which extends them.
    c.storageMultipliers = {1.0, 0.5};
    for (int e = 1; e <= c.elementCount(); ++e) {
        const auto& n = c.elementTable[e];
        const DataPoint& p = c.nodeTable[n[0]];
        // The first node alone decides, so a triangle's other corners may lie outside these
        // limits. Elements count from 1 but their subdomains are stored from 0, hence e − 1.
        if (p.x >= 130.0 && p.y < 110.0) c.elementSubdomains[e - 1] = 2;
    }
}

// Pads both tables to three entries first, so it works with or without zoneBlock before it.
void barrierStrip(EngineCase& c) {
    // A column of cells 30 m east of the well, almost sealing.
    while (c.permeabilityMultipliers.size() < 3) c.permeabilityMultipliers.push_back(1.0);
    while (c.storageMultipliers.size() < 3) c.storageMultipliers.push_back(1.0);
    c.permeabilityMultipliers[2] = 0.001;
    for (int e = 1; e <= c.elementCount(); ++e) {
        const auto& n = c.elementTable[e];
        const double x = (c.nodeTable[n[0]].x + c.nodeTable[n[1]].x + c.nodeTable[n[2]].x) / 3;
        // The centroids of a split cell lie a third of its width from either side, here at 153.3
        // and 156.7 m, so exactly one column is chosen. Where it overlaps the zone block, the
        // strip replaces subdomain 2.
        if (x > 150.0 && x < 160.0) c.elementSubdomains[e - 1] = 3;
    }
}

// Twelve edges from column 6 to 18 make up the 120 m. With the barrier present, the segment
// crosses it between columns 15 and 16.
void conductiveSegment(EngineCase& c) {
    // A natural fracture two rows north of the well.
    c.segments.push_back(lineFeature(alongRow(kMid + 2, kMid - 6, kMid + 6), 120.0, 50.0, 0.05));
}

}  // namespace

std::vector<FeatureCase> featureCases() {
    std::vector<FeatureCase> cases;
    auto add = [&](std::string name, EngineCase c) { cases.push_back({std::move(name), std::move(c)}); };

    {
        EngineCase c = grid();
        // centreWell runs as an argument, so the well exists by the time the body of produce uses
        // its index.
        produce(c, centreWell(c), true);
        add("storage well, no-flow edges, build-up", c);
    }
    {
        EngineCase c = grid();
        produce(c, centreWell(c, 0.0), false);
        constantPressurePerimeter(c);
        add("constant-pressure perimeter", c);
    }
    {
        EngineCase c = grid();
        produce(c, centreWell(c), false);
        mixedEdges(c);
        add("constant-pressure and no-flow edges", c);
    }
    {
        EngineCase c = grid();
        produce(c, centreWell(c), false);
        zoneBlock(c);
        add("zones", c);
    }
    {
        EngineCase c = grid();
        produce(c, centreWell(c), false);
        barrierStrip(c);
        add("barrier", c);
    }
    {
        EngineCase c = grid();
        c.anisotropyRatio = 4.0;
        produce(c, centreWell(c), false);
        add("anisotropy", c);
    }
    {
        EngineCase c = grid();
        produce(c, centreWell(c), false);
        conductiveSegment(c);
        add("conductive segment", c);
    }
    {
        // Type 1: two wings from the centre node, the only production node.
        EngineCase c = grid();
        // The line features take the well terms times ℓ F (here 10⁴).
        const int w = c.addWell({node(kMid, kMid)}, 20.0, 0.02e-4, 0.1e-4);
        WellRecord& well = c.wells[w];
        well.type = 1;
        // The wings cover nodes 313 to 318 and 308 to 313. They share only node 313, which must be
        // the production node.
        well.wings[0] = lineFeature(alongRow(kMid, kMid, kMid + 5), 50.0, 200.0, 0.01);
        well.wings[1] = lineFeature(alongRow(kMid, kMid - 5, kMid), 50.0, 200.0, 0.01);
        produce(c, w, true);
        add("fractured well", c);
    }
    {
        // Type 2: three transverse fractures crossing the wellbore row, a
        // production node at each crossing.
        EngineCase c = grid();
        // Here ℓ F is 60 · 100 = 6000, so the division leaves an effective rate term of 0.01.
        const int w = c.addWell({node(kMid - 4, kMid), node(kMid, kMid), node(kMid + 4, kMid)}, 20.0,
                                0.01 / 6000.0, 0.0);
        WellRecord& well = c.wells[w];
        well.type = 2;
        // Each fracture has six edges from row 9 to row 15, so its middle node is the production
        // node on row 12.
        for (int i : {kMid - 4, kMid, kMid + 4})
            well.fractures.push_back(lineFeature(alongColumn(i, kMid - 3, kMid + 3), 60.0, 100.0, 0.01));
        produce(c, w, false);
        add("multi-fractured well", c);
    }
    {
        EngineCase c = grid();
        c.anisotropyRatio = 2.0;
        // The same scaling with 30 · 80 = 2400 leaves a rate term of 0.02 and a storage term of
        // 0.2.
        const int w = c.addWell({node(kMid, kMid)}, 20.0, 0.02 / 2400.0, 0.2 / 2400.0);
        WellRecord& well = c.wells[w];
        well.type = 1;
        well.wings[0] = lineFeature(alongRow(kMid, kMid, kMid + 3), 30.0, 80.0, 0.01);
        well.wings[1] = lineFeature(alongRow(kMid, kMid - 3, kMid), 30.0, 80.0, 0.01);
        zoneBlock(c);
        barrierStrip(c);
        conductiveSegment(c);
        mixedEdges(c);
        produce(c, w, true);
        add("everything", c);
    }
    return cases;
}

FeatureCase featureCase(const std::string& name) {
    for (FeatureCase& c : featureCases())
        if (c.name == name) return c;
    throw std::out_of_range("no feature case named " + name);
}

EngineCase everythingOverADrawdownAndBuildUp() {
    EngineCase c = featureCase("everything").engine;
    WellRecord& well = c.wells[0];
    well.periodCount = 3;
    well.periodDurations = {};
    well.periodDurations[0] = 4.0, well.periodDurations[1] = 4.0, well.periodDurations[2] = 4.0;
    // Read before the terms are replaced, since it moves from the first period to the second. The
    // time table still spans the 40 h set by produce, not these 12 h.
    const double rate = c.wellRateTerms[0][0];
    c.wellRateTerms[0] = {0.0, rate, 0.0};
    return c;
}

std::vector<double> wellPressures(const EngineCase& c, const PressureHistory& history) {
    const std::vector<int>& nodes = c.wells.at(0).nodes;
    std::vector<double> p;
    for (const std::vector<double>& row : history) {
        double sum = 0.0;
        // Rows are indexed by node number directly, as slot 0 is unused.
        for (int n : nodes) sum += row[n];
        p.push_back(sum / static_cast<double>(nodes.size()));
    }
    return p;
}

}  // namespace welltest::testing
