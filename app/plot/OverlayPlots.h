// Plots of measured data against a model: the log-log diagnostic with the
// data as symbols and the model as lines, the pressure history of both, and
// the residuals.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "model/Model.h"

namespace welltest::app {

struct LogLogPair {
    std::string label;  // "period 2: shut-in"
    std::vector<double> dataElapsed, dataChange, dataDerivative;     // NaN where none
    std::vector<double> modelElapsed, modelChange, modelDerivative;
};

// Writes stem.png and stem.svg.
// `changeUnit` labels the Δp axis ("MPa", "psi"). `values` (a match's
// fitted parameters with their intervals and its RMS), when given, are
// written in a box of their own in the corner of the plot that holds the
// fewest points and is not the legend's.
void plotLogLogOverlay(const std::filesystem::path& stem, const std::string& title,
                       const std::vector<LogLogPair>& pairs, const std::string& changeUnit = "MPa",
                       const std::vector<std::string>& values = {});

struct HistoryPair {
    std::string well;
    std::vector<double> dataTime, dataPressure;
    std::vector<double> modelTime, modelPressure;
    std::vector<FlowPeriod> periods;
    std::string pressureUnit = "MPa";  // of the pressures and the rates, for the axes
    std::string rateUnit = "m³/d";
};

// Pressure of data and model, the rate history under it.
void plotHistoryOverlay(const std::filesystem::path& stem, const std::string& title, const HistoryPair& history,
                        const std::vector<std::string>& values = {});

// Model − data against time (h), with the band of twice the RMS; residuals
// in MPa are drawn in kPa when every one is below 0.1 MPa, others in `unit`.
void plotResiduals(const std::filesystem::path& stem, const std::string& title, const std::vector<double>& time,
                   const std::vector<double>& residual, const std::string& unit = "MPa");

}  // namespace welltest::app
