// A gas-well test made from the analytical solution, for the analysis of
// measured gas data: a vertical well with storage, skin and non-Darcy skin
// in an infinite reservoir, four increasing rates and a build-up.
//
// The solution is the liquid one in pseudo-pressure space, with the gas
// properties frozen at the initial pressure (as the program's gas runs
// freeze them): the unit response u_S of a well of skin S (storage and skin,
// line-source reservoir) with μ_i, B_gi and c_t = c_gi, each rate change
// superposed with the skin of the rates on either side of it,
//
//   Δm_n(t) = Σ_k [q_k u_{S_k}(t − T_{k−1}) − q_{k−1} u_{S_{k−1}}(t − T_{k−1})],  S_k = S + D q_k,
//
// (so that, in radial flow, the skin's drop is q_j S_j of the rate that
// flows), turned into the library's pseudo-pressure by
// Δm = Δm_n · (2 p_sc / T_sc) T / (μ_i B_gi) and back into gauge pressure
// by the library's own m(p) table, plus Gaussian gauge noise.
#pragma once

#include <string>
#include <vector>

#include <welltest/records.h>

#include "support/SyntheticGauge.h"

namespace welltest::synthetic {

struct GasWellTestCase {
    GasComposition composition;         // the sour gas of examples/gas-well.json
    double temperatureC = 90.0;
    double initialPressure = 30.0;      // gauge MPa
    double permeability = 10.0;         // mD
    double thickness = 15.0;            // m
    double porosity = 0.1;
    double wellRadius = 0.1;            // m
    double storage = 0.2;               // m³/MPa
    double skin = 2.0;
    double nonDarcy = 1e-5;             // D, per Sm³/d
    std::vector<double> durations{16, 16, 16, 16, 32};             // h
    std::vector<double> rates{100000, 150000, 200000, 250000, 0};  // Sm³/d
    double staticHours = 2.0;
    double noise = 0.0005;              // MPa
    unsigned seed = 29;
};

GasWellTestCase gasWellTestCase();

// The gas properties at the initial pressure the solution is made with.
struct InitialGas {
    double viscosity = 0.0, volumeFactor = 0.0, compressibility = 0.0;  // mPa·s, m³/Sm³, 1/MPa
};
InitialGas initialGas(const GasWellTestCase& c);

GaugeRecord gasRecord(const GasWellTestCase& c);

// "Time (h),Pressure (MPa g)" with a note of the truth, and the rate file
// ("Time (h),Rate (Sm3/d)", start times, a last row with the end).
std::string gasGaugeFile(const GasWellTestCase& c);
std::string gasRatesFile(const GasWellTestCase& c);

// The stabilised inflow of the model in a drainage area A (m², shape factor
// C_A): m(p_i) − m(0) = c T q / (k h) · [½ ln(4A/(e^γ C_A r_w²)) + S + D q];
// its q, Sm³/d.
double stabilisedOpenFlow(const GasWellTestCase& c, double area, double shapeFactor = 31.62);

}  // namespace welltest::synthetic
