// The constant table of the 32 gas components a composition is given in,
// followed by air as the reference of the gas gravity.
#pragma once

#include <array>

#include <welltest/records.h>

namespace welltest {

struct GasComponent {
    const char* name;
    double molarMass;            // g/mol
    double criticalPressure;     // MPa
    double criticalTemperature;  // K
};

// Rows 0 … 31 are the components in the order of GasComposition::molePercent;
// row 32 is air, of which only the molar mass is used.
inline constexpr int kAirRow = kGasComponentCount;
inline constexpr int kNOctaneRow = 9;  // stands for the heavy fraction
inline constexpr int kHydrogenSulfideRow = 24;
inline constexpr int kCarbonDioxideRow = 25;
inline constexpr int kNitrogenRow = 26;

inline constexpr std::array<GasComponent, kGasComponentCount + 1> kGasComponents{{
    {"methane", 16.043, 4.604, 190.55},
    {"ethane", 30.07, 4.88, 305.43},
    {"propane", 44.097, 4.249, 369.82},
    {"isobutane", 58.124, 3.648, 408.13},
    {"n-butane", 58.124, 3.797, 425.16},
    {"isopentane", 72.151, 3.381, 460.39},
    {"n-pentane", 72.151, 3.369, 469.6},
    {"n-hexane", 86.178, 3.012, 507.4},
    {"n-heptane", 100.205, 2.736, 540.2},
    {"n-octane", 114.232, 2.486, 568.76},
    {"n-nonane", 128.258, 2.29, 594.6},
    {"n-decane", 142.285, 2.11, 617.7},
    {"n-undecane", 156.312, 1.949, 639.0},
    {"n-dodecane", 170.338, 1.82, 658.0},
    {"n-tridecane", 184.365, 1.68, 675.0},
    {"n-tetradecane", 198.392, 1.57, 693.0},
    {"n-pentadecane", 212.419, 1.48, 708.0},
    {"n-hexadecane", 226.446, 1.4, 723.0},
    {"n-heptadecane", 240.473, 1.34, 736.0},
    {"n-octadecane", 254.5, 1.27, 747.0},
    {"n-nonadecane", 268.527, 1.21, 758.0},
    {"n-eicosane", 282.553, 1.16, 768.0},
    {"n-heneicosane", 296.58, 1.147, 781.7},
    {"n-docosane", 310.61, 1.101, 791.8},
    {"hydrogen sulfide", 34.076, 9.005, 373.5},
    {"carbon dioxide", 44.01, 7.38233, 304.19},
    {"nitrogen", 28.013, 3.399, 126.1},
    {"water", 18.015, 22.118, 647.3},
    {"hydrogen", 2.016, 1.297, 33.2},
    {"helium", 4.003, 0.227532, 5.232},
    {"oxygen", 31.999, 5.061, 154.733},
    {"carbon monoxide", 28.01, 3.49933, 132.9233},
    {"air", 28.964, 3.7712, 132.42},
}};

}  // namespace welltest
