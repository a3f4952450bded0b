// Deconvolution of a multi-rate test: the unit-rate drawdown response over
// the whole test duration from every chosen period's pressures, as the
// nonlinear total least squares of von Schroeter, Hollaender & Gringarten
// (2004) with the practical constraints of Levitan (2005):
//
//   p(t_k) = p_i − Σ_{j < P_k} (q_j − q_{j−1}) Δp_u(t_k − T_j)
//
//   min over g, p_i, q:  Σ_k ((p(t_k) − p_k)/σ)²  +  λ ∫ g″(z)² dz
//                        + Σ_{corrected j} ((q_j − q̂_j)/(ε q̂_j))²
//
// with Δp_u written through g = ln(dΔp_u/d ln t) on nodes in z = ln t
// (UnitResponse.h), T_j the start of period j + 1, P_k the period of point
// k, σ the gauge noise (estimated from the data when not given), q̂ the
// measured rates and ε their relative uncertainty. Levitan's constraints:
// p_i fixed when it is known, else fitted; the rates of shut-in periods
// (0) are exact and one flowing rate (the reference) is held, since scaling
// every rate by c and Δp_u by 1/c fits the pressures the same; any subset
// of periods, e.g. one build-up at a time, may be fitted.
//
// Steps: nodes evenly spaced in ln t from the shortest elapsed time of a
// point after its own rate change to the last point's time; g started flat
// at a level the data's pressure range gives; Levenberg–Marquardt (Ceres,
// dense normal equations, the Jacobian in closed form, the points evaluated
// side by side) at each weight λ of a descending
// scan, each started from the last; the weight chosen by the discrepancy
// principle (the largest λ whose rms misfit is within the gauge noise: the
// residual noise of the least-regularised fit, or the noise given),
// bracketed by the scan and refined by bisection in ln λ. The noise the
// second differences of the data give (GaugeNoise.h) scales the residuals
// and checks the fit: a least misfit far above it means the periods do not
// share one response. Last, the standard deviations of p_i and of the
// corrected rates from (JᵀJ)⁻¹ at the solution, scaled by the misfit.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "deconvolution/DeconvolutionData.h"

namespace welltest::app {

struct DeconvolutionSettings {
    std::optional<double> initialPressure;  // MPa, held; none: fitted
    bool rateErrors = false;                // correct the flowing rates (but the reference)
    int referencePeriod = 0;                // from 1; 0: the longest flowing period
    std::optional<double> regularisation;   // λ; none: by the discrepancy principle
    std::optional<double> noise;            // σ, MPa; none: estimated from the data
    double nodesPerLogCycle = 8.0;
    double rateUncertainty = 0.2;           // ε
    int threads = 0;                        // evaluating the points side by side; 0: up to 4, one per core
};

// One weight of the scan.
struct RegularisationTrial {
    double lambda = 0.0;
    double rms = 0.0;        // MPa
    double roughness = 0.0;  // ∫ g″² dz
    int iterations = 0;
};

struct Deconvolution {
    std::vector<double> nodes;      // z_i = ln t_i, t in h
    std::vector<double> g;          // ln(dΔp_u/d ln t), MPa per m³/d
    double initialPressure = 0.0;   // MPa
    bool initialPressureFitted = false;
    double initialPressureDeviation = 0.0;  // its standard deviation when fitted, MPa
    std::vector<double> measuredRates, rates;  // m³/d, per period
    std::vector<bool> rateCorrected;
    std::vector<double> rateDeviations;  // standard deviations of the corrected rates, m³/d (0: held)
    int referencePeriod = 0;        // from 1; 0 when the rates were not corrected
    double lambda = 0.0;
    std::string lambdaChoice;       // "given", "discrepancy principle", …
    double noise = 0.0;             // σ, MPa
    std::string noiseSource;        // "given", "estimated from N second differences"
    double residualNoise = 0.0;     // σ̂ of the least-regularised fit, MPa (0 when the weight or noise was given)
    double rms = 0.0;               // MPa
    double roughness = 0.0;
    std::vector<RegularisationTrial> trials;
    std::vector<double> fitted;     // the reconstructed pressure at each point, MPa
    double longestFitted = 0.0;     // h, the longest chosen period's last elapsed time
    std::vector<std::string> notes, warnings;

    // Δp_u and dΔp_u/d ln t at t (h), MPa per m³/d.
    double unitChange(double t) const;
    double unitDerivative(double t) const;
    double firstTime() const;       // t_0, h
    double lastTime() const { return end; }  // t_{N−1}, h: the last point's time exactly
    double end = 0.0;
};

// Throws ModelError for settings it cannot use (a reference period without
// a rate, a weight or noise ≤ 0).
Deconvolution deconvolve(const DeconvolutionData& data, const DeconvolutionSettings& settings);

}  // namespace welltest::app
