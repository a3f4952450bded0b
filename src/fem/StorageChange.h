// Changing wellbore storage: the redistribution pressure of a well and its
// share of a step's right-hand side.
//
// The equation (options.h, ChangingStorage): the storage W acts on p_w + P,
//
//     P(t) = Σ_k sign(q_k − q_{k−1}) C_φ g((t − T_k)/α),   g = 1 − e^(−x) or erf(x),
//
// so a step of (effective) length Δt from the level P̃ (backward Euler:
// P(tₙ); BDF2: the combined level of the fissures' pressures, the same
// weights) moves the known part to the right-hand side,
//
//     b_r −= (W_r/Δt) (P(tₙ₊₁) − P̃)
//
// at every production node r of the well, W_r/Δt being what the assembly
// put on r's diagonal (StepSystem::wellStorageAt). Nothing changes in the
// matrix: the system keeps its form.
#pragma once

#include <vector>

#include <welltest/options.h>
#include <welltest/records.h>

#include "fem/StepSystem.h"

namespace welltest {

// P(t) of a well, MPa; 0 for StorageChange::none.
double redistributionPressure(const WellRecord& well, const ChangingStorage& change, double t);

// Why a record cannot be run, or null.
const char* changingStorageRefusal(const ChangingStorage& change);

// Whether any of the first wellCount wells has a changing storage.
bool anyChangingStorage(const ChangingStorageSettings& settings, int wellCount);

// Adds the redistribution of every well with a changing storage to bData
// (nodes where fixed[r] is nonzero left alone), for the step ending at t
// from the level currentWeight · P(tₙ) − previousWeight · P(tₙ₋₁).
void addRedistribution(const StepSystem& system, const std::vector<WellRecord>& wells, int wellCount,
                       const ChangingStorageSettings& settings, const std::vector<char>& fixed, double* bData,
                       double t, double tn, double tnBefore, double currentWeight, double previousWeight);

}  // namespace welltest
