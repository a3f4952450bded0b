// The ranges of a model file's numbers and counts, all checked before
// anything is meshed or computed.
//
// The bounds come from the physics of a well test (no rock is more than
// 100 darcy permeable, no reservoir lies deeper than 200 MPa) and from what
// the engine and its mesher can represent: the library's circle test
// |d² − r²| < 1e-6 m², its point-on-segment test |cross| < 1e-3 m², its node
// capacity, and Netgen's mesh-size tree, which holds coordinates in single
// precision. docs/model-file.md lists every range with its reason.
#pragma once

#include <cstddef>
#include <string>

#include "model/Model.h"

namespace welltest::app {

// A closed interval [low, high] unless an end is open.
struct ValueRange {
    double low = 0.0;
    double high = 0.0;
    const char* unit = "";  // "" for a dimensionless number
    bool lowOpen = false;
    bool highOpen = false;
};

// "between 1e-06 and 100000 mD", "above 0 and below 79 MPa".
std::string rangeText(const ValueRange& range);

// Numbers in messages: the shortest text that reads back as the same double,
// so that 1.0000001 never shows as 1; plain digits from 1e-4 to 1e7.
std::string numberText(double v);

// A computed number for a message: four significant digits, or as many more
// as it takes to show it on its own side of `bound` (0.99999 against a bound
// of 1 does not show as 1).
std::string approxText(double v, double bound);

// Returns v when it is a finite number within the range; throws ModelError
// at `path`, "must be between … (got …)", otherwise.
double checkRange(double v, const ValueRange& range, const std::string& path);

// A metric range in a unit system: bounds converted, then rounded inwards
// to five significant digits (every value shown as inside is inside), the
// unit named as that system writes it. The same range for metric units.
ValueRange rangeInUnits(const ValueRange& range, UnitSystem units);

// A number written in the system's units: checked against the metric range
// exactly, refused with the value as written and the range in its units,
// and returned in metric units.
double checkRangeInUnits(double v, const ValueRange& range, UnitSystem units, const std::string& path);

// Gas properties are inverted by bisection between 0 and 80 MPa; keep the
// initial state clear of the top.
inline constexpr double kMaxGasInitialPressure = 79.0;

namespace limits {

// reservoir
inline constexpr ValueRange initialPressure{0.1, 200.0, "MPa"};  // liquid, absolute
inline constexpr ValueRange gasInitialPressure{0.0, kMaxGasInitialPressure, "MPa (gauge)", true, true};
inline constexpr ValueRange permeability{1e-6, 1e5, "mD"};
inline constexpr ValueRange thickness{0.1, 1000.0, "m"};
inline constexpr ValueRange porosity{1e-4, 0.8, ""};
inline constexpr ValueRange viscosity{0.01, 1e5, "mPa·s"};
inline constexpr ValueRange volumeFactor{0.5, 5.0, ""};
inline constexpr ValueRange totalCompressibility{1e-5, 0.1, "1/MPa"};
inline constexpr ValueRange anisotropyRatio{0.01, 100.0, ""};
// Double porosity. ω: the fissures' share of the storage (1 is single
// porosity, allowed in a zone to take the reservoir's fissures away); λ:
// below 1e-12 the matrix joins in after any test's end, above 1 before the
// wellbore storage ends.
inline constexpr ValueRange omega{1e-5, 1.0, ""};
inline constexpr ValueRange lambda{1e-12, 1.0, ""};

// fluid
inline constexpr ValueRange temperature{0.0, 350.0, "°C"};
inline constexpr ValueRange molePercent{0.0, 100.0, "%"};
// The correlations' own ranges: Dranchuk–Abou-Kassem's Z factor holds for
// 1 ≤ Tpr ≤ 3 and Ppr ≤ 30, Wichert–Aziz's acid-gas correction was fitted
// up to 73.8 % H2S and 54.5 % CO2, Sutton's heavy-gas rule up to a gravity
// of 1.7.
inline constexpr ValueRange reducedTemperature{1.0, 3.0, ""};
inline constexpr double maxReducedPressure = 30.0;
inline constexpr double maxHydrogenSulfidePercent = 73.8;
inline constexpr double maxCarbonDioxidePercent = 54.5;
inline constexpr double maxGasGravity = 1.7;

// schedule
inline constexpr ValueRange stepsPerDecade{1.0, 500.0, ""};
inline constexpr ValueRange stepTolerance{1e-6, 0.05, ""};
inline constexpr ValueRange firstTime{1e-6, 100.0, "h"};

// wells
inline constexpr std::size_t maxWells = 100;
inline constexpr ValueRange wellboreRadius{0.01, 2.0, "m"};
inline constexpr ValueRange skin{-8.0, 200.0, ""};
// D of S' = S + D|q|: up to a turbulent skin of 100 at 100 m³/d.
inline constexpr ValueRange nonDarcySkin{0.0, 1.0, "d/m³"};
inline constexpr ValueRange storage{0.0, 100.0, "m³/MPa"};
// Changing storage: a redistribution pressure up to a fifth of the deepest
// reservoir's pressure, over a gauge's resolution to a year.
inline constexpr ValueRange redistributionPressure{0.0, 40.0, "MPa"};
inline constexpr ValueRange redistributionTime{1e-4, 1e4, "h"};
inline constexpr ValueRange duration{1e-3, 1e5, "h"};
inline constexpr ValueRange liquidRate{-1e5, 1e5, "m³/d"};
inline constexpr ValueRange gasRate{-1e8, 1e8, "m³/d (standard)"};
inline constexpr ValueRange halfLength{1.0, 5000.0, "m"};
inline constexpr ValueRange azimuth{-360.0, 360.0, "degrees"};
inline constexpr ValueRange conductivity{0.01, 1e7, "mD·m"};
inline constexpr ValueRange storativity{0.0, 100.0, ""};
inline constexpr ValueRange pathDistance{0.0, 1e5, "m"};
inline constexpr std::size_t maxPathPoints = 1000;
inline constexpr std::size_t maxFracturesPerWell = 100;
// Dimensionless conductivity C / (k·L): 300 is already infinitely
// conductive; past 1e7 the contrast costs the linear solve its digits.
inline constexpr double maxDimensionlessConductivity = 1e7;

// geometry
inline constexpr ValueRange coordinate{-1e5, 1e5, "m"};
// The library's circle test needs d² to 1e-6 m², which 16 digits give up to
// about 3e4 m.
inline constexpr ValueRange circleRadius{10.0, 2e4, "m"};
inline constexpr std::size_t maxPolygonPoints = 5000;
inline constexpr std::size_t maxZones = 100;
inline constexpr std::size_t maxBarriers = 200;
inline constexpr std::size_t maxSegments = 200;
// Every vertex is a mesh node: all of them together stay a third of the
// library's 59999 nodes.
inline constexpr std::size_t maxVertices = 20000;
inline constexpr ValueRange multiplier{1e-4, 1e4, ""};
inline constexpr ValueRange barrierWidth{0.1, 100.0, "m"};
// A leaky fault line's permeability over the reservoir's: 0 seals; at 1 a
// fault of width w is hardly a fault at all.
inline constexpr ValueRange faultPermeabilityMultiplier{0.0, 1.0, ""};
// Shortest fault trace or natural fracture, and closest two vertices of a
// polygon or path may be.
inline constexpr double minFeatureLength = 1.0;
inline constexpr double minVertexSpacing = 1e-3;

// mesh
inline constexpr ValueRange meshSize{1e-3, 1e5, "m"};
// Below 0.05 Netgen's size tree grows so slowly that its recursion
// overflows the stack before the mesh is sized.
inline constexpr ValueRange grading{0.05, 1.0, ""};
// Elements around a wellbore and each refinement circle, and the radius of
// each circle over the one inside it.
inline constexpr ValueRange wellSegments{8.0, 512.0, ""};
inline constexpr ValueRange ringRatio{1.2, 4.0, ""};

}  // namespace limits

// Limits between fields, checked once the file is read: the first time
// node against the flow periods, the gas against its correlations, fracture
// and segment conductivities against the permeability, barriers against
// their width and each other, and the count of vertices. Throws ModelError.
void checkModelLimits(const Model& model);

}  // namespace welltest::app
