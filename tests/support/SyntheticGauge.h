// Gauge records made from analytical solutions with known parameters and
// Gaussian noise, for testing the analysis of measured data and for the
// example data of the documentation. The noise comes from the Mersenne
// twister through Box–Muller, so a record is the same on every machine and
// library version.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <welltest/records.h>

#include "support/AnalyticalSolutions.h"

namespace welltest::synthetic {

struct GaugeRecord {
    std::vector<double> time;      // h from the start of period 1 (negative: the static time before it)
    std::vector<double> pressure;  // MPa
};

// Times a gauge logging "smartly" records: every second for the first
// minute after each rate change, every 2 s to two minutes, every 10 s to
// half an hour, every minute
// to six hours, every five minutes after that; every five minutes over the
// static time before period 1. Whole seconds from the start of period 1.
std::vector<double> gaugeTimes(const std::vector<double>& durations, double staticHours);

// p(t) = p_i − Σ (q_k − q_{k−1}) u(t − T_{k−1}) + noise, with u the drawdown
// per unit rate (MPa per m³/d) of the well, and p_i before period 1.
GaugeRecord record(const std::vector<double>& times, const std::vector<double>& durations,
                   const std::vector<double>& rates, double initialPressure,
                   const std::function<double(double)>& unitResponse, double noise, unsigned seed);

// The documentation's example: a vertical well with storage and skin
// (k 50 mD, h 10 m, μ 1 mPa·s, B 1.2, φ 0.15, c_t 0.001 1/MPa, r_w 0.1 m,
// C 0.05 m³/MPa, S 2, p_i 30 MPa, infinite reservoir), 80 m³/d for 24 h then
// shut in for 48 h after 2 h of static record, 0.0005 MPa of noise; as a
// gauge export (metadata, dd/mm/yyyy stamps, psia, a temperature column)
// and its rate file.
ReservoirParams exampleReservoir();
std::string exampleGaugeFile();
std::string exampleRatesFile();

// The deconvolution example: the same well and fluid (C 0.01 m³/MPa, S 2)
// at the centre of a closed circle of radius 550 m, three drawdowns and two
// build-ups (100 m³/d 24 h, shut in 24 h, 60 m³/d 12 h, 120 m³/d 24 h, shut
// in 48 h) after 2 h of static record, 0.0005 MPa of noise; hours and MPa.
analytic::VerticalWell multiRateExampleWell();
std::vector<double> multiRateExampleDurations();
std::vector<double> multiRateExampleRates();
std::string multiRateGaugeFile();
std::string multiRateRatesFile();

}  // namespace welltest::synthetic
