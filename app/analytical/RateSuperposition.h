// From the dimensionless catalogue to a well's pressure in the program's
// units (MPa, mD, m, mPa·s, m³/d, h, 1/MPa, m³/MPa), and superposition over
// the flow periods of its rate schedule:
//
//   η   = k / (b μ φ c_t)                       diffusivity, m²/h
//   t_D = η t / L²                              L the reference length
//   Δp  = a q μ B / (k h) · p_D                 MPa
//   C_D = 24a C / (b φ c_t h L²)
//
//   Δp(t) = Σ_i (q_i − q_{i−1}) g(t − T_{i−1}),   g(Δt) = a μ B/(k h) p_D(η Δt / L²),
//
// over the periods begun before t (T_{−1} = 0, q_{−1} = 0; after the last
// period the rate is 0). The constants a, 24a and b are those of the run
// compared with (welltest/unit_constants.h: the stored 1.866, 44.784 and
// 281.46 unless told otherwise): with the same set C_D makes the
// dimensionless storage condition exactly the simulator's well boundary, and
// the pure-storage response is Δp = q B t / (24 C).
#pragma once

#include <functional>
#include <vector>

#include <welltest/records.h>
#include <welltest/unit_constants.h>

#include "analytical/WellResponse.h"

namespace welltest::analytic {

inline constexpr double kRateConstant = kStoredUnitConstants.radialFlow;          // Δp = 1.866 q μ B/(k h) p_D
inline constexpr double kDiffusivityConstant = kStoredUnitConstants.diffusivity;  // η = k/(281.46 μ φ c_t)
inline constexpr double kStorageConstant = kStoredUnitConstants.storage;          // 24 × 1.866

double diffusivity(const ReservoirParams& reservoir, const UnitConstantValues& units = kStoredUnitConstants);
double dimensionlessTime(const ReservoirParams& reservoir, double t, double length,
                         const UnitConstantValues& units = kStoredUnitConstants);
double timeFromDimensionless(const ReservoirParams& reservoir, double tD, double length,
                             const UnitConstantValues& units = kStoredUnitConstants);
// MPa per unit p_D for a rate q (m³/d).
double pressureScale(const ReservoirParams& reservoir, double rate,
                     const UnitConstantValues& units = kStoredUnitConstants);
double dimensionlessStorage(const ReservoirParams& reservoir, double storage, double length,
                            const UnitConstantValues& units = kStoredUnitConstants);

// A catalogue case in the program's units: the dimensionless case on its
// reference length.
struct DimensionalCase {
    ReservoirParams reservoir;
    double length = 0.1;  // m, the reference length of `dimensionless`
    WellCase dimensionless;
    Inversion inversion = Inversion::stehfest;
    UnitConstantValues units = kStoredUnitConstants;  // those of the run it stands beside
};

// Drawdown per unit rate (MPa per m³/d) Δt hours after a rate step, and
// its dΔp/d ln Δt.
double unitDrawdown(const DimensionalCase& c, double dt);
double unitDrawdownDerivative(const DimensionalCase& c, double dt);

struct RatePeriod {
    double duration = 0.0;  // h
    double rate = 0.0;      // m³/d
};

// Σ_i (q_i − q_{i−1}) unitResponse(t − T_{i−1}).
double superpose(const std::vector<RatePeriod>& periods, double t, const std::function<double(double)>& unitResponse);
// Σ_i Δq_i unitResponse(t − T_{i−1}, Δq_i), Δq_i = q_i − q_{i−1}: a unit
// response that depends on the step (a changing storage's C_φD, on the
// pressure scale of each step's own |Δq|).
double superposeBySteps(const std::vector<RatePeriod>& periods, double t,
                        const std::function<double(double, double)>& unitResponse);

}  // namespace welltest::analytic
