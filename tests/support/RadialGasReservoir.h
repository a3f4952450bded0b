// A gas well in an infinite-acting radial reservoir whose gas properties
// follow the pressure (unlike the program's runs, which freeze them at
// p_i), for testing the analysis of build-ups after a large drawdown:
//
//   ∂m/∂t = η(p) (1/r) ∂/∂r (r ∂m/∂r),   η(p) = k / (b μ(p) φ c_g(p)),
//   r ∂m/∂r = a_g T q / (k h) at r_w,    m = m_i far away,
//
// m the library's pseudo-pressure (MPa²/(mPa·s)), b = 281.45833, a_g the
// simulator's gas rate term; no storage, no skin.
//
// Steps: node-centred finite volumes on equal steps of ln r from r_w to
// r_e (the flux r ∂m/∂r is then ∂m/∂ln r), implicit Euler between the
// gauge's times, η of each node from its pressure by three Picard passes
// (μ c_g tabulated over 0 … p_i at 400 pressures), the tridiagonal system
// by the Thomas algorithm, p(m) by the library's table; Gaussian noise as
// every synthetic gauge has it.
#pragma once

#include <string>
#include <vector>

#include <welltest/records.h>

#include "support/SyntheticGauge.h"

namespace welltest::synthetic {

struct RadialGasCase {
    GasComposition composition;
    double temperatureC = 90.0;
    double initialPressure = 25.0;  // gauge MPa
    double permeability = 5.0;      // mD
    double thickness = 10.0;        // m
    double porosity = 0.15;
    double wellRadius = 0.1;        // m
    double outerRadius = 20000.0;   // m, no flow (far beyond the test's reach)
    int nodes = 400;
    bool frozen = false;            // μ and c_g held at p_i, as the program's runs hold them
    std::vector<double> durations{24, 48};
    std::vector<double> rates{450000, 0};  // Sm³/d
    double staticHours = 1.0;
    double noise = 0.0005;          // MPa
    unsigned seed = 31;
};

GaugeRecord radialGasRecord(const RadialGasCase& c);

// "Time (h),Pressure (MPa g)" and the rate file, as gasGaugeFile and
// gasRatesFile write theirs.
std::string radialGasGaugeFile(const RadialGasCase& c);
std::string radialGasRatesFile(const RadialGasCase& c);

}  // namespace welltest::synthetic
