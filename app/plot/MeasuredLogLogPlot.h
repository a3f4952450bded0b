// The log-log diagnostic plot of measured data: Δp and its Bourdet
// derivative against elapsed time, one pair per flow period, with the
// straight lines fitted to it (the unit slope, the radial-flow level). The
// points that cannot be shown on log axes (Δp or derivative ≤ 0) are
// counted in the legend instead of vanishing silently.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace welltest::app {

struct MeasuredCurve {
    std::string label;              // "period 2 (build-up)"
    std::vector<double> elapsed;    // h
    std::vector<double> change;     // y units
    std::vector<double> derivative; // y units; NaN where there is none
};

// A fitted line drawn over the plot: points (x h, y) joined.
struct GuideLine {
    std::string label;
    std::vector<double> x, y;
    int colourIndex = 0;            // the curve it belongs to
};

// Writes stem.png and stem.svg.
void plotMeasuredLogLog(const std::filesystem::path& stem, const std::string& title, const std::string& yLabel,
                        const std::vector<MeasuredCurve>& curves, const std::vector<GuideLine>& guides);

}  // namespace welltest::app
