// Interface records shared by the welltest library and its hosts.
//
// Units throughout: pressure MPa, permeability mD, length m, viscosity mPa·s,
// rate m³/d at surface conditions, time h, compressibility 1/MPa, wellbore
// storage m³/MPa, fracture conductivity mD·m. Mesh nodes and elements are
// numbered from 1, exactly as Netgen numbers them.
//
// The library and its host must be built against these same definitions:
// the records cross the library boundary as they are, std::vector included.
#pragma once

#include <algorithm>
#include <array>
#include <vector>

namespace welltest {

inline constexpr int kMaxFlowPeriods = 200;
inline constexpr int kGasComponentCount = 32;
inline constexpr int kPseudoPressureTableSize = 1001;

// A point in the plane, or one sample of a time series (x = time in h,
// y = pressure in MPa).
struct DataPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;              // carried along, never used in a computation
    std::vector<double> extra;   // empty in every record the solver builds
};

// One mesh edge lying on a segment.
struct LineElement {
    int nodeCount = 2;
    std::vector<int> nodes;      // two node numbers per edge
    std::vector<double> values;  // always empty; takes no part in equality
};

// Equal when the node counts agree and the node lists, each sorted, agree;
// (5, 9) equals (9, 5). `values` takes no part.
inline bool operator==(const LineElement& a, const LineElement& b) {
    if (a.nodeCount != b.nodeCount || a.nodes.size() != b.nodes.size()) return false;
    std::vector<int> sa = a.nodes, sb = b.nodes;
    std::sort(sa.begin(), sa.end());
    std::sort(sb.begin(), sb.end());
    return sa == sb;
}

// A straight segment with fracture properties: a wing of a fractured well, a
// fracture of a multi-fractured well, a conductive segment, or a barrier.
struct SegmentFeature {
    DataPoint start;
    DataPoint end;
    std::vector<LineElement> lineElements;  // appended by node tagging
    double length = 0.0;                    // as supplied, never recomputed
    double dimensionlessConductivity = 0.0; // conductivity / (length · k)
    double storativity = 0.0;
    double conductivity = 0.0;              // mD·m
};

// A straight edge of a polygonal outer boundary, or a leg of a wellbore path.
struct EdgeRecord {
    DataPoint start;
    DataPoint end;
    int condition = 0;        // boundary edges: 0 = constant pressure, else no flow
    std::vector<int> nodes;   // boundary edges: the mesh nodes on the edge
};

struct ZoneRecord {
    double permeabilityMultiplier = 1.0;
    double storageMultiplier = 1.0;
    bool hasOwnProperties = false;  // false: behaves like the main reservoir
};

struct OuterBoundary {
    int shape = 0;                 // 0 circle, 1 or 2 chain of edges, else none
    std::vector<EdgeRecord> edges; // shapes 1 and 2
    DataPoint centre;              // shape 0
    double radius = 0.0;           // shape 0
    int condition = 0;             // shape 0: 0 = constant pressure, else no flow
    std::vector<int> nodes;        // shape 0: the mesh nodes on the circle
};

struct ReservoirParams {
    double initialPressure = 0.0;
    double permeability = 0.0;
    double thickness = 0.0;
    double viscosity = 0.0;
    double volumeFactor = 0.0;
    double porosity = 0.0;
    double totalCompressibility = 0.0;
    double anisotropyRatio = 1.0;  // kx / ky
};

struct WellRecord {
    double skin = 0.0;
    double storageCoefficient = 0.0;  // m³/MPa
    int periodCount = 0;
    std::array<double, kMaxFlowPeriods> periodDurations{};  // h
    std::array<double, kMaxFlowPeriods> periodRates{};      // m³/d
    std::vector<int> nodes;           // production nodes, appended by tagging
    std::vector<DataPoint> history;   // well pressure over time, rebuilt per call
    int type = 0;                     // 0 vertical, 1 two wings, 2 fractures + wellbore path
    DataPoint centre;                 // types 0 and 1
    double radius = 0.0;              // types 0 and 1
    std::array<SegmentFeature, 2> wings;    // type 1
    std::vector<SegmentFeature> fractures;  // type 2
    std::vector<EdgeRecord> wellbore;       // type 2
};

struct TimeSlice {
    double time = 0.0;
    std::vector<double> pressures;  // node 1 first, one entry per mesh node
};

// Mole percentages of the 32 components of the gas component table.
struct GasComposition {
    std::array<double, kGasComponentCount> molePercent{};
};

// Gauge pressures 0 … upper in 1000 equal steps and their pseudo-pressures.
struct PseudoPressureTable {
    std::array<double, kPseudoPressureTableSize> pressure{};
    std::array<double, kPseudoPressureTableSize> pseudoPressure{};
};

}  // namespace welltest
