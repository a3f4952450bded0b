/*
 * Recovers f(t) from samples of its Laplace transform, at real points with Stehfest's weights or
 * along Talbot's contour. Both need t > 0, since their nodes scale with 1/t, and both sum in long
 * double, rounding to double on return.
 */
#include "analytical/LaplaceInversion.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace welltest::analytic {

const char* inversionName(Inversion method) { return method == Inversion::stehfest ? "Stehfest" : "Talbot"; }

// For n = 2 the weights are 2 and −2, which turn F = 1/s into exactly 1.
std::vector<real> stehfestWeights(int n) {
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
        // These bounds keep every factorial's argument at zero or above.
        for (int k = (i + 1) / 2; k <= std::min(i, half); ++k) {
            sum += std::pow(static_cast<real>(k), half) * factorial(2 * k) /
                   (factorial(half - k) * factorial(k) * factorial(k - 1) * factorial(i - k) *
                    factorial(2 * k - i));
        }
        weights[i - 1] = ((i + half) % 2 == 0) ? sum : -sum;
    }
    return weights;
}

double invertStehfest(const RealTransform& transform, double t, int n) {
    // The weights depend only on n; keep the last set.
    thread_local int cachedN = 0;
    // Kept per thread, so concurrent calls share nothing; cachedN changes only after the weights
    // are built, so a throw leaves the old pair matched.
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

double invertTalbot(const ComplexTransform& transform, double t, int m) {
    if (m < 4) throw std::invalid_argument("the Talbot term count must be at least 4");
    const real tt = t;
    const real r = 2.0L * m / (5.0L * tt);
    // The contour's real point θ = 0, at half weight.
    real sum = 0.5L * std::exp(r * tt) * transform(complex(r, 0.0L)).real();
    for (int k = 1; k < m; ++k) {
        const real theta = std::numbers::pi_v<real> * k / m;
        // With m = 16 the last node used is k = 12.
        if (theta > 0.8L * std::numbers::pi_v<real>) break;
        const real cot = std::cos(theta) / std::sin(theta);
        const complex s(r * theta * cot, r * theta);
        // 1 + iσ is ds/dθ divided by ir.
        const real sigma = theta + (theta * cot - 1.0L) * cot;
        sum += (std::exp(tt * s) * transform(s) * complex(1.0L, sigma)).real();
    }
    return static_cast<double>(r / m * sum);
}

}  // namespace welltest::analytic
