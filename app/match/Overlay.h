// Measured data and a model side by side, as plotted and written: the
// pressure histories, the residuals, and the log-log Δp and derivative of
// both for the flow periods shown.
#pragma once

#include <string>
#include <vector>

#include <welltest/records.h>

#include "match/MeasuredData.h"
#include "model/Model.h"
#include "output/OutputUnits.h"
#include "output/OutputFolder.h"

namespace welltest::app {

struct LogLogOverlay {
    int period = 0;  // from 1
    std::string label;
    std::vector<DataPoint> data;   // log-log records (Δt, Δp, derivative z)
    std::vector<DataPoint> model;
};

struct OverlaySeries {
    std::string well;
    std::string source;
    std::vector<FlowPeriod> periods;
    std::vector<double> dataTime, dataPressure;    // every data point
    std::vector<double> modelTime, modelPressure;  // the model's time nodes
    std::vector<double> residualTime, residual;    // model − data (MPa), where the model reaches
    std::vector<LogLogOverlay> logLog;
    // Periods whose data do not hold the pressure at their rate change, and
    // how their log-log data were drawn instead.
    std::vector<std::string> warnings;
};

// `periods` to show in log-log (from 1); empty: every period with three
// points in it. A period whose data begin after its rate change, with no
// gauge point within `firstTime` before it, is drawn from its first point
// on, its Δp measured from the model's pressure at the rate change, with a
// warning naming the gap. The model's log-log records are those
// `welltest run` reports, from `firstTime` (h of elapsed time) on; the
// data's are those of dataLogLog, with the Bourdet derivative of window
// `window`.
OverlaySeries overlaySeries(const MeasuredData& data, const std::vector<DataPoint>& modelHistory,
                            const std::vector<FlowPeriod>& schedule, const std::vector<int>& periods,
                            double firstTime, double window, const std::string& well);

// The series (in the program's MPa and m³/d) in the units of the model
// file: pressures, changes, derivatives, residuals and rates.
OverlaySeries reportedOverlay(const OverlaySeries& metric, const Model& model);

// overlay-history.csv (time, data, model, residual), overlay-loglog-pN.csv
// and the plots overlay-loglog, overlay-history and residuals (PNG, SVG),
// their columns and axes named in `units` (the series' own), a match's
// fitted `values` (fittedValueLines) in a box on the log-log and history
// plots. Returns the names of the files written.
std::vector<std::string> writeOverlay(const OutputFolder& folder, const OverlaySeries& overlay,
                                      const std::string& title, const OutputUnits& units = {},
                                      const std::vector<std::string>& values = {});

}  // namespace welltest::app
