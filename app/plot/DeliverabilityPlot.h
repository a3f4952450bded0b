// The inflow performance of a gas well: its stabilised deliverability curve
// (flowing pressure against rate), the test's own LIT curve beside it when
// both are known, and the flowing periods' points, with the AOFs written in
// a corner.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace welltest::app {

struct InflowCurve {
    std::string label;
    std::vector<double> rate, pressure;  // Sm³/d, MPa
};

struct DeliverabilityFigure {
    std::string title;
    std::vector<InflowCurve> curves;
    std::vector<double> pointRate, pointPressure;  // the test's flowing points
    std::vector<std::string> annotations;
};

// Writes stem.png and stem.svg.
void plotDeliverability(const std::filesystem::path& stem, const DeliverabilityFigure& figure);

}  // namespace welltest::app
