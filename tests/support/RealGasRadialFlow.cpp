/*
 * Marches a radial field of pseudo-pressure through time and returns the well's drawdown at the
 * asked times. The asked times are merged into the step grid, so results are read at step ends and
 * never interpolated. Each step repeats a linear solve until the storage term agrees with the
 * field it produces. The times must be non-empty, ascending and above 0, since a step to time 0
 * would divide by dt = 0.
 */
#include "support/RealGasRadialFlow.h"

#include <algorithm>
#include <cmath>

namespace welltest::test {

std::vector<double> realGasWellDrawdown(const RealGasRadialFlow& f, const std::vector<double>& times) {
    const int n = f.cells;
    const double u0 = std::log(f.wellRadius), du = (std::log(f.outerRadius) - u0) / n;
    std::vector<double> volume(n);
    for (int i = 0; i < n; ++i) {
        const double a = std::exp(u0 + i * du), b = std::exp(u0 + (i + 1) * du);
        volume[i] = 0.5 * (b * b - a * a) * f.diffusivityConstant * f.porosity / f.permeability;
    }
    // The step times: a geometric grid and the asked times.
    std::vector<double> steps;
    const double ratio = std::pow(10.0, 1.0 / f.stepsPerDecade);
    for (double t = f.firstStep; t < times.back(); t *= ratio) steps.push_back(t);
    steps.insert(steps.end(), times.begin(), times.end());
    std::sort(steps.begin(), steps.end());
    // Near-equal times are merged, as a step between them would have almost no length. The
    // survivor may differ slightly from the asked time, so the match below needs the same
    // tolerance.
    steps.erase(std::unique(steps.begin(), steps.end(), [](double a, double b) { return std::fabs(a - b) <= 1e-12 * b; }),
                steps.end());

    std::vector<double> m(n, f.initialPseudoPressure), next(n), lower(n), diagonal(n), upper(n), rhs(n);
    std::vector<double> out;
    std::size_t asked = 0;
    double t = 0.0;
    for (double tNext : steps) {
        const double dt = tNext - t;
        next = m;
        for (int iteration = 0; iteration < 50; ++iteration) {
            for (int i = 0; i < n; ++i) {
                // Rebuilt on every iteration, because the storage changes with next and the
                // elimination overwrites the diagonal and right-hand side.
                const double s = volume[i] * f.viscosityCompressibility(next[i]) / dt;
                lower[i] = i > 0 ? -1.0 / du : 0.0;
                upper[i] = i + 1 < n ? -1.0 / du : 0.0;
                diagonal[i] = s - lower[i] - upper[i];
                rhs[i] = s * m[i] - (i == 0 ? f.wellFlux : 0.0);
            }
            // Thomas algorithm.
            for (int i = 1; i < n; ++i) {
                const double w = lower[i] / diagonal[i - 1];
                diagonal[i] -= w * upper[i - 1];
                rhs[i] -= w * rhs[i - 1];
            }
            std::vector<double> solved(n);
            solved[n - 1] = rhs[n - 1] / diagonal[n - 1];
            for (int i = n - 2; i >= 0; --i) solved[i] = (rhs[i] - upper[i] * solved[i + 1]) / diagonal[i];
            double change = 0.0;
            for (int i = 0; i < n; ++i) change = std::max(change, std::fabs(solved[i] - next[i]));
            next.swap(solved);
            // The tolerance scales with the well flux, so a zero flux stops only when nothing
            // changes at all.
            if (change <= 1e-10 * std::fabs(f.wellFlux)) break;
        }
        m.swap(next);
        t = tNext;
        // A loop, so that an asked time given twice yields two results.
        while (asked < times.size() && std::fabs(times[asked] - t) <= 1e-12 * t) {
            out.push_back(f.initialPseudoPressure - (m[0] - 0.5 * du * f.wellFlux));
            ++asked;
        }
    }
    return out;
}

}  // namespace welltest::test
