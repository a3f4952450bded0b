/*
 * Turns barriers, given in a frame with the well at the origin, into the no-flow walls an image
 * sum can take. compartmentWalls starts from the outer walls and works in two stages on one shared
 * box: barriers parallel to an axis become walls while their openings lie out of reach, then the
 * remaining ones are clipped to the finished box and left out or refused. The second stage needs
 * the first to have settled, since the walls decide which barriers still count. Coordinates and
 * reach are in units of `length`; metres appear only in notes and refusals.
 */
#include "analytical/engine/BarrierWalls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "analytical/engine/ModelMapping.h"
#include "model/ModelFile.h"

namespace welltest::app {

namespace {

using analytic::AxisWalls;
using analytic::ImageWalls;
using analytic::WallCondition;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// A barrier's direction within this of an axis is parallel to it (the
// numbers of a model file drawn square, not a measured angle).
constexpr double kParallel = 1e-6;

std::string metres(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g m", x);
    return text;
}

// The compartment as bounds on each axis (±∞: no wall).
struct Box {
    double lo[2] = {-kInfinity, -kInfinity};
    double hi[2] = {kInfinity, kInfinity};
};

Box boxOf(const ImageWalls& w) {
    Box b;
    const AxisWalls* axes[2] = {&w.x, &w.y};
    for (int a = 0; a < 2; ++a) {
        // AxisWalls holds a wall as a positive distance, 0 for none, so the lower one changes sign
        // here and the origin stays strictly inside the box.
        if (axes[a]->below > 0) b.lo[a] = -axes[a]->below;
        if (axes[a]->above > 0) b.hi[a] = axes[a]->above;
    }
    return b;
}

// The distance from the origin to the nearest point of [p, q] × {c}.
double nearest(double p, double q, double c) {
    // std::clamp needs p ≤ q, which opening() ensures by its tests. An infinite end is fine: [−∞,
    // −300] at c = 40 gives hypot(300, 40) ≈ 303.
    const double along = std::clamp(0.0, p, q);
    return std::hypot(along, c);
}

// The part of the segment inside the box (Liang–Barsky); false if none.
bool clip(const Box& box, double& x0, double& y0, double& x1, double& y1) {
    double t0 = 0.0, t1 = 1.0;
    const double d[2] = {x1 - x0, y1 - y0};
    const double p[2] = {x0, y0};
    for (int a = 0; a < 2; ++a) {
        for (const double bound : {box.lo[a], box.hi[a]}) {
            if (!std::isfinite(bound)) continue;
            const bool low = bound == box.lo[a];
            // Inside: p + t d > lo, or < hi.
            const double num = low ? p[a] - bound : bound - p[a];
            // A positive den means the segment runs toward the bound, so t caps its end; a
            // negative one means it runs away, so t raises its start. From (50, 20) to (250, 20)
            // with hi = 100 on x, num = 50 and den = 200 give t1 = 0.25, an end at x = 100.
            const double den = low ? -d[a] : d[a];
            if (den == 0.0) {
                if (num <= 0.0) return false;
                continue;
            }
            const double t = num / den;
            if (den > 0.0) t1 = std::min(t1, t);
            else t0 = std::max(t0, t);
        }
    }
    if (t0 >= t1) return false;
    // Both new ends are measured from the old start, so x0 and y0 are overwritten last.
    const double ax = x0 + t0 * d[0], ay = y0 + t0 * d[1];
    x1 = x0 + t1 * d[0], y1 = y0 + t1 * d[1];
    x0 = ax, y0 = ay;
    return true;
}

double segmentDistance(double x0, double y0, double x1, double y1) {
    const double dx = x1 - x0, dy = y1 - y0, l2 = dx * dx + dy * dy;
    // The foot of the perpendicular from the well, held between the two ends; a segment of zero
    // length counts as a point.
    const double t = l2 > 0.0 ? std::clamp(-(x0 * dx + y0 * dy) / l2, 0.0, 1.0) : 0.0;
    return std::hypot(x0 + t * dx, y0 + t * dy);
}

}  // namespace

// A small omega lengthens the reach: endTimeD = 1e6 gives 2500 at omega = 1 and 25000 at 0.01. The
// floor keeps omega = 0 from dividing by zero.
double modelReach(double endTimeD, double omega) { return 2.5 * std::sqrt(endTimeD / std::max(omega, 1e-12)); }

analytic::ImageWalls compartmentWalls(const analytic::ImageWalls& outer, const std::vector<FrameBarrier>& barriers,
                                      double reach, double length, std::vector<std::string>& notes) {
    ImageWalls walls = outer;
    Box box = boxOf(outer);
    enum class State { open, wall, outside };
    std::vector<State> state(barriers.size(), State::open);

    // A barrier parallel to an axis: `axis` the axis it crosses (0: a wall
    // of constant x), c its wall's coordinate, [p, q] its extent along.
    struct Aligned {
        int axis = -1;
        double c = 0, p = 0, q = 0;
    };
    auto aligned = [&](const FrameBarrier& b) {
        Aligned a;
        const double dx = b.x1 - b.x0, dy = b.y1 - b.y0, l = std::hypot(dx, dy);
        if (std::fabs(dy) <= kParallel * l) a.axis = 1;
        else if (std::fabs(dx) <= kParallel * l) a.axis = 0;
        else return a;
        // The centreline, which the half-width then shifts toward the well but never past it: −50
        // with half-width 2 becomes −48.
        const double c = a.axis == 1 ? (b.y0 + b.y1) / 2 : (b.x0 + b.x1) / 2;
        // The face toward the well.
        a.c = c - std::copysign(std::min(b.halfWidth, std::fabs(c)), c);
        a.p = a.axis == 1 ? std::min(b.x0, b.x1) : std::min(b.y0, b.y1);
        a.q = a.axis == 1 ? std::max(b.x0, b.x1) : std::max(b.y0, b.y1);
        if (std::fabs(a.c) <= 1.0)
            refuseWithoutAnalyticalForm(b.path, "a barrier through the well (" + metres(std::fabs(c) * length) + " from its centre)");
        return a;
    };

    // The distance from the well to the nearest opening the barrier leaves
    // between its tips and the compartment's walls (∞: none).
    auto opening = [&](const Aligned& a) {
        const int along = 1 - a.axis;
        const double lo = box.lo[along], hi = box.hi[along];
        const double below = a.p > lo ? nearest(lo, a.p, a.c) : kInfinity;
        const double above = a.q < hi ? nearest(a.q, hi, a.c) : kInfinity;
        return std::min(below, above);
    };

    // Repeated because a new wall can close another barrier's opening. With reach 1000, a barrier
    // at y = 50 ending at x = 300 stays open (gap ≈ 304) until a later one becomes the wall x =
    // 300; the next pass finds no gap there. Each repeat has turned one more barrier into a wall,
    // so the loop ends.
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t i = 0; i < barriers.size(); ++i) {
            if (state[i] != State::open) continue;
            const Aligned a = aligned(barriers[i]);
            if (a.axis < 0) continue;
            if (a.c >= box.hi[a.axis] || a.c <= box.lo[a.axis]) {
                // Final, because the box only ever shrinks.
                state[i] = State::outside;
                continue;
            }
            const double gap = opening(a);
            if (gap < reach) continue;
            if (std::isfinite(gap))
                notes.push_back(barriers[i].path + ": a sealing wall across the compartment; its opening " +
                                metres(gap * length) + " from the well lies beyond the model's reach (" +
                                metres(reach * length) + ")");
            AxisWalls& axis = a.axis == 0 ? walls.x : walls.y;
            // `box` and `walls` must change together: the first steers the later tests, the second
            // is returned. The new wall also replaces the condition of any wall behind it.
            if (a.c > 0) {
                box.hi[a.axis] = a.c;
                axis.above = a.c;
                axis.aboveCondition = WallCondition::noFlow;
            } else {
                box.lo[a.axis] = a.c;
                axis.below = -a.c;
                axis.belowCondition = WallCondition::noFlow;
            }
            state[i] = State::wall;
            changed = true;
        }
    }

    for (std::size_t i = 0; i < barriers.size(); ++i) {
        if (state[i] != State::open) continue;
        const FrameBarrier& b = barriers[i];
        double x0 = b.x0, y0 = b.y0, x1 = b.x1, y1 = b.y1;
        if (!clip(box, x0, y0, x1, y1)) continue;
        const double distance = segmentDistance(x0, y0, x1, y1) - b.halfWidth;
        if (distance >= reach) {
            notes.push_back(b.path + ": " + metres(distance * length) + " from the well, beyond the model's reach (" +
                            metres(reach * length) + "): left out");
            continue;
        }
        // The last pass changed nothing, so a parallel barrier still open here has an opening
        // nearer than the reach, and the distance reported below is finite.
        const Aligned a = aligned(b);
        if (a.axis < 0)
            refuseWithoutAnalyticalForm(b.path, "a barrier oblique to the image walls' axes (the rectangle's edges, or the first "
                           "barrier) within the model's reach (" + metres(reach * length) + ")");
        refuseWithoutAnalyticalForm(b.path, "a barrier ending inside the domain within the model's reach (the opening at its tip " +
                           metres(opening(a) * length) + " from the well, the reach " + metres(reach * length) + ")");
    }
    return walls;
}

bool insideWalls(const analytic::ImageWalls& walls, double x, double y) {
    const Box box = boxOf(walls);
    // Strict comparisons: a point on a wall is not inside.
    return x > box.lo[0] && x < box.hi[0] && y > box.lo[1] && y < box.hi[1];
}

}  // namespace welltest::app
