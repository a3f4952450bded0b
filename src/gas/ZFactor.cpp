/*
 * Solves the equation of state for the reduced density by Newton's method and derives the
 * deviation factor and compressibility from the root. The four-argument gasZFactor does the
 * numerical work and reports a reached step cap only through its flag; the three-argument one
 * wraps it and prints the message. Neither keeps state between calls.
 */
#include "gas/ZFactor.h"

#include <cmath>
#include <cstdio>

#include "model/ConsoleMessages.h"

namespace welltest {

namespace {

constexpr double A1 = 0.3265;
constexpr double A2 = -1.0700;
constexpr double A3 = -0.5339;
constexpr double A4 = 0.01569;
constexpr double A5 = -0.05165;
constexpr double A6 = 0.5475;
constexpr double A7 = -0.7361;
constexpr double A8 = 0.1844;
constexpr double A9 = 0.1056;
constexpr double A10 = 0.6134;
constexpr double A11 = 0.7210;

constexpr double kDensityTolerance = 1e-7;

}  // namespace

ZFactorResult gasZFactor(double pseudoReducedTemperature, double pseudoReducedPressure, double pressure,
                         bool& converged) {
    const double t = pseudoReducedTemperature;
    const double p = pseudoReducedPressure;
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double t4 = t3 * t;
    const double t5 = t4 * t;
    // R1 to R5 stay fixed during the iteration: R2 carries the pressure, the others depend on
    // temperature alone. With t = 2 and p = 4, R2 = 0.27 · 4 / 2 = 0.54.
    const double r1 = A1 + A2 / t + A3 / t3 + A4 / t4 + A5 / t5;
    const double r2 = 0.27 * p / t;
    const double r3 = A6 + A7 / t + A8 / t2;
    const double r4 = A9 * (A7 / t + A8 / t2);
    const double r5 = A10 / t3;

    // f(ρ) = ρ·Z(ρ) − R2, started from the ideal-gas density (Z = 1).
    double rho = r2;
    double rhoNew = rho;
    double derivative = 1.0;
    converged = true;
    for (int step = 1;; ++step) {
        const double rho2 = rho * rho;
        const double rho3 = rho2 * rho;
        const double rho4 = rho3 * rho;
        const double rho5 = rho4 * rho;
        const double rho6 = rho5 * rho;
        const double decay = std::exp(-A11 * rho2);
        const double f = rho + r1 * rho2 + r3 * rho3 - r4 * rho6 + r5 * rho3 * (1.0 + A11 * rho2) * decay - r2;
        // Exact derivative of f: the 5·A11·ρ⁴ from the product and the −2·A11·ρ⁴ from the
        // exponential combine into 3·A11·ρ⁴. A change to f must be carried over here.
        derivative = 1.0 + 2.0 * r1 * rho + 3.0 * r3 * rho2 - 6.0 * r4 * rho5 +
                     r5 * decay * (3.0 * rho2 + 3.0 * A11 * rho4 - 2.0 * (A11 * A11) * rho6);
        rhoNew = rho - f / derivative;
        // A change that is not a number ends the loop as well.
        if (!(std::fabs(rhoNew - rho) > kDensityTolerance)) break;
        // Tested after the tolerance, so a last permitted step that meets it still counts as
        // converged.
        if (step == kMaxZFactorNewtonSteps) {
            converged = false;
            break;
        }
        rho = rhoNew;
    }

    const double last = rhoNew;
    const double last2 = last * last;
    const double last5 = last2 * last * last * last;
    const double z =
        1.0 + r1 * last + r3 * last2 - r4 * last5 + r5 * last2 * (1.0 + A11 * last2) * std::exp(-A11 * last2);

    // As ρ·Z equals R2, which is proportional to pressure, (1/ρ)·dρ/dp reduces to Z / (p·f′); the
    // pressure therefore has to be non-zero.
    ZFactorResult result;
    result.zFactor = z;
    // The derivative of the last Newton step, not re-evaluated at ρnew.
    result.gasCompressibility = z / (pressure * derivative);
    return result;
}

ZFactorResult gasZFactor(double pseudoReducedTemperature, double pseudoReducedPressure, double pressure) {
    bool converged = true;
    const ZFactorResult result = gasZFactor(pseudoReducedTemperature, pseudoReducedPressure, pressure, converged);
    if (!converged) {
        writeFormattedLine("gasZFactor: the Newton iteration for the reduced density did not converge in %d steps "
                    "at Tpr = %.9g, Ppr = %.9g; using the last iterate, Z = %.9g\n",
                    kMaxZFactorNewtonSteps, pseudoReducedTemperature, pseudoReducedPressure, result.zFactor);
    }
    return result;
}

}  // namespace welltest
