#include "analytical/WedgeSeries.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include <boost/math/special_functions/bessel.hpp>
#include <boost/math/special_functions/bessel_prime.hpp>

namespace welltest::analytic {

namespace {

constexpr real kPi = std::numbers::pi_v<real>;
constexpr real kGamma = std::numbers::egamma_v<real>;

// Orders below this take Boost.Math's Bessel functions; from it Debye's
// expansion, whose first omitted term is below 1e-11 of the product there
// (from 20 it was 1e-9, and the series 1e-10 off where it meets the images).
constexpr real kDebyeFrom = 40.0L;
// The orders summed term by term at least, at the well and at a point.
constexpr real kSummedToAtWell = 400.0L;
constexpr real kSummedToAtPoint = 400.0L;
// Re(k)(r + ρ) from which the diffracted part (below e^{−50}) is left out.
constexpr real kImagesFrom = 50.0L;

// The polynomials u_k(p) of Debye's expansions (DLMF 10.41.10).
real debyeU(int k, real p) {
    const real p2 = p * p;
    switch (k) {
    case 1: return p * (3.0L - 5.0L * p2) / 24.0L;
    case 2: return p2 * (81.0L - p2 * (462.0L - 385.0L * p2)) / 1152.0L;
    case 3: return p * p2 * (30375.0L - p2 * (369603.0L - p2 * (765765.0L - 425425.0L * p2))) / 414720.0L;
    case 4:
        return p2 * p2 *
               (4465125.0L - p2 * (94121676.0L - p2 * (349922430.0L - p2 * (446185740.0L - 185910725.0L * p2)))) /
               39813120.0L;
    }
    return 1.0L;
}

// Σ (±1)^k u_k(p) / ν^k, k = 0 … 4.
real debyeSeries(real p, real nu, real sign) {
    real sum = 1.0L, power = 1.0L;
    for (int k = 1; k <= 4; ++k) {
        power *= sign / nu;
        sum += debyeU(k, p) * power;
    }
    return sum;
}

// I_ν(a) K_ν(b) / U_ν, U_ν = (a/b)^ν / (2ν), a ≤ b, by Debye's uniform
// expansions of both factors (DLMF 10.41.3–4):
//   I_ν(a) K_ν(b) ≈ U_ν e^{√(ν²+a²) − √(ν²+b²) − ν ln((ν + √(ν²+a²)) / (ν + √(ν²+b²)))}
//                   √(p_a p_b) Σ u_k(p_a)/ν^k Σ (−1)^k u_k(p_b)/ν^k,   p = ν / √(ν² + x²).
real debyeRatio(real nu, real a, real b) {
    const real sa = std::sqrt(nu * nu + a * a), sb = std::sqrt(nu * nu + b * b);
    const real difference = (a - b) * (a + b) / (sa + sb);  // sa − sb without cancellation
    const real exponent = difference - nu * std::log1p(difference / (nu + sb));
    const real pa = nu / sa, pb = nu / sb;
    return std::exp(exponent) * std::sqrt(pa * pb) * debyeSeries(pa, nu, 1.0L) * debyeSeries(pb, nu, -1.0L);
}

// The same at a = b = x, where the exponential is 1 and the odd powers of
// 1/ν cancel: p [1 + (2u₂ − u₁²)/ν² + (2u₄ − 2u₁u₃ + u₂²)/ν⁴].
real debyeRatioAtWell(real nu, real x) {
    const real p = nu / std::sqrt(nu * nu + x * x);
    const real u1 = debyeU(1, p), u2 = debyeU(2, p), u3 = debyeU(3, p), u4 = debyeU(4, p);
    const real inverse = 1.0L / (nu * nu);
    return p * (1.0L + inverse * ((2.0L * u2 - u1 * u1) + inverse * (2.0L * u4 - 2.0L * u1 * u3 + u2 * u2)));
}

real besselProduct(real nu, real a, real b) {
    return boost::math::cyl_bessel_i(nu, a) * boost::math::cyl_bessel_k(nu, b);
}

// Points of a closed wedge within this fraction of the arc's radius: the
// arc's series then falls at least like 0.64^ν, below rounding by ν = 100
// (the orders it takes are capped at kArcOrders, within long double's range).
constexpr real kArcReach = 0.8L;
constexpr real kArcOrders = 200.0L;

void checkWedge(const Wedge& w) {
    if (w.condition != WallCondition::noFlow)
        throw std::invalid_argument("the wedge of any angle is sealing; constant-pressure faults meet at π/n only");
    if (!(w.opening > 0.0 && w.opening <= 2.0 * std::numbers::pi + 1e-12))
        throw std::invalid_argument("the wedge's opening must be in (0, 2π]");
    if (!(w.apexDistance > 0.0) || !(w.angle > 0.0 && w.angle < w.opening))
        throw std::invalid_argument("the well must be inside the wedge (0 < angle < opening, apex distance > 0)");
    if (w.outerRadius > 0.0 && w.apexDistance > kArcReach * w.outerRadius)
        throw std::invalid_argument("the well of a closed wedge must be within 0.8 of the arc's radius from the apex");
}

// The closing arc's part at (r, φ): 4β Σ' c_ν I_ν(kr) I_ν(kρ) cos νφ cos νφ_w,
// c_ν = −K'_ν(kR) / I'_ν(kR) (c₀ = K1/I1), summed until its terms, past
// ν = kR, fall below rounding; nothing once every path by the arc, longer
// than 2R − r − ρ, is beyond e^{−50}.
real arcPart(const Wedge& w, real k, real r, real phi) {
    const real radius = w.outerRadius, rho = w.apexDistance, phiW = w.angle, beta = kPi / static_cast<real>(w.opening);
    if (radius <= 0.0L || k * (2.0L * radius - r - rho) >= kImagesFrom) return 0.0L;
    namespace bm = boost::math;
    const real big = k * radius, a = k * r, b = k * rho;
    real sum = 0.5L * bm::cyl_bessel_k(1, big) / bm::cyl_bessel_i(1, big) * bm::cyl_bessel_i(0, a) * bm::cyl_bessel_i(0, b);
    for (int n = 1; n * beta <= kArcOrders; ++n) {
        const real nu = n * beta;
        const real size = -bm::cyl_bessel_k_prime(nu, big) / bm::cyl_bessel_i_prime(nu, big) * bm::cyl_bessel_i(nu, a) *
                          bm::cyl_bessel_i(nu, b);
        sum += size * std::cos(nu * phi) * std::cos(nu * phiW);
        if (nu > big && size < 1e-20L * std::fabs(sum)) break;
    }
    return 4.0L * beta * sum;
}

// Σ_{m≥n} g_m z^m by Euler's transformation, z^n Σ_j (Δ^j g)_n z^j / (1 − z)^{j+1},
// from g_n … g_{n+6}: the g_m fall like m^{−3}, their j-th differences like
// (3 · 4 ⋯ (j + 2)) m^{−3−j}, so with n ≥ kEulerReach/|1 − z| the seventh
// term is 2e-9 of the first (with 30 and five terms, 2e-5: 1e-9 of R for
// a well near a fault).
constexpr real kEulerReach = 100.0L;
constexpr std::size_t kEulerTerms = 7;
constexpr real kSummedAtMost = 20000.0L;  // orders, for a well all but on a fault

std::complex<real> eulerTail(std::array<real, kEulerTerms> g, std::complex<real> z, int n) {
    const std::complex<real> ratio = z / (1.0L - z);
    std::complex<real> sum = 0.0L, factor = 1.0L / (1.0L - z);
    for (std::size_t j = 0; j < g.size(); ++j) {
        sum += g[0] * factor;
        factor *= ratio;
        for (std::size_t i = 0; i + 1 < g.size() - j; ++i) g[i] = g[i + 1] - g[i];
    }
    return sum * std::pow(z, n);
}

template <class Term>
std::array<real, kEulerTerms> following(const Term& term, int n) {
    std::array<real, kEulerTerms> g;
    for (std::size_t j = 0; j < kEulerTerms; ++j) g[j] = term(n + static_cast<int>(j));
    return g;
}

// The last order summed term by term: at least `from`, and far enough for
// Euler's transformation on z = e^{iψ} (the geometry's, never k's).
real summedTo(real from, real beta, real psi) {
    const real gap = 2.0L * std::fabs(std::sin(psi / 2.0L));
    return std::min(std::max(from, kEulerReach * beta / std::max(gap, 1e-9L)), kSummedAtMost);
}

// The images the point (r, φ) sees: ±φ_w + 2jθ with |φ − ψ| < π, the well's
// own one (ψ = φ_w) left out when `withSource` is false.
real visibleImages(const Wedge& w, real k, real r, real phi, bool withSource) {
    const real theta = w.opening, rho = w.apexDistance, phiW = w.angle;
    const int span = static_cast<int>(std::ceil(kPi / (2.0L * theta))) + 1;
    real sum = 0.0L;
    for (int j = -span; j <= span; ++j) {
        for (const real sign : {1.0L, -1.0L}) {
            const real psi = sign * phiW + 2.0L * j * theta;
            if (std::fabs(phi - psi) >= kPi) continue;
            if (!withSource && j == 0 && sign > 0.0L) continue;
            const real d = std::sqrt(std::max(r * r + rho * rho - 2.0L * r * rho * std::cos(phi - psi), 0.0L));
            sum += scaledK0(k * d) * std::exp(-k * d);
        }
    }
    return sum;
}

}  // namespace

real wedgeSeriesRegularPart(const Wedge& w, real k) {
    checkWedge(w);
    const real beta = kPi / static_cast<real>(w.opening), rho = w.apexDistance, phiW = w.angle;
    const real x = k * rho;
    const real arc = arcPart(w, k, rho, phiW);
    if (2.0L * x >= kImagesFrom) return visibleImages(w, k, rho, phiW, false) + arc;

    real sum = 0.5L * boost::math::cyl_bessel_i(0, x) * boost::math::cyl_bessel_k(0, x);
    const real psi = 2.0L * beta * phiW;
    auto term = [&](int n) {
        const real nu = n * beta;
        return nu < kDebyeFrom ? besselProduct(nu, x, x) - 0.5L / nu : (debyeRatioAtWell(nu, x) - 1.0L) / (2.0L * nu);
    };
    // cos²(νφ_w) = ½ (1 + cos nψ), cos nψ by its recurrence.
    const real cosPsi = std::cos(psi);
    real cosN = cosPsi, cosBefore = 1.0L;
    const real end = summedTo(kSummedToAtWell, beta, psi);
    int n = 1;
    for (; n * beta <= end; ++n) {
        sum += term(n) * 0.5L * (1.0L + cosN);
        const real cosNext = 2.0L * cosPsi * cosN - cosBefore;
        cosBefore = cosN;
        cosN = cosNext;
    }
    // The rest, m ≥ n. Its non-oscillating half ½ Σ g_m by the midpoint
    // rule's Euler–Maclaurin form, (1/β) ∫_L^∞ g dν + β g'(L)/24, L = (n − ½)β,
    // with g = (p − 1)/(2ν) + p (2u₂ − u₁²)/(2ν³), whose integral is, W = x/L,
    // u = 1 + W²:  −½ ln(½ (1 + √u)) − (W²/u)² / (16 x² √u).
    const real lower = (n - 0.5L) * beta;
    const real w2 = (x / lower) * (x / lower), u = 1.0L + w2;
    const real integral = -0.5L * std::log1p(0.5L * (std::sqrt(u) - 1.0L)) - (w2 / u) * (w2 / u) / (16.0L * x * x * std::sqrt(u));
    const real p = lower / std::sqrt(lower * lower + x * x);
    const real slope = p * p * p * x * x / (2.0L * lower * lower * lower * lower) - (p - 1.0L) / (2.0L * lower * lower);
    sum += 0.5L * (integral / beta + beta * slope / 24.0L);
    sum += 0.5L * eulerTail(following(term, n), std::polar(1.0L, psi), n).real();
    return 4.0L * beta * sum + std::log(x / (2.0L * beta)) + kGamma - std::log(2.0L * std::sin(beta * phiW)) + arc;
}

real wedgeSeriesSum(const Wedge& w, real k, double ex, double ey) {
    checkWedge(w);
    const real theta = w.opening, beta = kPi / theta, rho = w.apexDistance, phiW = w.angle;
    const real px = rho * std::cos(phiW) + ex, py = rho * std::sin(phiW) + ey;
    const real r = std::hypot(px, py);
    real phi = std::atan2(py, px);
    if (phi < 0.0L) phi += 2.0L * kPi;
    if (r == 0.0L || phi > theta + 1e-12L) throw std::invalid_argument("the point is outside the wedge");
    if (w.outerRadius > 0.0 && r > kArcReach * w.outerRadius)
        throw std::invalid_argument("a point of a closed wedge must be within 0.8 of the arc's radius from the apex");
    const real arc = arcPart(w, k, r, phi);
    if (k * (r + rho) >= kImagesFrom) return visibleImages(w, k, r, phi, true) + arc;

    const real a = k * std::min(r, rho), b = k * std::max(r, rho), q = std::min(r, rho) / std::max(r, rho);
    const real alpha1 = phi - phiW, alpha2 = phi + phiW;
    real sum = 0.5L * boost::math::cyl_bessel_i(0, a) * boost::math::cyl_bessel_k(0, b);
    auto term = [&](int n) {
        const real nu = n * beta;
        const real u = std::exp(nu * std::log(q)) / (2.0L * nu);
        return nu < kDebyeFrom ? besselProduct(nu, a, b) - u : u * (debyeRatio(nu, a, b) - 1.0L);
    };
    const real end = std::max(summedTo(kSummedToAtPoint, beta, beta * alpha1), summedTo(kSummedToAtPoint, beta, beta * alpha2));
    int n = 1;
    for (; n * beta <= end; ++n) sum += term(n) * 0.5L * (std::cos(n * beta * alpha1) + std::cos(n * beta * alpha2));
    // The rest by Euler's transformation, where it holds (a point on the
    // well's ray from the apex keeps the sum of its terms to kSummedAtMost).
    const std::array<real, kEulerTerms> rest = following(term, n);
    for (const real angle : {alpha1, alpha2})
        if (2.0L * std::fabs(std::sin(beta * angle / 2.0L)) * n >= kEulerReach)
            sum += 0.5L * eulerTail(rest, std::polar(1.0L, beta * angle), n).real();
    // The subtracted sum in closed form: −ln|1 − z₁| − ln|1 − z₂|.
    const real qb = std::pow(q, beta);
    const real log1 = std::log(std::abs(1.0L - std::polar(qb, beta * alpha1)));
    const real log2 = std::log(std::abs(1.0L - std::polar(qb, beta * alpha2)));
    return 4.0L * beta * sum - log1 - log2 + arc;
}

complex wedgeSeriesRegularPart(const Wedge&, complex) {
    throw std::logic_error("the wedge of any angle has no complex transform (Bessel functions of real order)");
}

complex wedgeSeriesSum(const Wedge&, complex, double, double) {
    throw std::logic_error("the wedge of any angle has no complex transform (Bessel functions of real order)");
}

}  // namespace welltest::analytic
