// The results of a measured test as the data command writes them: the CSV
// of the edited series and of each period's log-log data, results.json
// (every straight line with its range, fit and results) and the summary
// of how the data were read and edited, and the same results as text.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/Interpretation.h"
#include "data/MeasuredTest.h"

namespace welltest::app {

// time_h, (date_time,) pressure_MPa, count, line.
std::string seriesCsv(const MeasuredTest& test);

// elapsed_h, pressure_change_MPa, derivative_MPa, normalised change and
// derivative (MPa per m3/d), superposition_time, pressure_MPa, count, line.
std::string periodCsv(const PeriodResponse& response);

nlohmann::ordered_json resultsJson(const std::vector<PeriodAnalysis>& analyses, const FormationProperties& properties,
                                   double window);

// How the files were read, the time zero, the rates, the edits, the
// warnings and the files written.
nlohmann::ordered_json dataSummary(const MeasuredTest& test, const std::vector<std::string>& warnings, double window,
                                   const std::vector<std::string>& files);

// One block per period: its lines with range, fit quality and results.
// A gas's periods name their rates "Sm3/d" and their change "Δm_n" (the
// normalised pseudo-pressure, MPa).
std::string resultsText(const std::vector<PeriodAnalysis>& analyses, const std::vector<FlowPeriod>& periods,
                        const std::string& rateUnit = "m3/d", const std::string& change = "Δp");

// "semilog 4.1–48 h (flat derivative), 212 points, R² 0.99996: k = 19.98 mD, S = 3.02"
std::string lineText(const LineResult& line);

// The line's main result for a legend: "C = 0.0502 m3/MPa", "k = 19.98 mD".
std::string resultsLabel(const LineResult& line);

}  // namespace welltest::app
