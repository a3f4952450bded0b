#include "support/AnalyticalSolutions.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace welltest::analytic {

namespace {

using real = long double;

// Exponentially scaled modified Bessel functions: i_ν(x) = I_ν(x) e^−x and
// k_ν(x) = K_ν(x) e^x. Below the switch point the library functions are in
// range; above it the Hankel asymptotic series, whose terms fall off like
// k!/(2x)^k, is exact to rounding within a few dozen terms.
constexpr real kAsymptoticFrom = 60.0L;

real hankelSeries(int order, real x, bool alternating) {
    const real mu = 4.0L * order * order;
    real term = 1.0L, sum = 1.0L;
    for (int k = 1; k < 60; ++k) {
        const real odd = 2.0L * k - 1.0L;
        term *= (mu - odd * odd) / (k * 8.0L * x);
        const real signedTerm = (alternating && (k % 2 == 1)) ? -term : term;
        sum += signedTerm;
        if (std::fabs(term) < 1e-21L * std::fabs(sum)) break;
    }
    return sum;
}

real scaledI(int order, real x) {
    if (x < kAsymptoticFrom) return std::cyl_bessel_il(static_cast<real>(order), x) * std::exp(-x);
    return hankelSeries(order, x, true) / std::sqrt(2.0L * std::numbers::pi_v<real> * x);
}

real scaledK(int order, real x) {
    if (x < kAsymptoticFrom) return std::cyl_bessel_kl(static_cast<real>(order), x) * std::exp(x);
    return hankelSeries(order, x, false) * std::sqrt(std::numbers::pi_v<real> / (2.0L * x));
}

// Sand-face response A(s) = s · p̄_D(r_D = 1, s) of the reservoir alone (no
// storage, no skin) for a unit rate at r_D = 1. For the circles the I and K
// of the outer radius are divided out, leaving E = exp(−2√s (r_eD − 1)).
real reservoirResponse(real s, const RadialWellCase& well) {
    const real x = std::sqrt(s * fissureFunction(s, well.fissures));
    const real k0 = scaledK(0, x), k1 = scaledK(1, x);
    if (well.boundary == RadialBoundary::Infinite) return k0 / (x * k1);
    const real reD = well.outerRadius;
    const real xe = x * reD;
    const real e = std::exp(-2.0L * x * (reD - 1.0L));
    const real i0 = scaledI(0, x), i1 = scaledI(1, x);
    if (well.boundary == RadialBoundary::NoFlowCircle) {
        // [K0(x) I1(xe) + I0(x) K1(xe)] / (x [K1(x) I1(xe) − I1(x) K1(xe)])
        const real i1e = scaledI(1, xe), k1e = scaledK(1, xe);
        return (k0 * i1e + i0 * k1e * e) / (x * (k1 * i1e - i1 * k1e * e));
    }
    // [K0(x) I0(xe) − I0(x) K0(xe)] / (x [K1(x) I0(xe) + I1(x) K0(xe)])
    const real i0e = scaledI(0, xe), k0e = scaledK(0, xe);
    return (k0 * i0e - i0 * k0e * e) / (x * (k1 * i0e + i1 * k0e * e));
}

}  // namespace

long double fissureFunction(long double s, const Fissures& f) {
    const real omega = f.omega, lambda = f.lambda;
    if (!(omega < 1.0L)) return 1.0L;
    switch (f.form) {
        case MatrixFlowForm::PseudoSteady:
            return (omega * (1.0L - omega) * s + lambda) / ((1.0L - omega) * s + lambda);
        case MatrixFlowForm::Slabs: {
            const real u = std::sqrt(3.0L * (1.0L - omega) * s / lambda);
            return omega + std::sqrt(lambda * (1.0L - omega) / (3.0L * s)) * std::tanh(u);
        }
        case MatrixFlowForm::Spheres: {
            const real u = std::sqrt(15.0L * (1.0L - omega) * s / lambda);
            // u coth u − 1, its series below 1e-3 (u²/3) where the difference cancels.
            const real c = u < 1e-3L ? u * u / 3.0L : u / std::tanh(u) - 1.0L;
            return omega + lambda / (5.0L * s) * c;
        }
    }
    return 1.0L;
}

namespace {

double erfSum(double tD, double xD) {
    const double root = 2.0 * std::sqrt(tD);
    return std::erf((1.0 - xD) / root) + std::erf((1.0 + xD) / root);
}

// −Ei(−u) = E1(u), with E1(∞) = 0.
double e1(double u) { return u > 700.0 ? 0.0 : -std::expint(-u); }

// One arm of the uniform-flux fracture, a/4 · E1(a²/(4 t_D)); the arm of
// length 0 (a point at the fracture tip) contributes nothing.
double fractureArm(double a, double tD) { return a == 0.0 ? 0.0 : 0.25 * a * e1(a * a / (4.0 * tD)); }

}  // namespace

std::vector<long double> stehfestWeights(int n) {
    if (n < 2 || n % 2 != 0) throw std::invalid_argument("the Stehfest term count must be even and at least 2");
    const int half = n / 2;
    auto factorial = [](int m) {
        real f = 1.0L;
        for (int i = 2; i <= m; ++i) f *= i;
        return f;
    };
    std::vector<real> weights(n);
    for (int i = 1; i <= n; ++i) {
        real sum = 0.0L;
        for (int k = (i + 1) / 2; k <= std::min(i, half); ++k) {
            sum += std::pow(static_cast<real>(k), half) * factorial(2 * k) /
                   (factorial(half - k) * factorial(k) * factorial(k - 1) * factorial(i - k) *
                    factorial(2 * k - i));
        }
        weights[i - 1] = ((i + half) % 2 == 0) ? sum : -sum;
    }
    return weights;
}

double invertLaplace(const LaplaceTransform& transform, double t, int n) {
    // The weights depend only on n; keep the last set.
    thread_local int cachedN = 0;
    thread_local std::vector<real> cached;
    if (n != cachedN) {
        cached = stehfestWeights(n);
        cachedN = n;
    }
    const real a = std::numbers::ln2_v<real> / static_cast<real>(t);
    real sum = 0.0L;
    for (int i = 1; i <= n; ++i) sum += cached[i - 1] * transform(a * i);
    return static_cast<double>(a * sum);
}

double lineSourcePressure(double tD, double rD) { return 0.5 * e1(rD * rD / (4.0 * tD)); }

double lineSourceDerivative(double tD, double rD) { return 0.5 * std::exp(-rD * rD / (4.0 * tD)); }

long double lineSourceLaplace(long double s, double rD) {
    const real x = rD * std::sqrt(s);
    return scaledK(0, x) * std::exp(-x) / s;
}

double radialFlowApproximation(double tD) { return 0.5 * (std::log(tD) + std::log(4.0) - std::numbers::egamma); }

long double radialWellLaplace(long double s, const RadialWellCase& well) {
    const real a = reservoirResponse(s, well) + static_cast<real>(well.skin);
    const real cd = well.storage;
    real redistribution = 0.0L;  // p̄_φD
    if (well.redistributionForm != 0) {
        const real c = well.redistributionPressure, alpha = well.redistributionTime;
        if (well.redistributionForm == 1) {
            redistribution = c / (s * (1.0L + alpha * s));
        } else {
            // L{erf(t/α)} = e^(x²) erfc(x) / s, x = α s / 2; its asymptotic
            // series where e^(x²) would overflow.
            const real x = alpha * s / 2.0L;
            const real scaled = x < 20.0L ? std::exp(x * x) * std::erfc(x)
                                          : (1.0L - 1.0L / (2.0L * x * x) + 3.0L / (4.0L * x * x * x * x)) /
                                                (x * std::sqrt(std::numbers::pi_v<real>));
            redistribution = c * scaled / s;
        }
    }
    return a * (1.0L + cd * s * s * redistribution) / (s * (1.0L + cd * s * a));
}

double radialWellPressure(double tD, const RadialWellCase& well, int n) {
    return invertLaplace([&well](long double s) { return radialWellLaplace(s, well); }, tD, n);
}

double radialWellDerivative(double tD, const RadialWellCase& well, int n) {
    return tD * invertLaplace([&well](long double s) { return s * radialWellLaplace(s, well); }, tD, n);
}

double pseudoSteadyStatePressure(double tD, double reD) {
    const double r2 = reD * reD, r4 = r2 * r2, d = r2 - 1.0;
    return 2.0 * (tD + 0.25) / d - (3.0 * r4 - 4.0 * r4 * std::log(reD) - 2.0 * r2 - 1.0) / (4.0 * d * d);
}

double steadyStatePressure(double reD) { return std::log(reD); }

double uniformFluxFracturePressure(double tD, double xD) {
    const double a = 1.0 - xD, b = 1.0 + xD;
    return 0.5 * std::sqrt(std::numbers::pi * tD) * erfSum(tD, xD) + fractureArm(a, tD) + fractureArm(b, tD);
}

double uniformFluxFractureDerivative(double tD, double xD) {
    return 0.25 * std::sqrt(std::numbers::pi * tD) * erfSum(tD, xD);
}

double infiniteConductivityFracturePressure(double tD) {
    return uniformFluxFracturePressure(tD, kInfiniteConductivityPoint);
}

double fractureLateTimeConstant(double xD) {
    auto xlnx = [](double x) { return x == 0.0 ? 0.0 : x * std::log(x); };
    return 2.0 + std::log(4.0) - std::numbers::egamma - xlnx(1.0 - xD) - xlnx(1.0 + xD);
}

double infiniteConductivityFractureDerivative(double tD) {
    return uniformFluxFractureDerivative(tD, kInfiniteConductivityPoint);
}

long double integralOfK0(long double z) {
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
    // π/2 − ∫_z^∞ K0, the tail being ∫₀^∞ e^(−z cosh u) / cosh u du (from
    // K0(v) = ∫₀^∞ e^(−v cosh u) du): a trapezoidal sum of step 0.1 is exact
    // to e^(−π²/0.1) for this integrand, analytic out to the poles at ±iπ/2.
    // Beyond z = 45 the tail is below 1e−20.
    if (z > 45.0L) return std::numbers::pi_v<real> / 2.0L;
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
    return std::numbers::pi_v<real> / 2.0L - h * tail;
}

long double uniformPressureFractureLaplace(long double s) {
    const int n = kFractureSegments;
    std::vector<real> x(n + 1);
    for (int j = 0; j <= n; ++j) x[j] = std::sin(std::numbers::pi_v<real> * j / (2.0L * n));
    const real root = std::sqrt(s);
    // Unknowns: the flux density of each segment (its mirror carries the
    // same) and p̄_wD; rows: the pressure at each segment's middle, the rate.
    // ∫_{x_j}^{x_j+1} K0(√s |ξ − x′|) dx′ = (F_{j+1} − F_j) / √s with
    // F_j = sign(x_j − ξ) ∫₀^{√s |x_j − ξ|} K0, so each node is integrated
    // to once per row.
    const int m = n + 1;
    std::vector<real> a(m * m, 0.0L), rhs(m, 0.0L), right(n + 1), mirror(n + 1);
    for (int i = 0; i < n; ++i) {
        const real xi = 0.5L * (x[i] + x[i + 1]);
        for (int j = 0; j <= n; ++j) {
            const real d = x[j] - xi;
            right[j] = d < 0.0L ? -integralOfK0(-root * d) : integralOfK0(root * d);
            mirror[j] = integralOfK0(root * (x[j] + xi));
        }
        for (int j = 0; j < n; ++j) a[i * m + j] = (right[j + 1] - right[j] + mirror[j + 1] - mirror[j]) / root;
        a[i * m + n] = -1.0L;
    }
    for (int j = 0; j < n; ++j) a[n * m + j] = 2.0L * (x[j + 1] - x[j]);
    rhs[n] = 1.0L / s;
    // Gaussian elimination with partial pivoting.
    for (int c = 0; c < m; ++c) {
        int pivot = c;
        for (int i = c + 1; i < m; ++i)
            if (std::fabs(a[i * m + c]) > std::fabs(a[pivot * m + c])) pivot = i;
        if (pivot != c) {
            for (int k = 0; k < m; ++k) std::swap(a[c * m + k], a[pivot * m + k]);
            std::swap(rhs[c], rhs[pivot]);
        }
        for (int i = c + 1; i < m; ++i) {
            const real f = a[i * m + c] / a[c * m + c];
            if (f == 0.0L) continue;
            for (int k = c; k < m; ++k) a[i * m + k] -= f * a[c * m + k];
            rhs[i] -= f * rhs[c];
        }
    }
    std::vector<real> solution(m);
    for (int i = m - 1; i >= 0; --i) {
        real t = rhs[i];
        for (int k = i + 1; k < m; ++k) t -= a[i * m + k] * solution[k];
        solution[i] = t / a[i * m + i];
    }
    return solution[n];
}

double uniformPressureFracturePressure(double tD) {
    return invertLaplace(uniformPressureFractureLaplace, tD, kFractureStehfestTerms);
}

double uniformPressureFractureDerivative(double tD) {
    return tD * invertLaplace([](long double s) { return s * uniformPressureFractureLaplace(s); }, tD,
                              kFractureStehfestTerms);
}

double logDerivative(const std::function<double(double)>& f, double t, double h) {
    return (f(t * std::exp(h)) - f(t * std::exp(-h))) / (2.0 * h);
}

double diffusivity(const ReservoirParams& r) {
    return r.permeability / (kDiffusivityConstant * r.viscosity * r.porosity * r.totalCompressibility);
}

double dimensionlessTime(const ReservoirParams& r, double t, double length) {
    return diffusivity(r) * t / (length * length);
}

double timeFromDimensionless(const ReservoirParams& r, double tD, double length) {
    return tD * length * length / diffusivity(r);
}

double pressureScale(const ReservoirParams& r, double rate) {
    return kRateConstant * rate * r.viscosity * r.volumeFactor / (r.permeability * r.thickness);
}

double dimensionlessStorage(const ReservoirParams& r, double storage, double length) {
    return kStorageConstant * storage /
           (kDiffusivityConstant * r.porosity * r.totalCompressibility * r.thickness * length * length);
}

namespace {
RadialWellCase dimensionlessCase(const ReservoirParams& r, const VerticalWell& well) {
    RadialWellCase c;
    c.storage = dimensionlessStorage(r, well.storage, well.radius);
    c.skin = well.skin;
    c.boundary = well.boundary;
    c.outerRadius = well.outerRadius / well.radius;
    return c;
}
}  // namespace

double verticalWellDrawdown(const ReservoirParams& r, const VerticalWell& well, double rate, double t) {
    if (t <= 0.0) return 0.0;
    return pressureScale(r, rate) *
           radialWellPressure(dimensionlessTime(r, t, well.radius), dimensionlessCase(r, well));
}

double verticalWellDrawdownDerivative(const ReservoirParams& r, const VerticalWell& well, double rate,
                                      double t) {
    if (t <= 0.0) return 0.0;
    return pressureScale(r, rate) *
           radialWellDerivative(dimensionlessTime(r, t, well.radius), dimensionlessCase(r, well));
}

double fissuredWellDrawdown(const ReservoirParams& r, const VerticalWell& well, const Fissures& fissures, double rate,
                            double t) {
    if (t <= 0.0) return 0.0;
    RadialWellCase c = dimensionlessCase(r, well);
    c.fissures = fissures;
    return pressureScale(r, rate) * radialWellPressure(dimensionlessTime(r, t, well.radius), c);
}

double fissuredWellDrawdownDerivative(const ReservoirParams& r, const VerticalWell& well, const Fissures& fissures,
                                      double rate, double t) {
    if (t <= 0.0) return 0.0;
    RadialWellCase c = dimensionlessCase(r, well);
    c.fissures = fissures;
    return pressureScale(r, rate) * radialWellDerivative(dimensionlessTime(r, t, well.radius), c);
}

namespace {
RadialWellCase redistributionCase(const ReservoirParams& r, const VerticalWell& well, int form, double c,
                                  double time, double rate) {
    RadialWellCase d = dimensionlessCase(r, well);
    d.redistributionForm = form;
    d.redistributionPressure = c / pressureScale(r, rate);
    d.redistributionTime = dimensionlessTime(r, time, well.radius);
    return d;
}
}  // namespace

double changingStorageDrawdown(const ReservoirParams& r, const VerticalWell& well, int form, double c, double time,
                               double rate, double t) {
    if (t <= 0.0) return 0.0;
    return pressureScale(r, rate) *
           radialWellPressure(dimensionlessTime(r, t, well.radius), redistributionCase(r, well, form, c, time, rate));
}

double changingStorageDrawdownDerivative(const ReservoirParams& r, const VerticalWell& well, int form, double c,
                                         double time, double rate, double t) {
    if (t <= 0.0) return 0.0;
    return pressureScale(r, rate) *
           radialWellDerivative(dimensionlessTime(r, t, well.radius), redistributionCase(r, well, form, c, time, rate));
}

double fracturedWellDrawdown(const ReservoirParams& r, double halfLength, double rate, double t) {
    if (t <= 0.0) return 0.0;
    return pressureScale(r, rate) * infiniteConductivityFracturePressure(dimensionlessTime(r, t, halfLength));
}

double fracturedWellDrawdownDerivative(const ReservoirParams& r, double halfLength, double rate, double t) {
    if (t <= 0.0) return 0.0;
    return pressureScale(r, rate) *
           infiniteConductivityFractureDerivative(dimensionlessTime(r, t, halfLength));
}

double uniformPressureFracturedWellDrawdown(const ReservoirParams& r, double halfLength, double rate, double t) {
    if (t <= 0.0) return 0.0;
    return pressureScale(r, rate) * uniformPressureFracturePressure(dimensionlessTime(r, t, halfLength));
}

double uniformPressureFracturedWellDrawdownDerivative(const ReservoirParams& r, double halfLength, double rate,
                                                      double t) {
    if (t <= 0.0) return 0.0;
    return pressureScale(r, rate) * uniformPressureFractureDerivative(dimensionlessTime(r, t, halfLength));
}

double superpose(const std::vector<double>& durations, const std::vector<double>& rates, double t,
                 const std::function<double(double)>& unitResponse) {
    if (durations.size() != rates.size()) throw std::invalid_argument("one rate per period is needed");
    double start = 0.0, previousRate = 0.0, total = 0.0;
    for (std::size_t i = 0; i <= rates.size(); ++i) {
        if (start >= t) break;
        const double rate = i < rates.size() ? rates[i] : 0.0;
        if (rate != previousRate) total += (rate - previousRate) * unitResponse(t - start);
        previousRate = rate;
        if (i < durations.size()) start += durations[i];
    }
    return total;
}

}  // namespace welltest::analytic
