// A specialised plot of one flow period: its points against a function of
// time on which a flow regime is a straight line (semilog, √t, ⁴√t,
// Cartesian), the points of the fitted range set apart, the line drawn over
// them and beyond, and the results written in a corner.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace welltest::app {

struct StraightLineFigure {
    std::string title, xLabel, yLabel;
    bool logX = false;                  // x holds log10 values: labelled decades
    bool reverseX = false;              // x decreasing to the right (Horner time)
    std::vector<double> x, y;           // every point of the period
    std::size_t first = 0, last = 0;    // the fitted range, both included
    std::pair<double, double> lineFrom, lineTo;  // the fitted line's ends (x, y)
    std::optional<std::pair<double, double>> marker;  // a point to mark on the line (p*)
    std::string markerLabel;
    std::vector<std::string> annotations;  // result lines
};

// Writes stem.png and stem.svg.
void plotStraightLine(const std::filesystem::path& stem, const StraightLineFigure& figure);

}  // namespace welltest::app
