// Which system the fast solve's factorisations are made of, and when a
// factor has stopped serving.
//
// A factor made for step length L₀ preconditions a step of length L with the
// spectrum between 1 and L₀/L (the systems differ only in their capacity
// terms, which scale with 1/L), so the iterations grow with the ratio either
// way. The schedule is known ahead: a factor made of the system of a later
// step serves the steps before that step as well as those after it: on the
// engine benchmark's runs a third fewer factorisations for the same
// iterations.
#pragma once

#include <vector>

#include <welltest/options.h>
#include <welltest/records.h>

namespace welltest {

struct FactorWindow {
    // Measured on the engine benchmark's runs (40 steps per decade): a ratio
    // of 3.7 takes 8 iterations; beyond 4 the iteration rarely converges
    // within its limit, and trying costs more than the factorisation.
    static constexpr double kLargestRatio = 4.0;

    int refactoriseAfter = 6;  // iterations past which a factor stops serving (FactorReuse)
    int served = 0;        // steps the current factor has solved
    int ahead = 0;         // steps from the one that made it to the one it was made for
    int farSide = 0;       // steps the last factor served at and after the step it was made for
    double length = 0.0;   // the step length it was made for (0: none yet)

    // Whether the current factor is near enough a step of this length to
    // be iterated on.
    bool serves(double stepLength) const;

    // The step whose system a factorisation due at step j is made of: half
    // as many steps ahead as the last factor served at and after its own;
    // never past the schedule's end, across a change of rate (the steps
    // restart short there) or onto a step shorter than the one before it (a
    // time node just before the end of a period). j itself for the first
    // factor of a run or of a flow period.
    int targetStep(TimeScheme scheme, const std::vector<WellRecord>& wells, int wellCount,
                   const std::vector<double>& timeTable, int timeNodeCount, int j) const;

    // After the solve of step j: factorisations it made (a step whose
    // iteration on a factor of another step failed makes a second, of its
    // own system), the step and length the first was made for, and whether
    // the window ended at a change of rate (which says nothing of the next
    // window's length). Returns whether the factor has stopped serving: a step at or after
    // its own took more than refactoriseAfter iterations, and the next one
    // would take longer still.
    bool record(int factorisations, int iterations, int j, int target, double targetLength, double stepLength,
                bool rateChange);
};

// The step length the assembly is given at step j (from 2) within a run of
// steps at one rate: Δt, or Δt/α₀ of a BDF2 step.
double smoothStepLength(TimeScheme scheme, const std::vector<double>& timeTable, int j);

}  // namespace welltest
