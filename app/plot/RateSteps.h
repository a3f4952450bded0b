// The rate history drawn as steps: zero before the first period, each
// period's rate over its duration, zero after the last.
#pragma once

#include <vector>

#include "model/Model.h"

class plstream;

namespace welltest::app {

// Draws the steps from `from` (h, at most 0) to the end of the last period,
// in the colour given, in the window set by the caller's plwind.
void drawRateSteps(plstream& pls, const std::vector<FlowPeriod>& periods, double from, int colour);

}  // namespace welltest::app
