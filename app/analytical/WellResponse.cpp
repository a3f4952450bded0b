#include "analytical/WellResponse.h"

#include <cmath>
#include <numbers>
#include <type_traits>
#include <stdexcept>

#include "analytical/FractureResponse.h"
#include "analytical/WedgeSeries.h"

namespace welltest::analytic {

namespace {

template <class T>
T coth(T x) {
    // coth x = (1 + e^{−2x}) / (1 − e^{−2x}), safe for large Re x.
    const T e = std::exp(-2.0L * x);
    return (1.0L + e) / (1.0L - e);
}

template <class T>
T tanhOf(T x) {
    const T e = std::exp(-2.0L * x);
    return (1.0L - e) / (1.0L + e);
}

// The segment-solved fracture's transform is real only.
real solvedFracture(const WellCase& c, real k) {
    return solvedFractureResponse(k, c.well == WellType::finiteConductivityFracture ? c.fractureConductivity : 0.0,
                                  c.fractureSegments);
}
complex solvedFracture(const WellCase&, complex) {
    throw std::logic_error("the segment-solved fracture has no complex transform");
}

template <class T>
T besselK0(T z) {
    return scaledK0(z) * std::exp(-z);
}

// A_r of the two-zone composite (WellResponse.h), scaled forms: with
// i_ν = I_ν e^{−z} and k_ν = K_ν e^{z}, γ I_ν(k₂r) / K_ν(k₂r) carries
// g e^{2k₂r − 2k₂r_e} (g the scaled γ) and β I_ν(kr) / K_ν(kr) carries
// β̃ e^{2kr − 2kR} (β̃ the scaled β), so no exponential grows.
template <class T>
T compositeResponse(const WellCase& c, T k, T k2, real r) {
    const real radius = c.composite.radius, ratio = c.composite.mobilityRatio;
    const real re = c.outerRadius;
    T g = 0.0L;
    if (c.boundary == OuterBoundary::closedCircle) g = scaledK1(static_cast<T>(k2 * re)) / scaledI1(static_cast<T>(k2 * re));
    else if (c.boundary == OuterBoundary::constantPressureCircle)
        g = -scaledK0(static_cast<T>(k2 * re)) / scaledI0(static_cast<T>(k2 * re));
    else if (c.boundary != OuterBoundary::infinite)
        throw std::invalid_argument("a radial composite reservoir is bounded by nothing or by a circle");
    // p̄₂ at r (times e^{k₂r}) and −p̄₂'/k₂ at R, scaled.
    const bool bounded = c.boundary != OuterBoundary::infinite;
    auto outerValue = [&](real at) {
        const T z = k2 * at;
        return bounded ? scaledK0(z) + g * scaledI0(z) * std::exp(2.0L * z - 2.0L * k2 * re) : scaledK0(z);
    };
    const T kR = k * radius, k2R = k2 * radius;
    const T pOuterR = outerValue(radius);
    const T rho =
        (bounded ? scaledK1(k2R) - g * scaledI1(k2R) * std::exp(2.0L * k2R - 2.0L * k2 * re) : scaledK1(k2R)) / pOuterR;
    const T flux = k2 / ratio * rho;
    const T beta = (k * scaledK1(kR) - flux * scaledK0(kR)) / (k * scaledI1(kR) + flux * scaledI0(kR));
    const T denominator = k * (scaledK1(k) - beta * scaledI1(k) * std::exp(2.0L * k - 2.0L * kR));
    auto inner = [&](real at) {
        const T z = k * at;
        return scaledK0(z) * std::exp(k - z) + beta * scaledI0(z) * std::exp(z + k - 2.0L * kR);
    };
    if (r <= radius) return inner(r) / denominator;
    return inner(radius) * outerValue(r) / pOuterR * std::exp(-k2 * (r - radius)) / denominator;
}

// The sand face's mean of the images: each image at distance d from the
// well's centre has the mean K0(kd) I0(k) over the sand face (Graf's
// addition theorem), its value at one point of it, K0(k|d − e|), is off by
// about 1/d of itself and turns with the frame (2.5e-4 of Δp at d = 200).
// So A = [K0(k) + I0(k) R(k)] / (k K1(k)), R the images at the centre less
// the well's own source (imagesAtTheWell, no cancellation of the own K0),
// scaled: [k0(k) + i0(k) e^{2k} R] / (k k1(k)). From Re k = 2000 on R is
// left out, before e^{2k} overflows: an image nearer than 2.05 (a wall
// 1.025 r_w away) would be needed for it to reach e^{−100} of the well's term.
template <class T>
T withImagesAtTheWell(T k, T k0, T k1, T images) {
    if (std::real(k) > 2000.0L) return k0 / (k * k1);
    return (k0 + scaledI0(k) * std::exp(2.0L * k) * images) / (k * k1);
}

// A_r of a vertical well of radius 1 at distance r from its centre (r = 1:
// the sand face; the image sums take the point itself, (pointX, pointY),
// unless `sandFace`, the sand face's mean (withImagesAtTheWell): the well's own
// answer, and the storage's denominator of a case whose point is elsewhere), scaled forms throughout: with i_ν(z) = I_ν e^{−z} and
// k_ν(z) = K_ν e^{z}, numerator and denominator are divided by
// I(k r_e) e^{−k}, leaving e^{2k − 2kr_e} on the terms with K(k r_e).
template <class T>
T verticalResponse(const WellCase& c, T k, T k2, real r, bool sandFace) {
    if (c.composite.any()) return compositeResponse(c, k, k2, r);
    const T k0 = scaledK0(static_cast<T>(k * r)), k1 = scaledK1(k);
    switch (c.boundary) {
    case OuterBoundary::infinite:
        if (c.leakyFault.any()) {
            if constexpr (std::is_same_v<T, real>) {
                // The sand face's mean of the reflected part: R(k) I0(k).
                return (k0 + scaledLeakyFaultReflection(c.leakyFault, k) * scaledI0(k)) / (k * k1);
            } else {
                throw std::logic_error("the leaky fault has no complex transform");
            }
        }
        return k0 * std::exp(k - k * r) / (k * k1);
    case OuterBoundary::walls: {
        if (sandFace) return withImagesAtTheWell(k, k0, k1, imagesAtTheWell(c.walls, k));
        return imageSum(c.walls, k, c.pointX, c.pointY) * std::exp(k) / (k * k1);
    }
    case OuterBoundary::wedge: {
        if (c.wedge.general()) {
            // The regular part at the well's centre (its mean over the sand
            // face to (1/ρ)²), the line source's own K0(k) at the sand face.
            if (sandFace) return (besselK0(k) + wedgeSeriesRegularPart(c.wedge, k)) * std::exp(k) / (k * k1);
            return wedgeSeriesSum(c.wedge, k, c.pointX, c.pointY) * std::exp(k) / (k * k1);
        }
        if (sandFace) return withImagesAtTheWell(k, k0, k1, wedgeImagesAtTheWell(c.wedge, k));
        return wedgeImageSum(c.wedge, k, c.pointX, c.pointY) * std::exp(k) / (k * k1);
    }
    case OuterBoundary::closedCircle:
    case OuterBoundary::constantPressureCircle: {
        const real re = c.outerRadius;
        const T i0 = scaledI0(static_cast<T>(k * r)), i1 = scaledI1(k);
        const T ke = k * re;
        const T far = std::exp(2.0L * k - 2.0L * ke);
        // Beyond the boundary's reach the I(k r_e) terms cancel (e^{−2k(r_e − 1)} ≈ 0).
        if (std::abs(far) < 1e-40L && r == 1.0L) return k0 / (k * k1);
        const T atR = std::exp(k - k * r), backR = std::exp(k * r + k - 2.0L * ke);
        if (c.boundary == OuterBoundary::closedCircle) {
            const T i1e = scaledI1(ke), k1e = scaledK1(ke);
            return (k0 * i1e * atR + i0 * k1e * backR) / (k * (k1 * i1e - i1 * k1e * far));
        }
        const T i0e = scaledI0(ke), k0e = scaledK0(ke);
        return (k0 * i0e * atR - i0 * k0e * backR) / (k * (k1 * i0e + i1 * k0e * far));
    }
    }
    return k0 / (k * k1);
}

// A of the fracture at the well; walls as line-source images at the well
// (its own source taken out at a point 1e-4 x_f from it).
template <class T>
T fractureResponse(const WellCase& c, T k) {
    T a = c.well == WellType::uniformFluxFracture ? uniformFluxFractureResponse(k, 0.0)
          : (c.well == WellType::infiniteConductivityFracture && c.fractureSegments <= 0)
              ? uniformFluxFractureResponse(k, kInfiniteConductivityPoint)
              : solvedFracture(c, k);
    constexpr double offset = 1e-4;
    const T own = besselK0(static_cast<T>(k * static_cast<real>(offset)));
    if (c.boundary == OuterBoundary::walls) a += imageSum(c.walls, k, offset, 0.0) - own;
    if (c.boundary == OuterBoundary::wedge)
        a += c.wedge.general() ? wedgeSeriesRegularPart(c.wedge, k) : wedgeImageSum(c.wedge, k, offset, 0.0) - own;
    if (c.boundary == OuterBoundary::closedCircle || c.boundary == OuterBoundary::constantPressureCircle)
        throw std::invalid_argument("a fracture in a circle is not in the catalogue");
    if (c.composite.any()) throw std::invalid_argument("a fracture in a radial composite is not in the catalogue");
    return a;
}

}  // namespace

template <class T>
T interporosityFunction(const DoublePorosity& p, T s) {
    const real w = p.omega, l = p.lambda;
    switch (p.flow) {
    case MatrixFlow::none: return T(1.0L);
    case MatrixFlow::pseudoSteady: return (w * (1.0L - w) * s + l) / ((1.0L - w) * s + l);
    case MatrixFlow::slabs: {
        const T x = std::sqrt(3.0L * (1.0L - w) * s / l);
        return w + std::sqrt(l * (1.0L - w) / (3.0L * s)) * tanhOf(x);
    }
    case MatrixFlow::spheres: {
        const T x = std::sqrt(15.0L * (1.0L - w) * s / l);
        return w + l / (5.0L * s) * (x * coth(x) - 1.0L);
    }
    }
    return T(1.0L);
}

template real interporosityFunction<real>(const DoublePorosity&, real);
template complex interporosityFunction<complex>(const DoublePorosity&, complex);

// p̄_φD(s). The error function's transform has no complex form here (the
// standard library's erfc is real only): such a case is inverted by
// Stehfest (talbotAvailable).
template <class T>
T redistributionLaplace(const ChangingStorage& change, T s) {
    const real c = change.pressure, alpha = change.time;
    switch (change.form) {
        case StorageChange::none:
            return T(0.0L);
        case StorageChange::exponential:
            return c / (s * (1.0L + alpha * s));
        case StorageChange::errorFunction:
            if constexpr (std::is_same_v<T, real>) {
                // e^(x²) erfc(x), by its asymptotic series Σ (−1)^k (2k−1)!! / (2x²)^k / (x√π)
                // from x = 20, where e^(x²) would lose erfc's digits: summed to 1e-20,
                // since a step between the two forms in s is multiplied by Stehfest's
                // weights (three terms left 3e-8 there, and a drawdown 1.9 times too deep).
                const real x = alpha * s / 2.0L;
                real scaled;
                if (x < 20.0L) {
                    scaled = std::exp(x * x) * std::erfc(x);
                } else {
                    real term = 1.0L, sum = 1.0L;
                    for (int k = 1; k <= 30 && std::fabs(term) > 1e-21L; ++k) {
                        term *= -(2.0L * k - 1.0L) / (2.0L * x * x);
                        sum += term;
                    }
                    scaled = sum / (x * std::sqrt(std::numbers::pi_v<real>));
                }
                return c * scaled / s;
            } else {
                throw std::logic_error("the error-function storage change has no complex transform");
            }
    }
    return T(0.0L);
}

template <class T>
T wellPressureLaplace(const WellCase& c, T s) {
    const T u = s * interporosityFunction(c.porosity, s);
    const T k = std::sqrt(u);
    // The outer zone's k₂ (WellResponse.h).
    const real f = c.composite.diffusivityRatio;
    T k2 = k * std::sqrt(f);
    if (c.composite.any() && c.composite.outerPorosity) {
        const T s2 = f * s;
        k2 = std::sqrt(s2 * interporosityFunction(*c.composite.outerPorosity, s2));
    }
    const bool fracture = c.well != WellType::vertical;
    const T a = fracture ? fractureResponse(c, k) : verticalResponse(c, k, k2, 1.0L, true);
    const T sandFace = a + static_cast<real>(fracture ? 0.0 : c.skin);
    const real cd = c.storage;
    const T denominator = s * (1.0L + cd * s * sandFace) / (1.0L + cd * s * s * redistributionLaplace(c.changingStorage, s));
    if (c.atWell()) return sandFace / denominator;
    const real r = std::hypot(static_cast<real>(c.pointX), static_cast<real>(c.pointY));
    return verticalResponse(c, k, k2, r, false) / denominator;
}

template real wellPressureLaplace<real>(const WellCase&, real);
template complex wellPressureLaplace<complex>(const WellCase&, complex);

bool talbotAvailable(const WellCase& c) {
    if (c.leakyFault.any()) return false;
    if (c.changingStorage.form == StorageChange::errorFunction) return false;
    if (c.boundary == OuterBoundary::wedge && c.wedge.general()) return false;
    return c.well == WellType::vertical || c.well == WellType::uniformFluxFracture ||
           (c.well == WellType::infiniteConductivityFracture && c.fractureSegments <= 0);
}

Inversion preferredInversion(const WellCase& c) {
    bool constantPressure = c.boundary == OuterBoundary::constantPressureCircle ||
                            (c.boundary == OuterBoundary::wedge && c.wedge.condition == WallCondition::constantPressure);
    if (c.boundary == OuterBoundary::walls)
        for (const AxisWalls* w : {&c.walls.x, &c.walls.y})
            constantPressure = constantPressure || (w->below > 0 && w->belowCondition == WallCondition::constantPressure) ||
                               (w->above > 0 && w->aboveCondition == WallCondition::constantPressure);
    return constantPressure && talbotAvailable(c) ? Inversion::talbot : Inversion::stehfest;
}

double wellPressure(const WellCase& c, double tD, Inversion method) {
    if (method == Inversion::talbot)
        return invertTalbot([&c](complex s) { return wellPressureLaplace(c, s); }, tD);
    return invertStehfest([&c](real s) { return wellPressureLaplace(c, s); }, tD,
                          c.well == WellType::vertical ? kDefaultStehfestTerms : kFractureStehfestTerms);
}

double wellPressureDerivative(const WellCase& c, double tD, Inversion method) {
    if (method == Inversion::talbot)
        return tD * invertTalbot([&c](complex s) { return s * wellPressureLaplace(c, s); }, tD);
    return tD * invertStehfest([&c](real s) { return s * wellPressureLaplace(c, s); }, tD,
                               c.well == WellType::vertical ? kDefaultStehfestTerms : kFractureStehfestTerms);
}

double wellPressureIntegral(const WellCase& c, double tD, Inversion method) {
    if (method == Inversion::talbot)
        return invertTalbot([&c](complex s) { return wellPressureLaplace(c, s) / s; }, tD);
    return invertStehfest([&c](real s) { return wellPressureLaplace(c, s) / s; }, tD,
                          c.well == WellType::vertical ? kDefaultStehfestTerms : kFractureStehfestTerms);
}

}  // namespace welltest::analytic
