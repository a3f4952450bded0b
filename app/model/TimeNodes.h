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

// The first time handed to the library: a decade before the reported one,
// so that the error of the first steps (the jump from the initial state in
// one step, and the restart after each rate change) has died out by the
// first reported time; the model's own when the schedule would then need
// more nodes than the library holds.
double libraryFirstTime(const Model& model);

// The library's time nodes for the model from libraryFirstTime, time 0
// first. Throws ModelError ("schedule") when even the model's own first time
// needs more nodes than the library holds.
std::vector<double> plannedTimeNodes(const Model& model);

// The schedule restarts its logarithmic growth at a period end only when the
// end falls strictly inside a step; an end that lands exactly on a node (a
// period ending at 10 or 1000 h, say) would leave the next period sampled
// as coarsely as the late steps of the one before. Such ends are moved
// 1e-9 of their time earlier (the next period of that well starts as much
// earlier and lasts as much longer). Returns the number of ends moved.
int alignPeriodEnds(Model& model);

}  // namespace welltest::app
