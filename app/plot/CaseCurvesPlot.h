// The log-log curves of many cases in one plot, each coloured by the value
// of one parameter, with a colour bar: how the response moves with it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "plot/LogLogPlot.h"

namespace welltest::app {

struct ColouredCurve {
    LogLogCurve curve;
    double value = 0.0;  // what its colour shows
};

// Writes stem.png and stem.svg: Δp as solid lines, the derivative dashed;
// `unit` is theirs ("MPa", "psi").
void plotCaseCurves(const std::filesystem::path& stem, const std::string& title, const std::vector<ColouredCurve>& curves,
                    const std::string& valueLabel, bool logValues, const std::string& unit = "MPa");

}  // namespace welltest::app
