// The time nodes the library will compute for a model, from the library's
// own schedule, so that a schedule it would refuse is refused up front.
#pragma once

#include <vector>

#include "model/Model.h"

namespace welltest::app {

// The first time the program reports: the model's first time where the
// library's schedule places it (the power of ten at or below it, by the
// library's truncation of its logarithm toward zero).
double reportedFirstTime(const Model& model);

// Decades the library's schedule starts before the first reported time:
// the first step jumps from the initial state to the first node in one
// backward-Euler step, and its error is still 0.5 % of the derivative a
// decade later (a well without storage), under 0.01 % two decades later.
// Wellbore storage takes up that jump (Δp grows linearly at first), so a
// model with storage starts one decade early (startDecades).
inline constexpr int kStartDecades = 2;
int startDecades(const Model& model);

// Steps per decade for a model that gives none: kStorageStepsPerDecade
// with wellbore storage, kInterferenceStepsPerDecade with several wells,
// kDefaultStepsPerDecade otherwise.
int defaultStepsPerDecade(const Model& model);

// How the steps are chosen for a model that does not say: adaptive with
// wellbore storage (bdf2) and the default stepsPerDecade, whose humps they
// follow at a quarter fewer steps than the schedule's 50 a decade; the
// schedule without storage, whose 20 a decade already hold radial flow and
// which the estimate would take at some 45 (docs/time-steps.md), and where
// the model gives stepsPerDecade (a density chosen for its cost).
TimeSteps defaultTimeSteps(const Model& model);

// The first time handed to the library: startDecades before the reported
// one, fewer (down to the model's own) when the schedule would then need
// more nodes than the library holds.
double libraryFirstTime(const Model& model);

// The library's time nodes for the model from libraryFirstTime, time 0
// first. Throws ModelError ("schedule") when even the model's own first time
// needs more nodes than the library holds.
std::vector<double> plannedTimeNodes(const Model& model);

// Settles the schedule of a parsed model: a model that does not give
// stepsPerDecade gets defaultStepsPerDecade, or the most that the
// library's node capacity allows below it; then the period ends are aligned
// (alignPeriodEnds).
void planSchedule(Model& model);

// The schedule restarts its logarithmic growth at a period end only when the
// end falls strictly inside a step; an end that lands exactly on a node (a
// period ending at 10 or 1000 h, say) would leave the next period sampled
// as coarsely as the late steps of the one before. Such ends are moved
// 1e-9 of their time earlier (the next period of that well starts as much
// earlier and lasts as much longer). Returns the number of ends moved.
int alignPeriodEnds(Model& model);

}  // namespace welltest::app
