#include "analytical/BesselFunctions.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <boost/math/special_functions/bessel.hpp>

namespace welltest::analytic {

namespace {

constexpr real kPi = std::numbers::pi_v<real>;

// Above this the Hankel series is used for the real functions: its terms
// fall off like k!/(2x)^k, so a few dozen reach rounding.
constexpr real kAsymptoticFrom = 60.0L;

template <class T>
T hankelSeries(int order, T x, bool alternating) {
    const real mu = 4.0L * order * order;
    T term = 1.0L, sum = 1.0L;
    for (int k = 1; k < 60; ++k) {
        const real odd = 2.0L * k - 1.0L;
        term *= (mu - odd * odd) / (k * 8.0L * x);
        sum += (alternating && (k % 2 == 1)) ? -term : term;
        if (std::abs(term) < 1e-21L * std::abs(sum)) break;
    }
    return sum;
}

// Complex k_ν by the Hankel series from |z| = 30 (its smallest term, near
// the 60th, is below 1e-24 there for |arg z| ≤ 0.4π): far cheaper than the
// quadrature for the many distant images of a boundary.
constexpr real kComplexAsymptoticFrom = 30.0L;

real realScaledI(int order, real x) {
    if (x < kAsymptoticFrom) return boost::math::cyl_bessel_i(order, x) * std::exp(-x);
    return hankelSeries(order, x, true) / std::sqrt(2.0L * kPi * x);
}

real realScaledK(int order, real x) {
    if (x < kAsymptoticFrom) return boost::math::cyl_bessel_k(order, x) * std::exp(x);
    return hankelSeries(order, x, false) * std::sqrt(kPi / (2.0L * x));
}

// Trapezoidal step and end for ∫₀^∞ exp(−z (cosh t − 1)) g(t) dt: the
// integrand's strip of analyticity is |Im t| < π/2 − |arg z|, inside which
// it grows by at most exp(|z| d²/2) near t = 0; a step of
// min(0.6/√|z|, 2π d/45) keeps the discretisation error under e^−45. The
// end is where the integrand has fallen below e^−45 of its peak.
struct Rule {
    real step;
    int points;
};

Rule infiniteRule(complex z, real decayFloor) {
    const real a = std::abs(z);
    const real phase = std::fabs(std::arg(z));
    const real strip = std::max(kPi / 2.0L - phase, 0.02L);
    const real step = std::min({0.6L / std::sqrt(std::max(a, 1e-30L)), 2.0L * kPi * strip / 45.0L, 0.25L});
    const real re = std::max(z.real(), 1e-30L);
    const real end = std::acosh(1.0L + decayFloor / re);
    return {step, static_cast<int>(std::ceil(end / step)) + 1};
}

// k_0 and k_1 in one pass over the same points.
void complexScaledK(complex z, complex& k0, complex& k1) {
    if (std::abs(z) >= kComplexAsymptoticFrom) {
        const complex root = std::sqrt(kPi / (2.0L * z));
        k0 = hankelSeries(0, z, false) * root;
        k1 = hankelSeries(1, z, false) * root;
        return;
    }
    const Rule rule = infiniteRule(z, 45.0L);
    complex sum0 = 0.5L, sum1 = 0.5L;  // t = 0: cosh 0 = 1, half weight
    for (int j = 1; j <= rule.points; ++j) {
        const real t = j * rule.step;
        const complex e = std::exp(-z * (std::cosh(t) - 1.0L));
        sum0 += e;
        sum1 += e * std::cosh(t);
        if (std::abs(e) < 1e-21L && j > 4) break;
    }
    k0 = sum0 * rule.step;
    k1 = sum1 * rule.step;
}

// i_ν by the periodic trapezoidal rule on [0, π]: N points resolve the peak
// of width 1/√|z| at θ = 0 and the strip bound of the rule.
complex complexScaledI(int order, complex z) {
    const real a = std::abs(z);
    const int n = 16 + static_cast<int>(std::ceil(12.0L * std::sqrt(a) + 2.0L * a / 100.0L));
    const real h = kPi / n;
    complex sum = 0.0L;
    for (int j = 0; j <= n; ++j) {
        const real theta = j * h;
        const real weight = (j == 0 || j == n) ? 0.5L : 1.0L;
        sum += weight * std::exp(z * (std::cos(theta) - 1.0L)) * std::cos(order * theta);
    }
    return sum * h / kPi;
}

}  // namespace

real scaledK0(real x) { return realScaledK(0, x); }
real scaledK1(real x) { return realScaledK(1, x); }
real scaledI0(real x) { return realScaledI(0, x); }
real scaledI1(real x) { return realScaledI(1, x); }

real integralOfK0(real z) {
    if (z <= 0.0L) return 0.0L;
    if (z <= 6.0L) {
        // K0(v) = Σ (v/2)^2k / (k!)² (H_k − γ − ln(v/2)) integrated term by
        // term (the terms reach I0(6) = 67 times the sum: no loss in long
        // double).
        const real logHalf = std::log(z / 2.0L);
        real sum = 0.0L, c = 1.0L, harmonic = 0.0L, power = z;
        for (int k = 0; k < 100; ++k) {
            if (k > 0) {
                c /= 4.0L * k * k;
                harmonic += 1.0L / k;
                power *= z * z;
            }
            const real odd = 2.0L * k + 1.0L;
            const real term = c * power / odd * (harmonic - std::numbers::egamma_v<real> - logHalf + 1.0L / odd);
            sum += term;
            if (k > 2 && std::fabs(term) < 1e-22L * std::fabs(sum)) break;
        }
        return sum;
    }
    // π/2 − ∫_z^∞ K0, the tail being ∫₀^∞ e^(−z cosh u) / cosh u du: a
    // trapezoidal sum of step 0.1 is exact to e^(−π²/0.1) for this
    // integrand, analytic out to the poles at ±iπ/2. Beyond z = 45 the tail
    // is below 1e−20.
    if (z > 45.0L) return kPi / 2.0L;
    constexpr real h = 0.1L;
    static const std::vector<real> cosines = [] {
        std::vector<real> c(80);
        for (std::size_t k = 0; k < c.size(); ++k) c[k] = std::cosh(static_cast<real>(k) * h);
        return c;
    }();
    const real first = std::exp(-z);
    real tail = 0.5L * first;
    for (std::size_t k = 1; k < cosines.size(); ++k) {
        const real term = std::exp(-z * cosines[k]) / cosines[k];
        tail += term;
        if (term < 1e-22L * first) break;
    }
    return kPi / 2.0L - h * tail;
}

complex scaledK0(complex z) {
    if (std::abs(z) >= kComplexAsymptoticFrom) return hankelSeries(0, z, false) * std::sqrt(kPi / (2.0L * z));
    complex k0, k1;
    complexScaledK(z, k0, k1);
    return k0;
}

complex scaledK1(complex z) {
    complex k0, k1;
    complexScaledK(z, k0, k1);
    return k1;
}

complex scaledI0(complex z) { return complexScaledI(0, z); }
complex scaledI1(complex z) { return complexScaledI(1, z); }

complex integralOfK0(complex z) {
    // The tail ∫₀^∞ e^(−z cosh t) / cosh t dt: the poles of 1/cosh t at
    // ±iπ/2 narrow the strip to at most π/2 − |arg z| as for k_ν.
    Rule rule = infiniteRule(z, 45.0L);
    // e^−z of the integrand's peak is kept outside the sum (scaled form).
    complex sum = 0.5L;
    for (int j = 1; j <= rule.points; ++j) {
        const real t = j * rule.step;
        const real c = std::cosh(t);
        const complex e = std::exp(-z * (c - 1.0L)) / c;
        sum += e;
        if (std::abs(e) < 1e-21L && j > 4) break;
    }
    return kPi / 2.0L - std::exp(-z) * sum * rule.step;
}

}  // namespace welltest::analytic
