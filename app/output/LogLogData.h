// The log-log data of a well history through the library's logLogPre, and
// its CSV form.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <welltest/records.h>

#include "model/Model.h"
#include "plot/LogLogPlot.h"

namespace welltest::app {

// The records of logLogPre for flow period `period` (from 1), or none when
// the period holds fewer than two history points. What the library writes
// on standard output (only when it refuses) is kept off the terminal.
std::optional<std::vector<DataPoint>> logLogOfPeriod(const std::vector<DataPoint>& history,
                                                     const std::vector<FlowPeriod>& periods, int period);

// Flow periods from durations (h) and rates given side by side, checked as
// logLogPre needs them: as many rates as durations, 1 to the library's
// number of periods, positive durations, no two consecutive periods with one
// rate. `durationsField` and `ratesField` name the two in messages. Throws
// ModelError.
std::vector<FlowPeriod> flowPeriodsFrom(const std::vector<double>& durations, const std::vector<double>& rates,
                                        const std::string& durationsField, const std::string& ratesField);

// "period 2: shut-in", "period 1: rate 50".
std::string periodLabel(const std::vector<FlowPeriod>& periods, int period);

// The curve to plot, every record with its derivative. Changes and
// derivatives may be negative (signed changes, see reportedLogLog).
LogLogCurve logLogCurve(const std::vector<DataPoint>& points, const std::string& label);

// Columns: elapsed time (h), pressure change, derivative, pressure,
// superposition time; the header names the units ("pressure_change_psi",
// "pressure_psia").
void writeLogLogCsv(const std::filesystem::path& file, const std::vector<DataPoint>& points,
                    const std::string& changeUnit = "MPa", const std::string& pressureUnit = "MPa");

}  // namespace welltest::app
