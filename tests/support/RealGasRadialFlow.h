// A gas well's radial flow with the gas's properties changing with pressure
// (Al-Hussainy, Ramey & Crawford 1966), as an independent reference for the
// engine, which is linear in pseudo-pressure:
//
//   (1/r) ∂/∂r (r ∂m/∂r) = (b φ μ c_t(m) / k) ∂m/∂t,   m = 2 ∫ p / (μ Z) dp,
//   r ∂m/∂r = G T q / (k h) at r_w,   ∂m/∂r = 0 at r_e,   m = m_i at t = 0.
//
// Steps: finite volumes in u = ln r (cells of equal Δu, a cell's storage
// (r₊² − r₋²)/2 · b φ μ c_t / k), backward Euler on a geometric time grid
// that holds every asked time, μ c_t taken at the new level by fixed-point
// iterations, each a tridiagonal solve; the well's m_w from the first
// cell's by the steady flow across its inner half, m₀ − (G T q / (k h)) Δu/2.
#pragma once

#include <functional>
#include <vector>

namespace welltest::test {

struct RealGasRadialFlow {
    double wellRadius = 0.1, outerRadius = 3000.0;  // m
    double permeability = 20.0, porosity = 0.15;    // mD, fraction
    double diffusivityConstant = 281.45833;         // b: η = k / (b φ μ c_t), m²/h
    double wellFlux = 1.0;                          // G T q / (k h), MPa²/(mPa·s)
    double initialPseudoPressure = 0.0;
    // μ c_t (mPa·s / MPa) of the gas at pseudo-pressure m.
    std::function<double(double)> viscosityCompressibility;
    int cells = 400;
    int stepsPerDecade = 200;
    double firstStep = 1e-7;  // h
};

// m_i − m_w at each time (h, ascending).
std::vector<double> realGasWellDrawdown(const RealGasRadialFlow& flow, const std::vector<double>& times);

}  // namespace welltest::test
