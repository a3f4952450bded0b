#include "deconvolution/UnitResponse.h"

#include <algorithm>
#include <cmath>

namespace welltest::app {

namespace {

// Gauss–Legendre on [0, 1], five points.
constexpr double kX[5] = {0.046910077030668, 0.230765344947158, 0.5, 0.769234655052842, 0.953089922969332};
constexpr double kW[5] = {0.118463442528095, 0.239314335249683, 0.284444444444444, 0.239314335249683, 0.118463442528095};

struct Segment {
    double value = 0.0, da = 0.0, db = 0.0;  // S and its partial derivatives in a and b
};

Segment segment(double a, double b, double h, double u) {
    Segment s;
    const double length = h * u;
    for (int k = 0; k < 5; ++k) {
        const double v = u * kX[k];
        const double e = kW[k] * std::exp(a + (b - a) * v);
        s.value += e;
        s.da += (1.0 - v) * e;
        s.db += v * e;
    }
    s.value *= length;
    s.da *= length;
    s.db *= length;
    return s;
}

}  // namespace

NodePosition locate(const std::vector<double>& z, double t) {
    const double x = std::log(t);
    const int n = static_cast<int>(z.size());
    if (x < z.front()) return {-1, t / std::exp(z.front())};
    if (x >= z.back()) return {n - 1, x - z.back()};
    const int i = static_cast<int>(std::upper_bound(z.begin(), z.end(), x) - z.begin()) - 1;
    return {i, (x - z[i]) / (z[i + 1] - z[i])};
}

UnitResponse::UnitResponse(const std::vector<double>& z, const double* g)
    : z_(z), g_(g), integral_(z.size()), gradient_(z.size() * z.size(), 0.0) {
    const std::size_t n = z.size();
    integral_[0] = std::exp(g[0]);
    gradient_[0] = integral_[0];
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const Segment s = segment(g[i], g[i + 1], z[i + 1] - z[i], 1.0);
        integral_[i + 1] = integral_[i] + s.value;
        double* row = &gradient_[(i + 1) * n];
        std::copy(&gradient_[i * n], &gradient_[i * n] + i + 1, row);
        row[i] += s.da;
        row[i + 1] += s.db;
    }
}

double UnitResponse::value(const NodePosition& p) const {
    const int n = static_cast<int>(z_.size());
    if (p.segment < 0) return integral_[0] * p.u;
    if (p.segment == n - 1) return integral_[n - 1] + p.u * std::exp(g_[n - 1]);
    const int i = p.segment;
    return integral_[i] + segment(g_[i], g_[i + 1], z_[i + 1] - z_[i], p.u).value;
}

double UnitResponse::derivative(const NodePosition& p) const {
    const int n = static_cast<int>(z_.size());
    if (p.segment < 0) return integral_[0] * p.u;
    if (p.segment == n - 1) return std::exp(g_[n - 1]);
    const int i = p.segment;
    return std::exp(g_[i] + (g_[i + 1] - g_[i]) * p.u);
}

double UnitResponse::addGradient(const NodePosition& p, double scale, double* gradient) const {
    const int n = static_cast<int>(z_.size());
    if (p.segment < 0) {
        gradient[0] += scale * integral_[0] * p.u;
        return integral_[0] * p.u;
    }
    const int i = p.segment;
    const double* row = &gradient_[static_cast<std::size_t>(i) * n];
    for (int j = 0; j <= i; ++j) gradient[j] += scale * row[j];
    if (i == n - 1) {
        gradient[n - 1] += scale * p.u * std::exp(g_[n - 1]);
        return integral_[n - 1] + p.u * std::exp(g_[n - 1]);
    }
    const Segment s = segment(g_[i], g_[i + 1], z_[i + 1] - z_[i], p.u);
    gradient[i] += scale * s.da;
    gradient[i + 1] += scale * s.db;
    return integral_[i] + s.value;
}

}  // namespace welltest::app
