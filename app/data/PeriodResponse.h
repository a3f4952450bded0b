// The pressure response of one flow period of a measured test: the change
// since the period began, signed so that it is positive when the pressure
// moves the way the rate change drives it, against elapsed time and the
// period's superposition time, with its Bourdet derivative and the same
// normalised by the rate change.
#pragma once

#include <string>
#include <vector>

#include "data/GaugeImport.h"
#include "model/Model.h"

namespace welltest::app {

struct PeriodResponse {
    int period = 0;                    // from 1
    double rate = 0.0;                 // m³/d
    double rateChange = 0.0;           // q_a − q_{a−1}
    double start = 0.0, end = 0.0;     // h
    double startPressure = 0.0;        // MPa, of the last point at or before the start
    int startLine = 0;
    double window = 0.0;               // the derivative's L
    std::vector<double> elapsed;       // Δt, h
    std::vector<double> change;        // Δp, MPa: (p(start) − p) · sign(Δq)
    std::vector<double> derivative;    // dΔp/dX, MPa
    std::vector<double> pressure;      // MPa
    std::vector<double> superposition; // X
    std::vector<int> line, count;

    std::size_t size() const { return elapsed.size(); }
    // Δp/|Δq| and derivative/|Δq|: MPa per m³/d, for comparing periods.
    double normalisedChange(std::size_t i) const;
    double normalisedDerivative(std::size_t i) const;
    // p = p(start) − sign(Δq) · Δp.
    double pressureOfChange(double change) const;
};

// "period 2 (build-up)", "period 1 (rate 50 m3/d)".
std::string periodName(const std::vector<FlowPeriod>& periods, int period, const std::string& rateUnit = "m3/d");

// The response of period `period`. Throws ModelError naming the period and
// the lines concerned when it cannot be had: no point at or before its
// start, fewer than two points in it, or no point that moved the way the
// rate change drives the pressure.
PeriodResponse periodResponse(const GaugeData& data, const std::vector<FlowPeriod>& periods, int period, double window);

}  // namespace welltest::app
