// The spread of a sampled study's log-log response: the 10th, 50th and
// 90th percentiles over the cases of Δp and of its derivative at every
// elapsed time, as bands around the median, with the cases behind them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "plot/LogLogPlot.h"

namespace welltest::app {

struct PercentileBand {
    std::vector<double> p10, p50, p90;  // NaN where too few cases give a value
};

struct LogLogEnvelope {
    std::vector<double> elapsed;  // h
    PercentileBand change;        // Δp, MPa
    PercentileBand derivative;    // MPa
    int cases = 0;
};

// Writes stem.png and stem.svg; `unit` is the curves' ("MPa", "psi").
void plotEnvelope(const std::filesystem::path& stem, const std::string& title, const LogLogEnvelope& envelope,
                  const std::vector<LogLogCurve>& cases, const std::string& unit = "MPa");

}  // namespace welltest::app
