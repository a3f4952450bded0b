// The time nodes the library will compute for a model, from the library's
// own schedule, so that a schedule it would refuse is refused up front.
#pragma once

#include <vector>

#include "model/Model.h"

namespace welltest::app {

// Time 0 first. Throws ModelError ("schedule") when the schedule needs more
// nodes than the library holds.
std::vector<double> plannedTimeNodes(const Model& model);

// The schedule restarts its logarithmic growth at a period end only when the
// end falls strictly inside a step; an end that lands exactly on a node (a
// period ending at 10 or 1000 h, say) would leave the next period sampled
// as coarsely as the late steps of the one before. Such ends are moved
// 1e-9 of their time earlier (the next period of that well starts as much
// earlier and lasts as much longer). Returns the number of ends moved.
int alignPeriodEnds(Model& model);

}  // namespace welltest::app
