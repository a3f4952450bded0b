/*
 * Turns a probability u into a parameter value. quantile() picks the formula by kind: uniform,
 * log-uniform and triangular are inverted directly, while normal and lognormal rescale their
 * bounds to standard units and go through truncatedNormalQuantile(). That function maps u into the
 * probability left between the bounds and calls normalQuantile(), whose result is refined against
 * normalCdf() or its upper-tail twin. There is no shared state, and parameters are not checked
 * here.
 */
#include "study/Distribution.h"

#include <cmath>
#include <numbers>

namespace welltest::app {

namespace {

// Upper tail 1 - Φ(z), without the cancellation of 1 - normalCdf(z).
double normalUpper(double z) { return 0.5 * std::erfc(z / std::sqrt(2.0)); }

// Quantile of the standard normal truncated to [a, b] (either may be
// infinite), computed from whichever tail keeps its precision.
double truncatedNormalQuantile(double a, double b, double u) {
    // The mass cut off on each side; an infinite bound cuts off none.
    const double below = std::isinf(a) ? 0.0 : normalCdf(a);
    const double above = std::isinf(b) ? 0.0 : normalUpper(b);
    const double mass = 1.0 - below - above;
    const double p = below + u * mass;
    // Above the median the upper tail is built directly, not as 1 - p. For a = 0, b = infinity, u
    // = 0.5: p = 0.75, the upper tail is 0.25 and z is about 0.674.
    double z = p < 0.5 ? normalQuantile(p) : -normalQuantile(above + (1.0 - u) * mass);
    // Rounding must not carry a value past its bounds.
    if (z < a) z = a;
    if (z > b) z = b;
    return z;
}

}  // namespace

// erfc keeps small lower-tail values that 1 - erfc or 1 + erf would round away.
double normalCdf(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

// Acklam's rational approximation (relative error 1.2e-9), then one step of
// Halley's method on Φ(z) - p, which brings it to full double precision.
double normalQuantile(double p) {
    // The negated test also sends NaN to minus infinity.
    if (!(p > 0.0)) return -std::numeric_limits<double>::infinity();
    if (!(p < 1.0)) return std::numeric_limits<double>::infinity();
    // a and b serve the central range, c and d both tails.
    static const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
                               1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
    static const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                               6.680131188771972e+01,  -1.328068155288572e+01};
    static const double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                               -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
    static const double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                               3.754408661907416e+00};
    const double low = 0.02425;
    double z;
    if (p < low) {
        const double q = std::sqrt(-2.0 * std::log(p));
        z = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1.0);
    } else if (p <= 1.0 - low) {
        // The formula is odd in q, so p = 0.5 gives exactly 0.
        const double q = p - 0.5, r = q * q;
        z = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
            (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1.0);
    } else {
        // By symmetry the upper tail reuses the lower formula with 1 - p and the sign turned;
        // log1p(-p) keeps precision near p = 1.
        const double q = std::sqrt(-2.0 * std::log1p(-p));
        z = -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1.0);
    }
    // Halley's step, with the error taken from the tail that p lies in.
    const double e = p < 0.5 ? normalCdf(z) - p : (1.0 - p) - normalUpper(z);
    // The error divided by the normal density is Newton's step; the denominator below adds the
    // second-order term.
    const double u = e * std::sqrt(2.0 * std::numbers::pi) * std::exp(z * z / 2.0);
    return z - u / (1.0 + z * u / 2.0);
}

double quantile(const Distribution& d, double u) {
    switch (d.kind) {
    case DistributionKind::uniform:
        return d.low + u * (d.high - d.low);
    case DistributionKind::logUniform:
        // Uniform in ln x, so both bounds must be positive: 1 to 100 with u = 0.5 gives 10.
        return std::exp(std::log(d.low) + u * (std::log(d.high) - std::log(d.low)));
    case DistributionKind::normal:
        return d.mean + d.sd * truncatedNormalQuantile((d.low - d.mean) / d.sd, (d.high - d.mean) / d.sd, u);
    case DistributionKind::logNormal: {
        const double m = std::log(d.median);
        // A lower bound at or below zero cuts nothing from a lognormal and has no logarithm.
        const double a = d.low > 0.0 ? (std::log(d.low) - m) / d.sigma : -std::numeric_limits<double>::infinity();
        const double b = std::isinf(d.high) ? d.high : (std::log(d.high) - m) / d.sigma;
        return std::exp(m + d.sigma * truncatedNormalQuantile(a, b, u));
    }
    case DistributionKind::triangular: {
        const double span = d.high - d.low;
        // The probability below the mode. With low 0, mode 2, high 10 it is 0.2: u = 0.05 gives 1
        // and u = 0.8 gives 6.
        const double split = (d.mode - d.low) / span;
        if (u < split) return d.low + std::sqrt(u * span * (d.mode - d.low));
        return d.high - std::sqrt((1.0 - u) * span * (d.high - d.mode));
    }
    }
    // Reached only if kind holds none of the enumerators.
    return d.low;
}

bool logScaled(const Distribution& d) {
    return d.kind == DistributionKind::logUniform || d.kind == DistributionKind::logNormal;
}

}  // namespace welltest::app
