// The constants that carry the practical units (MPa, mD, m, mPa·s, m³/d,
// h, m³/MPa) into the flow equations, as the plain entries store them and as
// the unit definitions give them. Used by the library's well terms and
// diffusivity and by the program's analysis, so that both sides of a
// comparison take the same set.
//
// Derivation, from Darcy's law in SI around a well of radius r:
//   Δp = q μ B / (2π k h) · p_D                     (SI: Pa, m³/s, Pa·s, m², m)
// with q[m³/s] = q/86400, μ[Pa·s] = 10⁻³ μ, k[m²] = k · 10⁻¹⁰/101325
// (1 D = 1 cP · 1 cm/s / (1 atm/cm) = 10⁻⁷/101325 m²) and Δp[MPa] = 10⁻⁶ Δp[Pa]:
//   Δp = a q μ B / (k h) · p_D,   a = 10⁻⁹ · 101325 / (86400 · 10⁻¹⁰ · 2π)
//                                   = 1013250 / (172800 π) = 1.8664785…
// Wellbore storage C [m³/MPa] discharges C dp/dt [MPa/h] = 24 C dp/dt m³/d:
//   storage constant 24 a = 44.795485…
// Diffusivity η = k / (φ μ c_t) in m²/h: 3600 · k · 10⁻¹⁰/101325 / (10⁻³ μ · 10⁻⁶ φ c_t)
//   = k / (b μ φ c_t),  b = 1013250 / 3600 = 281.458333… = 2π · 24 a.
// Gas at standard conditions (p_sc = 0.101325 MPa, T_sc = 293.15 K), in
// pseudo-pressure m(p) = ∫ 2p/(μZ) dp: q μ B_g = q μ Z T p_sc / (T_sc p), and
// dm = 2p/(μZ) dp, so Δm = a · 2 p_sc / T_sc · q T / (k h) · m_D:
//   gas constant a · 2 · 0.101325 / 293.15 = 0.00129027…
// Fractured wells take the terms per unit fracture length with 2π in front
// (the flux along a fracture of length L in place of a circle of 2π r).
#pragma once

#include <numbers>

#include <welltest/options.h>

namespace welltest {

struct UnitConstantValues {
    double radialFlow;    // a:  Δp = a q μ B / (k h) · p_D
    double storage;       // 24 a: wellbore storage in m³/MPa, time in h
    double diffusivity;   // b:  η = k / (b μ φ c_t), m²/h
    double gasRadialFlow; // a · 2 p_sc / T_sc, per kelvin
    double radialFlowFracture;     // 2π a
    double storageFracture;        // 2π · 24 a
    double gasRadialFlowFracture;  // 2π · gas constant
};

// The stored decimals, kept exactly as the plain entries have them.
inline constexpr UnitConstantValues kStoredUnitConstants{
    1.866, 44.784, 281.46, 0.0013, 11.7244235832, 281.3861659968, 0.00816814076};

namespace unit_constants_detail {
inline constexpr double a = 1013250.0 / (172800.0 * std::numbers::pi);
inline constexpr double gas = a * 2.0 * 0.101325 / 293.15;
}  // namespace unit_constants_detail

inline constexpr UnitConstantValues kExactUnitConstants{
    unit_constants_detail::a,
    24.0 * unit_constants_detail::a,
    1013250.0 / 3600.0,
    unit_constants_detail::gas,
    2.0 * std::numbers::pi * unit_constants_detail::a,
    2.0 * std::numbers::pi * 24.0 * unit_constants_detail::a,
    2.0 * std::numbers::pi * unit_constants_detail::gas};

constexpr const UnitConstantValues& unitConstantValues(UnitConstants which) {
    return which == UnitConstants::exact ? kExactUnitConstants : kStoredUnitConstants;
}

}  // namespace welltest
