// The time nodes the library will compute for a model, from the library's
// own schedule, so that a schedule it would refuse is refused up front.
#pragma once

#include <vector>

#include "model/Model.h"

namespace welltest::app {

// Time 0 first. Throws ModelError ("schedule") when the schedule needs more
// nodes than the library holds.
std::vector<double> plannedTimeNodes(const Model& model);

}  // namespace welltest::app
