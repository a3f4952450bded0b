// Pressure history of every well, with the rate history under it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "model/Model.h"

namespace welltest::app {

struct WellSeries {
    std::string name;
    std::vector<double> time;      // h
    std::vector<double> pressure;  // MPa
    std::vector<FlowPeriod> periods;
};

// Writes stem.png and stem.svg.
void plotHistory(const std::filesystem::path& stem, const std::string& title, const std::vector<WellSeries>& wells,
                 const std::string& rateUnit);

}  // namespace welltest::app
