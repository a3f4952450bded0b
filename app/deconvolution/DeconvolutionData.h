// The pressures a deconvolution fits and the rate history they answer:
// the chosen flow periods' points of a gauge record, checked to be
// deconvolvable (two periods or more, every chosen period with pressures,
// the rates covering every point).
#pragma once

#include <string>
#include <vector>

#include "model/Model.h"

namespace welltest::app {

struct DeconvolutionData {
    std::vector<double> time;      // h from the start of period 1, increasing, all > 0
    std::vector<double> pressure;  // MPa
    std::vector<int> period;       // the flow period of each point, from 1
    std::vector<FlowPeriod> periods;  // the whole rate history
    std::vector<int> chosen;       // the periods fitted, from 1, increasing
    std::vector<std::string> notes;   // points left out and why
};

// The points of `chosen` (from 1; empty: every period with two points or
// more) among time/pressure (h from the start of period 1, MPa, increasing
// time). Points at or before time 0 (the static time) are not fitted.
// Throws ModelError naming `periodsField` or `ratesField` when the history
// has fewer than two flow periods, a chosen period does not exist or has
// fewer than two points, the gauge runs past the end of the rates, or no
// period has pressures.
DeconvolutionData deconvolutionData(const std::vector<double>& time, const std::vector<double>& pressure,
                                    const std::vector<FlowPeriod>& periods, std::vector<int> chosen,
                                    const std::string& periodsField = "--periods",
                                    const std::string& ratesField = "rates");

}  // namespace welltest::app
