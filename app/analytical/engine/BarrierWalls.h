// Sealing barriers (faults drawn as lines or strips inside the domain) read
// as image walls: the walls of the producing well's own compartment.
//
// In a frame whose axes are those of the image lattice (a rectangle's
// edges; for an unbounded reservoir the first barrier's direction), with
// the well at the origin, a barrier parallel to an axis at distance c is
// a no-flow wall at c when it closes the compartment across: it reaches
// the compartment's walls at both ends, or what it leaves open there (the
// gaps between its tips and the walls) lies beyond the model's reach R,
// where no pressure change arrives, and comes back, within the model's
// times. R = 2.5 √(t_D,end / ω) on the reference length: the image of a
// point at R, at 2R, adds ½ E1(R² ω / t_D) = 1.4e-4 to p_D (< 1e-4 of a
// Δp_D of a few units, inside the engine's 0.1 %). Steps:
//   1. repeat until nothing changes: a barrier parallel to an axis, inside
//      the compartment, whose gaps (measured to the compartment's walls
//      as they now are) are beyond R, becomes its wall on that side; a
//      barrier at or behind a wall is outside the compartment (a fault
//      behind a sealing fault is not felt);
//   2. each barrier left: clipped to the compartment, none left (outside
//      it), or all of it beyond R (not felt, left out with a note), or the
//      model is refused: a barrier oblique to the lattice's axes, or one
//      ending inside the domain within reach.
// A strip's wall is its face toward the well (its rock 10⁻⁶ of the
// reservoir's permeability is taken as sealing). Leaky lines are refused by
// the caller (a fault that passes flow has no image).
#pragma once

#include <string>
#include <vector>

#include "analytical/ImageLattice.h"

namespace welltest::app {

struct FrameBarrier {
    std::string path;  // "barriers[2]", named in a refusal
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the line, relative to the well (reference lengths)
    double halfWidth = 0.0;                 // a strip's half width; 0 for a line
};

// The model's reach R (reference lengths) at its last time t_D,end, ω the
// fissures' storativity ratio (1 for a homogeneous reservoir).
double modelReach(double endTimeD, double omega);

// The walls of the well's compartment: `outer` (the domain's walls, a
// distance ≤ 0 none) closed further by the barriers. Throws ModelError
// naming the barrier that has no wall form; `notes` gets what was left
// out, in m (`length` m a reference length).
analytic::ImageWalls compartmentWalls(const analytic::ImageWalls& outer, const std::vector<FrameBarrier>& barriers,
                                      double reach, double length, std::vector<std::string>& notes);

// Whether (x, y) lies strictly inside the walls.
bool insideWalls(const analytic::ImageWalls& walls, double x, double y);

}  // namespace welltest::app
