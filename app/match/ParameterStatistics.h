// Uncertainty of fitted parameters from the Jacobian at the fit. With
// residuals r (n of them) and their Jacobian J in the scaled unknowns u
// (P columns), the residual variance is s² = Σ r² / (n − P) and the
// covariance of u is
//
//   Cov(u) = s² (JᵀJ)⁻¹,
//
// taken through the singular values of J so that a direction the data do
// not see (a singular value near zero) gives an unbounded variance for the
// parameters along it instead of a huge, meaningless number or a failure.
// A 95 % interval is u ± t₀.₉₇₅,ₙ₋ₚ · √Cov_ii, mapped back to the
// parameter's units (asymmetric on a log scale).
#pragma once

#include <vector>

namespace welltest::app {

struct ParameterStatistics {
    int residuals = 0;
    int degreesOfFreedom = 0;
    double residualVariance = 0.0;        // s², in the residuals' units squared
    double tQuantile = 0.0;               // t₀.₉₇₅ with the degrees of freedom
    std::vector<double> standardError;    // of u; +∞ where the data do not determine it
    std::vector<std::vector<double>> correlation;  // NaN where a variance is unbounded
};

// `jacobian` is n rows of P values (row-major per residual).
ParameterStatistics parameterStatistics(const std::vector<std::vector<double>>& jacobian,
                                        const std::vector<double>& residuals);

// The quantile of Student's t distribution with `dof` degrees of freedom
// (dof ≥ 1) at `probability` in (0, 1).
double studentQuantile(double probability, int dof);

}  // namespace welltest::app
