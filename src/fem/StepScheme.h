// The time discretisation of one step: backward Euler, or variable-step
// BDF2 written as a backward-Euler step of length Δt/α₀ from a combined
// level (see FEM2DCompute.h for the equation).
#pragma once

#include <vector>

#include <welltest/options.h>
#include <welltest/records.h>

namespace welltest {

// Largest ratio Δtₙ₊₁/Δtₙ at which a BDF2 step is taken: (2 + √13)/3, up to
// which variable-step BDF2 is stable for parabolic problems whatever the
// sequence of ratios. The schedule grows by 10^(1/N) a step (1.12 at 20
// nodes per decade, 1.58 at 5); a step after a much shorter one (a node
// that lands just before a period end) is taken by backward Euler.
inline constexpr double kMaxBdf2StepRatio = 1.8685170918213299;

struct StepScheme {
    bool secondOrder = false;
    double ratio = 0.0;           // ω = Δtₙ₊₁ / Δtₙ
    double alpha0 = 1.0;          // (1 + 2ω) / (1 + ω)
    double currentWeight = 1.0;   // α₁/α₀ = (1 + ω)² / (1 + 2ω)
    double previousWeight = 0.0;  // α₂/α₀ = ω² / (1 + 2ω)
    double effectiveDt = 0.0;     // Δt / α₀: the step length the assembly is given
};

// What the driver knows of step j (from 1): its length, the length of the
// step before, and whether it must start afresh (the first step, a step that
// begins at a change of rate of any well, a step after a failed solve).
StepScheme chooseStepScheme(TimeScheme scheme, double dt, double previousDt, bool restart);

// Whether any well's flow period at t differs from its period at tBefore.
bool ratesChangeBetween(const std::vector<WellRecord>& wells, int wellCount, double tBefore, double t);

}  // namespace welltest
