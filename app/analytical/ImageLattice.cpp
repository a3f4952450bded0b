#include "analytical/ImageLattice.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <numbers>

namespace welltest::analytic {

namespace {

constexpr real kPi = std::numbers::pi_v<real>;

struct Image {
    real offset;
    real sign;
};

struct AxisImages {
    std::vector<Image> images;
    real period = 0.0L;  // 0: not periodic
};

real conditionSign(WallCondition c) { return c == WallCondition::noFlow ? 1.0L : -1.0L; }

// Reflections R_b(x) = −2b − x (wall at −b) and R_a(x) = 2a − x (wall at
// +a); R_a ∘ R_b is the translation by 2W, W = a + b, of sign σ_a σ_b.
AxisImages axisImages(const AxisWalls& w) {
    AxisImages out;
    out.images.push_back({0.0L, 1.0L});
    const bool below = w.below > 0.0, above = w.above > 0.0;
    if (below && !above) out.images.push_back({-2.0L * w.below, conditionSign(w.belowCondition)});
    if (above && !below) out.images.push_back({2.0L * w.above, conditionSign(w.aboveCondition)});
    if (below && above) {
        const real width = static_cast<real>(w.below) + w.above;
        const real sb = conditionSign(w.belowCondition), sa = conditionSign(w.aboveCondition);
        out.images.push_back({-2.0L * w.below, sb});
        if (sa * sb > 0.0L) {
            out.period = 2.0L * width;
        } else {
            out.images.push_back({2.0L * width, -1.0L});
            out.images.push_back({-2.0L * w.below - 2.0L * width, -sb});
            out.period = 4.0L * width;
        }
    }
    return out;
}

template <class T>
T besselK0(T z) {
    return scaledK0(z) * std::exp(-z);
}

real realPart(real x) { return x; }
real realPart(complex z) { return z.real(); }

// 1 − e^{−x}, accurate for small |x|.
template <class T>
T oneMinusExp(T x) {
    if (std::abs(x) < 1e-3L) return x * (1.0L - x * (0.5L - x / 6.0L));
    return 1.0L - std::exp(-x);
}

// Reduced into [−P/2, P/2).
real reduce(real u, real period) { return u - period * std::floor(u / period + 0.5L); }

// Σ_n K0(k √((u − nP)² + v²)). The number of Poisson terms depends on the
// geometry only, never on k: a truncation error that is smooth in s
// inverts to nothing (a constant error in p̄ is a delta at t = 0), while one
// that jumps with s would be amplified by Stehfest's weights.
constexpr real kDirectFrom = 0.1L;   // Re(k) P from which the row is summed directly
constexpr int kPoissonTerms = 2000;  // at most; k²P²/(16π²J²) < 2e-11 below kDirectFrom

//
// `ownOut`: the row through the well's centre (u = v = 0) less the well's
// own K0, the regular part there: directly without the n = 0 term, or by
// Poisson at u = 10⁻⁵ P less K0(k u) (off by (u/P)² of the regular part;
// Re(k) P < kDirectFrom there, so no e^{2k} amplifies the cancellation).
template <class T>
T rowSum(T k, real u, real v, real period, bool ownOut = false) {
    u = reduce(u, period);
    v = std::fabs(v);
    const real reKP = realPart(k) * period;
    if (reKP >= kDirectFrom) {
        T sum = ownOut ? T(0.0L) : besselK0(static_cast<T>(k * std::hypot(u, v)));
        for (int n = 1; reKP * (n - 0.5L) < 50.0L; ++n) {
            sum += besselK0(static_cast<T>(k * std::hypot(u - n * period, v))) +
                   besselK0(static_cast<T>(k * std::hypot(u + n * period, v)));
        }
        return sum;
    }
    if (ownOut) {
        const real off = 1e-5L * period;
        return rowSum(k, off, 0.0L, period) - besselK0(static_cast<T>(k * off));
    }
    // Poisson summation, the k = 0 part of j ≥ 1 in closed form; cos(κ_j u)
    // and e^{−vκ_j} by their recurrences.
    const real kappa1 = 2.0L * kPi / period;
    const real q = std::exp(-kappa1 * v);
    const real c1 = std::cos(kappa1 * u);
    T sum = kPi / period * std::exp(-v * k) / k;
    sum += -0.5L * std::log(1.0L - 2.0L * q * c1 + q * q);
    const int terms = v > 0.0L ? static_cast<int>(std::min<real>(kPoissonTerms, 60.0L / (kappa1 * v) + 10.0L))
                               : kPoissonTerms;
    const T k2 = k * k;
    real cosPrevious = 1.0L, cosJ = c1, qj = q;
    T series = 0.0L;
    for (int j = 1; j <= terms; ++j) {
        const real kappa = kappa1 * j;
        const T eps = std::sqrt(k2 + kappa * kappa);
        series += (std::exp(-v * eps) / eps - qj / kappa) * cosJ;
        const real cosNext = 2.0L * c1 * cosJ - cosPrevious;
        cosPrevious = cosJ;
        cosJ = cosNext;
        qj *= q;
    }
    return sum + 2.0L * kPi / period * series;
}

// Σ_m Σ_n K0(k √((u − mP_u)² + (v − nP_v)²)), P_u ≤ P_v.
template <class T>
T latticeSum(T k, real u, real v, real pu, real pv, bool ownOut = false) {
    u = reduce(u, pu);
    v = reduce(v, pv);  // the nearest row is n = 0
    T sum = rowSum(k, u, v, pu, ownOut);
    // The other rows: Σ_{n≠0} e^{−ε|v − nP_v|} for v ∈ [−P_v/2, P_v/2).
    const real av = std::fabs(v);
    auto otherRows = [&](T eps) {
        return (std::exp(-eps * (pv - av)) + std::exp(-eps * (pv + av))) / oneMinusExp(eps * pv);
    };
    sum += kPi / pu * otherRows(k) / k;
    const real kappa1 = 2.0L * kPi / pu;
    for (int j = 1; j < 100000; ++j) {
        const real kappa = kappa1 * j;
        const T eps = std::sqrt(k * k + kappa * kappa);
        sum += 2.0L * kPi / pu * otherRows(eps) / eps * std::cos(kappa * u);
        if (kappa * (pv - av) > 50.0L) break;
    }
    return sum;
}

}  // namespace

double nearestWall(const ImageWalls& w) {
    double d = 0.0;
    for (double x : {w.x.below, w.x.above, w.y.below, w.y.above})
        if (x > 0.0 && (d == 0.0 || x < d)) d = x;
    return d;
}

namespace {

// The image sum at (ex, ey); `ownOut` (at the well's centre only): less
// the well's own source, whose images are those of the first image of
// each axis (offset 0).
template <class T>
T sumOfImages(const ImageWalls& walls, T k, double ex, double ey, bool ownOut) {
    const AxisImages xs = axisImages(walls.x), ys = axisImages(walls.y);
    T sum = 0.0L;
    for (std::size_t i = 0; i < xs.images.size(); ++i) {
        for (std::size_t j = 0; j < ys.images.size(); ++j) {
            const Image& a = xs.images[i];
            const Image& b = ys.images[j];
            const bool own = ownOut && i == 0 && j == 0;
            const real sign = a.sign * b.sign;
            const real u = ex - a.offset, v = ey - b.offset;
            T term;
            if (xs.period == 0.0L && ys.period == 0.0L) term = own ? T(0.0L) : besselK0(k * std::hypot(u, v));
            else if (ys.period == 0.0L) term = rowSum(k, u, v, xs.period, own);
            else if (xs.period == 0.0L) term = rowSum(k, v, u, ys.period, own);
            else if (xs.period <= ys.period) term = latticeSum(k, u, v, xs.period, ys.period, own);
            else term = latticeSum(k, v, u, ys.period, xs.period, own);
            sum += sign * term;
        }
    }
    return sum;
}

}  // namespace

template <class T>
T imageSum(const ImageWalls& walls, T k, double ex, double ey) {
    return sumOfImages(walls, k, ex, ey, false);
}

template <class T>
T imagesAtTheWell(const ImageWalls& walls, T k) {
    return sumOfImages(walls, k, 0.0, 0.0, true);
}

template <class T>
T wedgeImagesAtTheWell(const Wedge& w, T k) {
    // The wedge's images less the well itself (j = 0, +φ), at its centre.
    const real rho = w.apexDistance, phi = w.angle;
    const real mirrorSign = conditionSign(w.condition);
    T sum = 0.0L;
    for (int j = 0; j < w.order; ++j) {
        const real turn = 2.0L * kPi * j / w.order;
        if (j > 0) sum += besselK0(static_cast<T>(k * (2.0L * rho * std::sin(turn / 2.0L))));
        sum += mirrorSign * besselK0(static_cast<T>(k * (2.0L * rho * std::fabs(std::sin(phi - turn / 2.0L)))));
    }
    return sum;
}

template <class T>
T wedgeImageSum(const Wedge& w, T k, double ex, double ey) {
    // Apex at the origin, first fault along +x; the well at (ρ cos φ, ρ sin φ),
    // the point (ex, ey) relative to the well.
    const real rho = w.apexDistance, phi = w.angle;
    const real px = rho * std::cos(phi) + ex, py = rho * std::sin(phi) + ey;
    const real mirrorSign = conditionSign(w.condition);
    T sum = 0.0L;
    for (int j = 0; j < w.order; ++j) {
        const real turn = 2.0L * kPi * j / w.order;
        for (const real a : {phi + turn, -phi + turn}) {
            const real sign = a == phi + turn ? 1.0L : mirrorSign;
            const real d = std::hypot(px - rho * std::cos(a), py - rho * std::sin(a));
            sum += sign * besselK0(static_cast<T>(k * d));
        }
    }
    return sum;
}

template real wedgeImageSum<real>(const Wedge&, real, double, double);
template complex wedgeImageSum<complex>(const Wedge&, complex, double, double);

template real wedgeImagesAtTheWell<real>(const Wedge&, real);
template complex wedgeImagesAtTheWell<complex>(const Wedge&, complex);
template real imagesAtTheWell<real>(const ImageWalls&, real);
template complex imagesAtTheWell<complex>(const ImageWalls&, complex);

template real imageSum<real>(const ImageWalls&, real, double, double);
template complex imageSum<complex>(const ImageWalls&, complex, double, double);

}  // namespace welltest::analytic
