// The rate-dependent (non-Darcy) skin of a gas well from the apparent skins
// of the periods of a multi-rate test:
//
//   S'_j = S + D (q_j + q_{j−1}),
//
// the semilog line of period j, read against its superposition time, has
// in its intercept the jump of the skin's pressure drop q S'(q), that is
// [q_j (S + D q_j) − q_{j−1} (S + D q_{j−1})] / (q_j − q_{j−1}); for a first
// drawdown (q_0 = 0) and a build-up (q_j = 0) the abscissa is the one rate
// that flowed. S and D by least squares on the periods' (q_j + q_{j−1}, S'_j),
// with their standard errors from the residuals (none from two points).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace welltest::app {

struct ApparentSkin {
    int period = 0;
    double rate = 0.0;           // q_j + q_{j−1}, standard m³/d
    double skin = 0.0;           // S'
};

struct NonDarcyFit {
    std::vector<ApparentSkin> points;
    double skin = 0.0;                     // S, the rate-independent part
    double coefficient = 0.0;              // D, per standard m³/d
    std::optional<double> skinError, coefficientError;  // standard errors
    double r2 = 0.0;
    double rms = 0.0;
    std::vector<std::string> notes;
};

// None with fewer than two points of different rates.
std::optional<NonDarcyFit> fitNonDarcySkin(const std::vector<ApparentSkin>& points);

}  // namespace welltest::app
