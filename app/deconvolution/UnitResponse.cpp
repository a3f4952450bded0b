/*
 * Evaluates a drawdown response and its gradient on a piecewise-linear log-derivative. The
 * constructor integrates from node to node once and keeps the running integrals with their
 * gradient rows. A time first goes through locate, and the resulting position is then given to
 * value, derivative or addGradient, which add only the partial segment to the stored sums.
 */
#include "deconvolution/UnitResponse.h"

#include <algorithm>
#include <cmath>

namespace welltest::app {

namespace {

struct Segment {
    double value = 0.0, da = 0.0, db = 0.0;  // S and its partial derivatives in a and b
};

// S = h e^a u E(cu) with E(x) = (e^x − 1)/x, ∂S/∂b = h e^a u² F(cu) with
// F(x) = ∫_0^1 s e^{xs} ds = (e^x (x − 1) + 1)/x², and ∂S/∂a = S − ∂S/∂b
// (g = a (1 − v) + b v): one exponential a time. Near x = 0, where the
// closed forms cancel, their series.
Segment segment(double expA, double c, double h, double u) {
    const double x = c * u;
    double e = 0.0, f = 0.0;
    // Below 1e-3 the first terms left out are x⁴/120 and x⁴/144, at most about 1e-14, so both
    // branches agree closely at the switch.
    if (std::abs(x) < 1e-3) {
        e = 1.0 + x * (0.5 + x * (1.0 / 6.0 + x / 24.0));
        f = 0.5 + x * (1.0 / 3.0 + x * (0.125 + x / 30.0));
    } else {
        const double m = std::expm1(x);
        e = m / x;
        f = (m * (x - 1.0) + x) / (x * x);  // e^x (x − 1) + 1 = (e^x − 1)(x − 1) + x
    }
    Segment s;
    const double scale = h * expA * u;
    s.value = scale * e;
    s.db = scale * u * f;
    s.da = s.value - s.db;
    return s;
}

}  // namespace

// A time exactly on the last node takes the second return with u = 0, so z[i + 1] below stays
// inside the vector.
NodePosition locate(const std::vector<double>& z, double t) {
    const double x = std::log(t);
    const int n = static_cast<int>(z.size());
    if (x < z.front()) return {-1, t / std::exp(z.front())};
    if (x >= z.back()) return {n - 1, x - z.back()};
    const int i = static_cast<int>(std::upper_bound(z.begin(), z.end(), x) - z.begin()) - 1;
    return {i, (x - z[i]) / (z[i + 1] - z[i])};
}

// z is held by reference and g by pointer, so both must outlive the object. The g values must not
// change either, as exp_ is fixed here while later calls still read g_.
UnitResponse::UnitResponse(const std::vector<double>& z, const double* g)
    : z_(z), g_(g), exp_(z.size()), integral_(z.size()), gradient_(z.size() * z.size(), 0.0) {
    const std::size_t n = z.size();
    for (std::size_t i = 0; i < n; ++i) exp_[i] = std::exp(g[i]);
    integral_[0] = exp_[0];
    gradient_[0] = integral_[0];
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const Segment s = segment(exp_[i], g[i + 1] - g[i], z[i + 1] - z[i], 1.0);
        integral_[i + 1] = integral_[i] + s.value;
        double* row = &gradient_[(i + 1) * n];
        std::copy(&gradient_[i * n], &gradient_[i * n] + i + 1, row);
        // I_{i+1} inherits the gradient of I_i, then gains the segment's own part; entry i + 1
        // starts from the table's zero fill.
        row[i] += s.da;
        row[i + 1] += s.db;
    }
}

double UnitResponse::value(const NodePosition& p) const {
    const int n = static_cast<int>(z_.size());
    if (p.segment < 0) return integral_[0] * p.u;
    if (p.segment == n - 1) return integral_[n - 1] + p.u * exp_[n - 1];
    const int i = p.segment;
    return integral_[i] + segment(exp_[i], g_[i + 1] - g_[i], z_[i + 1] - z_[i], p.u).value;
}

double UnitResponse::derivative(const NodePosition& p) const {
    const int n = static_cast<int>(z_.size());
    if (p.segment < 0) return integral_[0] * p.u;
    if (p.segment == n - 1) return exp_[n - 1];
    const int i = p.segment;
    return std::exp(g_[i] + (g_[i + 1] - g_[i]) * p.u);
}

double UnitResponse::addGradient(const NodePosition& p, double scale, double* gradient) const {
    const int n = static_cast<int>(z_.size());
    // Here Δp_u = e^{g_0} t/t_0, which is its own derivative in g_0, so no other node receives a
    // share.
    if (p.segment < 0) {
        gradient[0] += scale * integral_[0] * p.u;
        return integral_[0] * p.u;
    }
    const int i = p.segment;
    const double* row = &gradient_[static_cast<std::size_t>(i) * n];
    for (int j = 0; j <= i; ++j) gradient[j] += scale * row[j];
    if (i == n - 1) {
        gradient[n - 1] += scale * p.u * exp_[n - 1];
        return integral_[n - 1] + p.u * exp_[n - 1];
    }
    const Segment s = segment(exp_[i], g_[i + 1] - g_[i], z_[i + 1] - z_[i], p.u);
    gradient[i] += scale * s.da;
    gradient[i + 1] += scale * s.db;
    return integral_[i] + s.value;
}

}  // namespace welltest::app
