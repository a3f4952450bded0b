// The log-log diagnostic plot: pressure change and its derivative against
// elapsed time, one pair of curves per flow period, with reference lines to
// read them against.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "model/Model.h"
#include "plot/Figure.h"
#include "plot/LegendPlacement.h"
#include "plot/PlotAxes.h"

namespace welltest::app {

struct LogLogCurve {
    std::string label;                // e.g. "period 2: shut-in"
    std::vector<double> elapsed;      // h
    // Signed: negative where the pressure moves against the period's rate
    // change (an observation well whose pressure keeps falling after the
    // shut-in). Drawn as magnitudes with a mark of their own.
    std::vector<double> change;       // MPa or psi (LogLogPlotOptions::unit)
    std::vector<double> derivative;   // the same; NaN where there is none
};

// What the pressure change is a change of, as the y axis says it.
enum class PressureChange { pressure, gasPressure, pseudoPressureEquivalent };

// A straight line of the log-log plane, value ∝ Δt^slope through
// (time, value): a radial-flow level (slope 0), a half or unit slope.
struct ReferenceLine {
    std::string label;
    double slope = 0.0;
    double time = 1.0;   // h
    double value = 0.0;  // in the plot's unit (MPa, psi)
};

struct LogLogPlotOptions {
    PressureChange change = PressureChange::pressure;
    std::vector<ReferenceLine> references;
    std::string unit = "MPa";  // of the changes, derivatives and reference levels: "MPa", "psi"
};

// The plot as it is drawn: axes, every line and symbol in log10 units, the
// legend and where it goes.
struct LogLogLayout {
    FigureSize page;
    PixelBox frame;
    Range xDecades, yDecades;  // log10 of h and of MPa
    std::string yLabel;
    struct Piece {
        int curve = 0;         // index into the curves; −1 for a reference line
        bool negative = false; // magnitudes of negative values
        std::vector<Point> points;  // (log10 Δt, log10 |value|)
    };
    std::vector<Piece> changeLines;   // Δp, broken where its sign changes
    std::vector<Piece> derivativeSymbols;
    std::vector<Piece> referenceLines;  // one per reference, across the frame
    double symbolRadiusPx = 0.0;
    Legend legend;
    LegendPlacement placement;
};

LogLogLayout logLogLayout(const std::vector<LogLogCurve>& curves, const LogLogPlotOptions& options = {});

// Writes stem.png and stem.svg.
void plotLogLog(const std::filesystem::path& stem, const std::string& title, const std::vector<LogLogCurve>& curves,
                const LogLogPlotOptions& options = {});

// "period 1: rate 80 m³/d", "period 2: shut-in".
std::string flowPeriodLabel(const std::vector<FlowPeriod>& periods, int period, const std::string& rateUnit);

}  // namespace welltest::app
