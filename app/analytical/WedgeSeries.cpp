#include "analytical/WedgeSeries.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include <boost/math/special_functions/bessel.hpp>
#include <boost/math/special_functions/bessel_prime.hpp>

namespace welltest::analytic {

namespace {

constexpr real kPi = std::numbers::pi_v<real>;
constexpr real kGamma = std::numbers::egamma_v<real>;

// Orders below this take Boost.Math's Bessel functions; from it Debye's
// expansion to ν^{-8}, within 2e-15 of each term (to ν^{-4} it left 2e-11 at ν = 40,
// 2e-12 of R at x = 25, and a step where the images take over).
constexpr real kDebyeFrom = 30.0L;
// The orders summed term by term at least, at the well and at a point.
// (At 400 the tail's omitted ν^{-7} terms left 2e-12 of R at x = 25, which
// Stehfest's weights made 1 % of the derivative where the images take over.)
constexpr real kSummedToAtWell = 1000.0L;
constexpr real kSummedToAtPoint = 1000.0L;
// Re(k)(r + ρ) from which the diffracted part (below e^{−50}) is left out:
// over the next kBlend the answer passes from the series to the images by
// a quintic smoothstep, so that what is left of the series' error (smooth
// in k) is not a step in s for Stehfest's weights to amplify.
constexpr real kImagesFrom = 50.0L;
constexpr real kBlend = 10.0L;

real imagesWeight(real reach) {
    const real t = std::clamp((reach - kImagesFrom) / kBlend, 0.0L, 1.0L);
    return t * t * t * (10.0L - t * (15.0L - 6.0L * t));
}

// The polynomials u_k(p) of Debye's expansions, k = 0 … kDebyeTerms, by
// their recurrence (DLMF 10.41.9),
//   u_{k+1}(p) = ½ p² (1 − p²) u_k'(p) + ⅛ ∫₀^p (1 − 5t²) u_k(t) dt,
// as coefficients of powers of p (u₁ = (3p − 5p³)/24, …: DLMF 10.41.10).
constexpr int kDebyeTerms = 8;

const std::vector<std::vector<real>>& debyePolynomials() {
    static const std::vector<std::vector<real>> u = [] {
        std::vector<std::vector<real>> out{{1.0L}};
        for (int k = 0; k < kDebyeTerms; ++k) {
            const std::vector<real>& a = out.back();
            std::vector<real> next(a.size() + 3, 0.0L);
            for (std::size_t i = 1; i < a.size(); ++i) {  // ½ p² (1 − p²) i a_i p^{i−1}
                next[i + 1] += 0.5L * i * a[i];
                next[i + 3] -= 0.5L * i * a[i];
            }
            for (std::size_t i = 0; i < a.size(); ++i) {  // ⅛ ∫ (1 − 5t²) a_i t^i
                next[i + 1] += a[i] / (8.0L * (i + 1));
                next[i + 3] -= 5.0L * a[i] / (8.0L * (i + 3));
            }
            out.push_back(next);
        }
        return out;
    }();
    return u;
}

real polynomial(const std::vector<real>& c, real p) {
    real sum = 0.0L;
    for (std::size_t i = c.size(); i-- > 0;) sum = sum * p + c[i];
    return sum;
}

// Σ u_k(p) / ν^k and Σ (−1)^k u_k(p) / ν^k: to ν^{-8} below ν = 100, to
// ν^{-4} from it (the first term left out, ν^{-5}, below 1e-11 there and
// smooth in x: no step in s).
void debyeSeries(real p, real nu, real& plus, real& minus) {
    const auto& u = debyePolynomials();
    const int terms = nu < 100.0L ? kDebyeTerms : 4;
    plus = 0.0L, minus = 0.0L;
    for (int k = terms; k >= 0; --k) {
        const real value = polynomial(u[k], p);
        plus = plus / nu + value;
        minus = -minus / nu + value;
    }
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
    real plusA, minusA, plusB, minusB;
    debyeSeries(pa, nu, plusA, minusA);
    debyeSeries(pb, nu, plusB, minusB);
    return std::exp(exponent) * std::sqrt(pa * pb) * plusA * minusB;
}

// The same at a = b = x, where the exponential is 1.
real debyeRatioAtWell(real nu, real x) {
    const real p = nu / std::sqrt(nu * nu + x * x);
    real plus, minus;
    debyeSeries(p, nu, plus, minus);
    return p * plus * minus;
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

// R of the open wedge by the accelerated series.
real seriesAtWell(const Wedge& w, real k) {
    const real beta = kPi / static_cast<real>(w.opening), rho = w.apexDistance, phiW = w.angle;
    const real x = k * rho;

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
    return 4.0L * beta * sum + std::log(x / (2.0L * beta)) + kGamma - std::log(2.0L * std::sin(beta * phiW));
}

// G of the open wedge at (r, φ) by the accelerated series.
real seriesAtPoint(const Wedge& w, real k, real r, real phi) {
    const real beta = kPi / static_cast<real>(w.opening), rho = w.apexDistance, phiW = w.angle;

    const real a = k * std::min(r, rho), b = k * std::max(r, rho), q = std::min(r, rho) / std::max(r, rho);
    const real alpha1 = phi - phiW, alpha2 = phi + phiW;
    real sum = 0.5L * boost::math::cyl_bessel_i(0, a) * boost::math::cyl_bessel_k(0, b);
    auto term = [&](int n) {
        const real nu = n * beta;
        const real u = std::exp(nu * std::log(q)) / (2.0L * nu);
        return nu < kDebyeFrom ? besselProduct(nu, a, b) - u : u * (debyeRatio(nu, a, b) - 1.0L);
    };
    // Far enough for Euler's transformation on both angles, or for the
    // terms, below (r</r>)^ν/(2ν), to fall under e^{−51}.
    real end = std::max(summedTo(kSummedToAtPoint, beta, beta * alpha1), summedTo(kSummedToAtPoint, beta, beta * alpha2));
    if (q < 1.0L) end = std::min(end, std::max(51.0L / -std::log(q), kDebyeFrom));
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
    return 4.0L * beta * sum - log1 - log2;
}

}  // namespace

real wedgeSeriesRegularPart(const Wedge& w, real k) {
    checkWedge(w);
    const real reach = 2.0L * k * w.apexDistance;
    const real weight = imagesWeight(reach);
    real open = 0.0L;
    if (weight < 1.0L) open += (1.0L - weight) * seriesAtWell(w, k);
    if (weight > 0.0L) open += weight * visibleImages(w, k, w.apexDistance, w.angle, false);
    return open + arcPart(w, k, w.apexDistance, w.angle);
}

real wedgeSeriesSum(const Wedge& w, real k, double ex, double ey) {
    checkWedge(w);
    const real rho = w.apexDistance, phiW = w.angle;
    const real px = rho * std::cos(phiW) + ex, py = rho * std::sin(phiW) + ey;
    const real r = std::hypot(px, py);
    real phi = std::atan2(py, px);
    if (phi < 0.0L) phi += 2.0L * kPi;
    if (r == 0.0L || phi > w.opening + 1e-12L) throw std::invalid_argument("the point is outside the wedge");
    if (w.outerRadius > 0.0 && r > kArcReach * w.outerRadius)
        throw std::invalid_argument("a point of a closed wedge must be within 0.8 of the arc's radius from the apex");
    const real weight = imagesWeight(k * (r + rho));
    real open = 0.0L;
    if (weight < 1.0L) open += (1.0L - weight) * seriesAtPoint(w, k, r, phi);
    if (weight > 0.0L) open += weight * visibleImages(w, k, r, phi, true);
    return open + arcPart(w, k, r, phi);
}

complex wedgeSeriesRegularPart(const Wedge&, complex) {
    throw std::logic_error("the wedge of any angle has no complex transform (Bessel functions of real order)");
}

complex wedgeSeriesSum(const Wedge&, complex, double, double) {
    throw std::logic_error("the wedge of any angle has no complex transform (Bessel functions of real order)");
}

}  // namespace welltest::analytic
