// A reservoir model as the program understands it: what a model file
// describes, with every default filled in. Units are the library's: MPa, mD,
// m, mPa·s, m³/d, h; angles in degrees. A model written in field units is
// held in these too; `units` says in which its results are reported.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <welltest/options.h>
#include <welltest/records.h>

#include "model/UnitSystem.h"

namespace welltest::app {

struct Point {
    double x = 0.0;
    double y = 0.0;
};

enum class BoundaryCondition { noFlow, constantPressure };

struct FlowPeriod {
    double duration = 0.0;  // h
    double rate = 0.0;      // m³/d (gas: m³/d at standard conditions); positive produces
};

enum class WellKind { vertical, fractured, multiFractured };

// A vertical fracture through a well: two equal wings.
struct FractureWings {
    double halfLength = 0.0;    // m, from the well centre to each tip
    double azimuth = 90.0;      // degrees clockwise from +y (north); 90 = along +x
    double conductivity = 0.0;  // mD·m
    double storativity = 0.0;   // dimensionless storage capacity
};

// A fracture of a multi-fractured well, centred on its wellbore path.
struct PathFracture {
    double at = 0.0;            // m along the path from its first point
    double halfLength = 0.0;    // m
    std::optional<double> azimuth;  // degrees; none = normal to the path there
    double conductivity = 0.0;  // mD·m
    double storativity = 0.0;
};

struct Well {
    std::string name;
    WellKind kind = WellKind::vertical;
    Point location;                  // vertical and fractured wells
    double radius = 0.1;             // m, vertical and fractured wells
    double skin = 0.0;               // standard skin factor (vertical wells only)
    // Rate-dependent (non-Darcy) skin D, 1/(m³/d): S' = S + D |q_sf|, on the
    // sand-face rate (vertical liquid wells only; options.h, RateDependentSkin).
    double nonDarcySkin = 0.0;
    double storage = 0.0;            // m³/MPa
    std::vector<FlowPeriod> flowPeriods;
    FractureWings fracture;          // fractured wells
    std::vector<Point> path;         // multi-fractured wells: the wellbore path
    std::vector<PathFracture> fractures;  // multi-fractured wells
    welltest::ChangingStorage changingStorage{};  // form none: constant storage
};

const char* storageChangeName(StorageChange form);

// A fissured rock (double porosity): the fissures' share ω of the storage,
// the interporosity flow coefficient λ (referred to the radius of the first
// well), and how the matrix feeds the fissures.
struct DoublePorosityRecord {
    double omega = 0.1;
    double lambda = 1e-5;
    MatrixShape matrixShape = MatrixShape::pseudoSteady;
};

const char* matrixShapeName(MatrixShape shape);

struct Reservoir {
    double initialPressure = 0.0;       // MPa
    double permeability = 0.0;          // mD
    double thickness = 0.0;             // m
    double viscosity = 0.0;             // mPa·s (liquid)
    double volumeFactor = 0.0;          // (liquid)
    double porosity = 0.0;
    double totalCompressibility = 0.0;  // 1/MPa (liquid)
    double anisotropyRatio = 1.0;       // kx / ky
    std::optional<DoublePorosityRecord> doublePorosity;  // none: single porosity
};

struct Fluid {
    bool gas = false;
    double temperatureC = 0.0;  // gas only
    GasComposition composition; // gas only: mole percent per component
};

// Steps per decade when the model gives none (planSchedule), measured on
// the second-order scheme against the analytical solutions: 20 keep every
// single-well response without wellbore storage within 0.3 % of the
// derivative; the end of storage needs 50 (S = 10 leaves 1.7 % at 30, 0.9 %
// at 50), the steep first arrival at an observation well 30 (0.8 % of Δp at
// 20, 0.2 % at 30).
inline constexpr int kDefaultStepsPerDecade = 20;
inline constexpr int kStorageStepsPerDecade = 50;
inline constexpr int kInterferenceStepsPerDecade = 30;

struct Schedule {
    int stepsPerDecade = kDefaultStepsPerDecade;  // chosen from the model when not given (planSchedule)
    bool stepsPerDecadeGiven = false;
    double firstTime = 0.001;  // h, the first time reported
    // Second order by default; backward Euler gives the library's plain
    // behaviour.
    TimeScheme timeScheme = TimeScheme::bdf2;
    // The constants of the unit conversion as the unit definitions give them
    // (welltest/unit_constants.h); "stored" gives the library's plain decimals.
    UnitConstants unitConstants = UnitConstants::exact;
    // One step per time node ("schedule"), or steps chosen by their error
    // ("adaptive", bdf2 only), the time nodes then reported from them
    // (docs/time-steps.md); stepTolerance is the relative error per step.
    // Not given: adaptive with wellbore storage and no stepsPerDecade given,
    // the schedule otherwise (defaultTimeSteps; docs/time-steps.md).
    TimeSteps timeSteps = TimeSteps::schedule;
    bool timeStepsGiven = false;
    double stepTolerance = kDefaultStepTolerance;
};

// "bdf2", "backward-euler"; parseTimeScheme gives none for other text.
const char* timeSchemeName(TimeScheme scheme);
std::optional<TimeScheme> parseTimeScheme(const std::string& text);
// "exact", "stored"; parseUnitConstants gives none for other text.
const char* unitConstantsName(UnitConstants constants);
// "logPolar", "linear"; parseNearWellElements gives none for other text.
const char* nearWellElementsName(NearWellElements elements);
std::optional<NearWellElements> parseNearWellElements(const std::string& text);
std::optional<UnitConstants> parseUnitConstants(const std::string& text);
// "schedule", "adaptive"; parseTimeSteps gives none for other text.
const char* timeStepsName(TimeSteps steps);
std::optional<TimeSteps> parseTimeSteps(const std::string& text);

struct Boundary {
    enum class Shape { circle, polygon };
    Shape shape = Shape::circle;
    Point centre;                          // circle
    double radius = 0.0;                   // circle
    std::vector<Point> points;             // polygon: vertices in order
    std::vector<BoundaryCondition> conditions;  // circle: one; polygon: one per edge (edge i: point i → i + 1)
};

struct Zone {
    std::string name;
    std::vector<Point> polygon;
    double permeabilityMultiplier = 1.0;
    double storageMultiplier = 1.0;
    // Its own fissures, or (none) the reservoir's: a zone is fissured like the
    // reservoir unless it says otherwise ({"omega": 1} makes it single porosity).
    std::optional<DoublePorosityRecord> doublePorosity;
};

// How a barrier (a fault) is meshed. A line: an internal line of zero
// width whose mesh nodes are split, the triangles on each side taking their
// own copies (the tips joined), so that no flow crosses it, or, leaky, only
// through an interface conductance between the copies (FaultSplit.h). A
// strip: a band of the barrier's width and its own sub-domain, whose
// permeability the library sets to 10⁻⁶ of the reservoir's; for wide
// low-permeability bodies.
enum class FaultForm { line, strip };

const char* faultFormName(FaultForm form);

struct Barrier {
    std::string name;
    Point start;
    Point end;
    double width = 2.0;  // m: a strip's width; a leaky line's thickness (its conductance k_f / w)
    FaultForm form = FaultForm::line;
    // Lines: the fault's permeability over the reservoir's; 0 seals.
    double permeabilityMultiplier = 0.0;
};

struct ConductiveSegment {
    std::string name;
    Point start;
    Point end;
    double conductivity = 0.0;  // mD·m
    double storativity = 0.0;
};

// Mesh sizes in m; 0 means "choose from the model" (see resolveMeshControls).
struct MeshControls {
    double farSize = 0.0;       // largest element anywhere
    double wellSize = 0.0;      // elements on a wellbore circle
    double fractureSize = 0.0;  // elements along fractures and conductive segments
    double grading = 0.3;       // 0 uniform … 1 fastest growth away from small elements
    // Around vertical and fractured wells, circles of radii growing by
    // ringRatio carry wellSegments mesh nodes a turn, so that elements grow
    // in proportion to the distance from the well (h ≈ 0.1 r) as far as the
    // pressure transient needs them, whatever Netgen's grading does; beyond
    // the last circle that fits, points of the same sizes keep it so.
    // Radial flow's derivative was 0.28 % low on these with linear
    // elements (their error, ∝ (2π / wellSegments)²); the log-polar
    // elements around vertical wells take it away on the same nodes.
    int wellSegments = 64;
    double ringRatio = 2.0;
    NearWellElements nearWellElements = NearWellElements::logPolar;
};

struct Model {
    std::string description;
    UnitSystem units = UnitSystem::metric;  // of the file, and of every output
    Reservoir reservoir;
    Fluid fluid;
    Schedule schedule;
    std::vector<Well> wells;
    Boundary boundary;
    std::vector<Zone> zones;
    std::vector<Barrier> barriers;
    std::vector<ConductiveSegment> segments;
    MeshControls mesh;
};

const char* wellKindName(WellKind kind);
const char* conditionName(BoundaryCondition condition);

}  // namespace welltest::app
