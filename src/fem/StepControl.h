// Time steps chosen by an error estimate (TimeSteps::adaptive): the steps
// of the engine are its own, the time nodes of the schedule are reported
// from them.
//
// The local error. A variable-step BDF2 step from tₙ to tₙ₊₁ = tₙ + h, with
// hₙ, hₙ₋₁ the two steps before and ω = h/hₙ, misses the exact solution by
//
//     e ≈ c h³ p''',   c = (1 + ω)² / (6 ω (1 + 2ω))                     (1)
//
// (its truncation error −(1 + ω)/(6ω) h³ p''' divided by α₀), and the
// quadratic through pⁿ⁻², pⁿ⁻¹, pⁿ extrapolated to tₙ₊₁ misses it by
//
//     P − p ≈ −h (h + hₙ)(h + hₙ + hₙ₋₁) p''' / 6,                       (2)
//
// so the difference D = pⁿ⁺¹ − P of the step's solution and that prediction
// measures p''' and
//
//     e ≈ c h³ / (c h³ + h (h + hₙ)(h + hₙ + hₙ₋₁)/6) · D                (3)
//
// (2/11 D at equal steps). The step's error is the largest |e| over the
// nodes relative to the largest change of pressure over the step,
//
//     ε = max|e| / max(max|pⁿ⁺¹ − pⁿ|, 0.05 (h/τ) max|pⁿ⁺¹ − p_start|),    (4)
//
// τ the time since the flow period began: the change over the step is the
// derivative dΔp/d ln t times h/τ, so ε bounds the error the step puts into
// the log-log derivative, relative to it; the second term keeps a period
// whose derivative dies away (a build-up's end, a constant-pressure
// boundary) from asking ever shorter steps, and a change under √ε of the
// pressures (a period of no flow) counts as that. Radial flow, Δp = m ln t,
// gives ε ≈ 0.44 (h/t)²: 20 steps a decade are ε = 6·10⁻³.
//
// The controller. The step that follows has the length that would bring ε
// to the tolerance, h (tol/ε)^(1/3), times a safety factor of 0.9, rounded
// down to a level of the ladder h₀ √2^m, and at most one level above the
// step before: a step is never more than √2 times the one before (well
// inside the ratio 1.87 up to which BDF2 stays stable), and steps stay at
// one level for stretches, so the fast solve's factor of that level's
// system serves them all exactly. A step over twice the tolerance is taken
// again at the level that estimate calls for. The first step of a run and
// of every flow period is backward Euler (the run's reaches the schedule's
// first node, as the schedule's does); the two after it keep the level, for
// the estimate needs three levels of the period, and that uncontrolled
// start is why a period after the first starts six rungs (a factor 8) below
// the schedule's smallest step.
//
// Where the schedule's nodes are. A step never crosses a change of rate of
// any well nor the schedule's last time: it ends on it (two equal steps when
// one would leave a sliver). Every other node inside a step takes the
// quadratic through the step's level and the two before it (the
// polynomial BDF2 collocates; the line of the two levels after a
// backward-Euler step), and a node that a step ends on takes that level as
// it is.
#pragma once

#include <vector>

namespace welltest {

inline constexpr double kStepLevelRatio = 1.4142135623730951;  // √2
inline constexpr double kStepSafety = 0.9;
inline constexpr double kStepRejection = 2.0;  // a step over this times the tolerance is taken again
inline constexpr int kRestartLevel = -6;
inline constexpr double kPeriodChangeShare = 0.05;       // the rung a flow period after the first starts on

// (3) over the nodes: max |e| / scale for the step to t from tn with the
// levels before (tBefore, tOlder), the step's pressures p, and the
// prediction's levels pn (tn), pBefore (tBefore), pOlder (tOlder).
double stepErrorEstimate(double t, double tn, double tBefore, double tOlder, const double* p, const double* pn,
                         const double* pBefore, const double* pOlder, int count, double scale);

// The weights of the levels at tOlder, tBefore, t (the step's end) that
// give the value at `at`, tBefore < at ≤ t: the quadratic through the three,
// or with quadratic false the line through the last two (tOlder unused).
struct NodeWeights {
    double older = 0.0, before = 0.0, end = 1.0;
};
NodeWeights nodeWeights(double at, double tOlder, double tBefore, double t, bool quadratic);

// The level m of the ladder h₀ √2^m that the controller takes after a step
// at level `level` of error ratio ε/tol (nonpositive or not finite: as large
// as allowed), never above level + 1 nor below 0.
int nextStepLevel(int level, double errorRatio);

// h₀ √2^m.
double stepLevelLength(double baseLength, int level);

// The length of a step from t at `length` that ends no later than the next
// change of rate or the last time, `end`: end − t when the step would reach
// or cross it, (end − t)/2 when a second step would (no sliver), else length.
double stepTowards(double t, double length, double end);

}  // namespace welltest
