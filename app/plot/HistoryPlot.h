// Pressure history of every well, with the rate history under it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "model/Model.h"
#include "plot/Figure.h"
#include "plot/LegendPlacement.h"
#include "plot/PlotAxes.h"

namespace welltest::app {

struct WellSeries {
    std::string name;
    std::vector<double> time;      // h
    std::vector<double> pressure;  // in the axis's unit
    std::vector<FlowPeriod> periods;  // rates in the rate axis's unit
};

// The plot as it is drawn: two frames over one time axis, their ticks and
// labels, and the legend of the wells.
struct HistoryLayout {
    FigureSize page;
    PixelBox pressureFrame, rateFrame;
    Range time, pressure, rate;        // rate in units of rateScale
    LinearTicks timeTicks, pressureTicks, rateTicks;
    double rateScale = 1.0;            // plotted rate = rate / rateScale
    std::string pressureLabel, rateLabel;
    double yLabelOffsetChars = 0.0;    // both y labels, from their frame, in character heights
    double yLabelScale = 1.0;          // of the character height, so that each fits its frame's height
    Legend legend;
    LegendPlacement placement;         // in the pressure frame, or to the right of it
};

// `pressureUnit` as the axis names it: "MPa", "psia".
HistoryLayout historyLayout(const std::vector<WellSeries>& wells, const std::string& rateUnit,
                            const std::string& pressureUnit = "MPa");

// Writes stem.png and stem.svg.
void plotHistory(const std::filesystem::path& stem, const std::string& title, const std::vector<WellSeries>& wells,
                 const std::string& rateUnit, const std::string& pressureUnit = "MPa");

}  // namespace welltest::app
