/*
 * Gives the sand-face response of a vertical fracture at one Laplace-space k, either in closed
 * form for uniform flux or from a dense linear system for the segment fluxes and the well
 * pressure. Both rest on integralOfK0, and only the closed form takes complex k.
 */
#include "analytical/FractureResponse.h"

#include <cmath>
#include <numbers>
#include <vector>

#include <Eigen/Dense>

namespace welltest::analytic {

template <class T>
T uniformFluxFractureResponse(T k, double xD) {
    const T a = integralOfK0(static_cast<T>(k * static_cast<real>(1.0 + xD)));
    const T b = xD < 1.0 ? integralOfK0(static_cast<T>(k * static_cast<real>(1.0 - xD))) : T(0.0L);
    return (a + b) / (2.0L * k);
}

template real uniformFluxFractureResponse<real>(real, double);
template complex uniformFluxFractureResponse<complex>(complex, double);

real solvedFractureResponse(real k, double conductivity, int n) {
    std::vector<real> x(n + 1);
    // For n = 4 the nodes are 0, 0.146, 0.5, 0.854 and 1.
    for (int j = 0; j <= n; ++j) x[j] = 0.5L * (1.0L - std::cos(std::numbers::pi_v<real> * j / n));
    const int m = n + 1;
    using Matrix = Eigen::Matrix<real, Eigen::Dynamic, Eigen::Dynamic>;
    using Vector = Eigen::Matrix<real, Eigen::Dynamic, 1>;
    Matrix a = Matrix::Zero(m, m);
    Vector rhs = Vector::Zero(m);
    std::vector<real> right(n + 1), mirror(n + 1);
    // Zero marks infinite conductivity and skips the pressure drop along the fracture.
    const real conduction = conductivity > 0.0 ? 2.0L * std::numbers::pi_v<real> / conductivity : 0.0L;
    for (int i = 0; i < n; ++i) {
        const real xi = 0.5L * (x[i] + x[i + 1]);
        // ∫_{x_j}^{x_j+1} K0(k |ξ − x′|) dx′ = (F_{j+1} − F_j) / k with
        // F_j = sign(x_j − ξ) ∫₀^{k |x_j − ξ|} K0: each node once per row.
        for (int j = 0; j <= n; ++j) {
            const real d = x[j] - xi;
            // The real integralOfK0 returns 0 below zero, so the sign is taken outside; in segment
            // i the difference then adds both halves.
            right[j] = d < 0.0L ? -integralOfK0(-k * d) : integralOfK0(k * d);
            mirror[j] = integralOfK0(k * (x[j] + xi));
        }
        for (int j = 0; j < n; ++j) {
            real entry = (right[j + 1] - right[j] + mirror[j + 1] - mirror[j]) / k;
            if (conduction > 0.0L) {
                // ∫₀^{ξ} (length of segment j beyond ξ′) dξ′.
                const real lo = x[j], hi = x[j + 1];
                real flowIntegral;
                // With lo = 0.5 and hi = 1, ξ = 0.25 gives 0.125 and ξ = 0.75 gives 0.344.
                if (xi <= lo) flowIntegral = (hi - lo) * xi;
                else if (xi >= hi) flowIntegral = (hi - lo) * lo + 0.5L * (hi - lo) * (hi - lo);
                else flowIntegral = (hi - lo) * lo + hi * (xi - lo) - 0.5L * (xi * xi - lo * lo);
                entry += conduction * flowIntegral;
            }
            a(i, j) = entry;
        }
        // Column n is the well pressure, moved to the left side.
        a(i, n) = -1.0L;
    }
    // The factor 2 counts the mirror wing's flow.
    for (int j = 0; j < n; ++j) a(n, j) = 2.0L * (x[j + 1] - x[j]);
    rhs(n) = 1.0L;
    const Vector solution = a.partialPivLu().solve(rhs);
    return solution(n);
}

}  // namespace welltest::analytic
