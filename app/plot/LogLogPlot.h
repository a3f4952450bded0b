// The log-log diagnostic plot: pressure change and its derivative against
// elapsed time, one pair of curves per flow period.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace welltest::app {

struct LogLogCurve {
    std::string label;                // e.g. "period 2 (build-up)"
    std::vector<double> elapsed;      // h
    std::vector<double> change;       // MPa
    std::vector<double> derivative;   // MPa; NaN where there is none
};

// Writes stem.png and stem.svg.
void plotLogLog(const std::filesystem::path& stem, const std::string& title, const std::vector<LogLogCurve>& curves);

}  // namespace welltest::app
