// The history of a measured test: the gauge's pressures against time, the
// static time before the test included, with the rate history under them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "model/Model.h"

namespace welltest::app {

// Writes stem.png and stem.svg. Times in h from the start of period 1.
void plotMeasuredHistory(const std::filesystem::path& stem, const std::string& title, const std::vector<double>& time,
                         const std::vector<double>& pressure, const std::vector<FlowPeriod>& periods,
                         const std::string& rateUnit);

}  // namespace welltest::app
