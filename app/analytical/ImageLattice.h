// Straight boundaries by images: a well between straight no-flow or
// constant-pressure walls is the same well in an infinite reservoir plus its
// mirror images, each of the well's rate (no-flow wall) or its opposite
// (constant-pressure wall). In Laplace space (unit rate, line sources,
// lengths in units of the reference length, k = √(s f(s))):
//
//   L(k) = Σ_i σ_i K0(k d_i),
//
// d_i the distance from the point where the pressure is wanted to image i.
//
// Walls on each axis: none; one (a fault, or one side of a wedge of 90°);
// or two parallel walls, whose images repeat with period P = 2W (W the
// walls' spacing; 4W when the two conditions differ). Steps:
//   1. each axis gives its images of one period (offset, sign) and P;
//   2. a periodic axis is summed as a row, Σ_n K0(k √((u − nP)² + v²)):
//      directly while Re(k) P ≥ ½ (the terms fall like e^{−kP|n|}), else by
//      Poisson summation, (π/P) Σ_j cos(κ_j u) e^{−|v| ε_j} / ε_j with
//      κ_j = 2πj/P, ε_j = √(k² + κ_j²), its slowly falling part at small
//      |v| summed in closed form (Kummer):
//      Σ_{j≥1} cos(κ_j u) e^{−|v|κ_j} / j = −½ ln(1 − 2q cos κ_1u + q²), q = e^{−κ_1|v|};
//   3. two periodic axes (a rectangle): Poisson summation along the axis of
//      the shorter period and, for each j, the rows of the other axis as
//      a geometric series, Σ_n e^{−ε|y − nP_y|} = (e^{−ε y₀} + e^{−ε(P_y − y₀)}) / (1 − e^{−ε P_y}),
//      y₀ = y mod P_y; the row nearest the point is taken out and summed
//      as in 2, so that the rest falls like e^{−κ_j P_y / 2}.
// At late times (small k) the rectangle's j = 0 term carries the
// pseudo-steady state 2π/(A k²) exactly, with no truncated image sum.
#pragma once

#include <vector>

#include "analytical/BesselFunctions.h"

namespace welltest::analytic {

enum class WallCondition { noFlow, constantPressure };

// The walls across one axis, at distances from the well (reference
// lengths); a distance ≤ 0 means no wall on that side.
struct AxisWalls {
    double below = 0.0;  // wall at −below
    double above = 0.0;  // wall at +above
    WallCondition belowCondition = WallCondition::noFlow;
    WallCondition aboveCondition = WallCondition::noFlow;
};

struct ImageWalls {
    AxisWalls x;
    AxisWalls y;
    bool any() const { return x.below > 0 || x.above > 0 || y.below > 0 || y.above > 0; }
};

// Two faults meeting at the apex at an angle π/n (n = 1, 2, 3 …: the
// angles whose images close), both no-flow or both constant pressure; the
// well at distance `apexDistance` from the apex and angle `angle` (0 < angle
// < π/n) from the first fault. Its 2n images (the well included) are the
// n rotations by 2πk/n of the well and of its mirror in the first fault,
// a rotation of the sign +1 (two reflections), a mirror of the sign of the
// walls. The late-time derivative is n/2 · 2 = n times the infinite one.
// An `opening` θ > 0 is any angle, both faults sealing, answered by the
// wedge's eigenfunction series instead (WedgeSeries.h): its derivative rises
// to 2π/θ times the infinite one; closed by a no-flow arc of radius R about
// the apex (a circular sector), it reaches the pseudo-steady state of the
// sector's area θR²/2.
struct Wedge {
    int order = 2;              // n: the angle is π/n
    double apexDistance = 0.0;  // reference lengths
    double angle = 0.0;         // radians from the first fault
    WallCondition condition = WallCondition::noFlow;
    double opening = 0.0;       // θ in radians, 0 < θ ≤ 2π; 0: π/order by images
    double outerRadius = 0.0;   // a no-flow arc about the apex closing an `opening` (0: none)
    bool general() const { return opening > 0.0; }
};

template <class T>
T wedgeImageSum(const Wedge& wedge, T k, double ex, double ey);

// The images' sum at the well's centre without the well's own source: the
// regular part R(k), whose sand-face mean is I0(k) R(k) (WellResponse.h).
template <class T>
T wedgeImagesAtTheWell(const Wedge& wedge, T k);

// The distance from the well to the nearest wall (0: none).
double nearestWall(const ImageWalls& walls);

// L(k) at the point (ex, ey) relative to the well, the well's own line
// source included. T is real or complex.
template <class T>
T imageSum(const ImageWalls& walls, T k, double ex, double ey);
template <class T>
T imagesAtTheWell(const ImageWalls& walls, T k);

}  // namespace welltest::analytic
