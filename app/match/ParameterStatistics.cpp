/*
 * Computes how well fitted parameters are determined, and the Student t factor for their
 * intervals. The statistics function splits the Jacobian by singular values and adds up the
 * covariance one direction at a time, setting aside the parameters that lie along weak directions.
 * The t factor is found by bisection on the distribution function, which rests on the incomplete
 * beta function and its continued fraction.
 */
#include "match/ParameterStatistics.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include <Eigen/Dense>

namespace welltest::app {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The continued fraction of the regularised incomplete beta function
// (modified Lentz), convergent for x < (a + 1) / (a + b + 2).
double betaFraction(double a, double b, double x) {
    // Stands in for a denominator that comes out as zero, so the next division stays finite.
    constexpr double tiny = 1e-300;
    double c = 1.0, d = 1.0 - (a + b) * x / (a + 1.0);
    if (std::fabs(d) < tiny) d = tiny;
    d = 1.0 / d;
    double f = d;
    for (int m = 1; m <= 500; ++m) {
        const double m2 = 2.0 * m;
        double numerator = m * (b - m) * x / ((a + m2 - 1.0) * (a + m2));
        // Each m gives two terms of the fraction, with the second numerator set at the end of the
        // first pass. Convergence is tested only after the second.
        for (int half = 0; half < 2; ++half) {
            d = 1.0 + numerator * d;
            if (std::fabs(d) < tiny) d = tiny;
            c = 1.0 + numerator / c;
            if (std::fabs(c) < tiny) c = tiny;
            d = 1.0 / d;
            const double delta = c * d;
            f *= delta;
            if (half == 1 && std::fabs(delta - 1.0) < 1e-15) return f;
            numerator = -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1.0));
        }
    }
    return f;
}

// I_x(a, b).
double regularisedBeta(double a, double b, double x) {
    if (x <= 0.0) return 0.0;
    if (x >= 1.0) return 1.0;
    const double front =
        std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x));
    // Beyond the threshold the mirror identity I_x(a, b) = 1 − I_(1−x)(b, a) is used. With a = b =
    // 0.5 and x = 0.5 the threshold is 1.5 / 3 = 0.5, so the mirrored branch is taken.
    if (x < (a + 1.0) / (a + b + 2.0)) return front * betaFraction(a, b, x) / a;
    return 1.0 - front * betaFraction(b, a, 1.0 - x) / b;
}

// P(T ≤ t) for t ≥ 0.
double studentCdf(double t, int dof) {
    const double v = dof;
    return 1.0 - 0.5 * regularisedBeta(v / 2.0, 0.5, v / (v + t * t));
}

}  // namespace

double studentQuantile(double probability, int dof) {
    // Written as a negation so that a NaN probability is refused as well.
    if (!(probability > 0.0 && probability < 1.0) || dof < 1)
        throw std::invalid_argument("studentQuantile: probability in (0, 1) and dof >= 1");
    // studentCdf holds for t ≥ 0 only, so the lower half comes by symmetry: 0.025 gives minus the
    // quantile of 0.975.
    if (probability < 0.5) return -studentQuantile(1.0 - probability, dof);
    // The upper end doubles until it brackets the answer: for 0.975 and one degree of freedom it
    // goes 1, 2, 4, 8, 16 around 12.706.
    double low = 0.0, high = 1.0;
    while (studentCdf(high, dof) < probability) high *= 2.0;
    // The tolerance is relative to high. At probability 0.5 the root is zero and low never moves,
    // so the count of 200 ends the loop.
    for (int i = 0; i < 200 && high - low > 1e-12 * high; ++i) {
        const double mid = 0.5 * (low + high);
        (studentCdf(mid, dof) < probability ? low : high) = mid;
    }
    return 0.5 * (low + high);
}

ParameterStatistics parameterStatistics(const std::vector<std::vector<double>>& jacobian,
                                        const std::vector<double>& residuals) {
    ParameterStatistics s;
    const int n = static_cast<int>(residuals.size());
    const int p = jacobian.empty() ? 0 : static_cast<int>(jacobian.front().size());
    s.residuals = n;
    s.degreesOfFreedom = n - p;
    s.standardError.assign(p, kInfinity);
    s.correlation.assign(p, std::vector<double>(p, std::numeric_limits<double>::quiet_NaN()));
    // With as many parameters as residuals the variance would divide by zero. The errors then stay
    // infinite and the correlations NaN.
    if (p == 0 || s.degreesOfFreedom < 1) return s;

    double sum = 0.0;
    for (double r : residuals) sum += r * r;
    s.residualVariance = sum / s.degreesOfFreedom;
    s.tQuantile = studentQuantile(0.975, s.degreesOfFreedom);

    Eigen::MatrixXd J(n, p);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < p; ++j) J(i, j) = jacobian[i][j];
    // n exceeds p here, so there are p singular values and the thin V is p by p.
    const Eigen::JacobiSVD<Eigen::MatrixXd> svd(J, Eigen::ComputeThinV);
    const Eigen::VectorXd& sigma = svd.singularValues();
    const Eigen::MatrixXd& V = svd.matrixV();
    // Directions below this share of the largest singular value carry no
    // information the finite differences can be trusted with.
    const double floor = std::max(sigma(0), 0.0) * 1e-8;
    Eigen::MatrixXd cov = Eigen::MatrixXd::Zero(p, p);
    std::vector<bool> unbounded(p, false);
    for (int k = 0; k < p; ++k) {
        if (sigma(k) > floor && sigma(k) > 0.0) {
            cov += V.col(k) * V.col(k).transpose() * (s.residualVariance / (sigma(k) * sigma(k)));
        } else {
            // A parameter with a real share in a weak direction is undetermined. Two equal columns
            // give V entries of ±0.707 there, so both are marked.
            for (int i = 0; i < p; ++i)
                if (std::fabs(V(i, k)) > 1e-6) unbounded[i] = true;
        }
    }
    for (int i = 0; i < p; ++i)
        if (!unbounded[i]) s.standardError[i] = std::sqrt(cov(i, i));
    // A perfect fit has zero standard errors, and its correlations stay NaN instead of becoming 0
    // / 0.
    for (int i = 0; i < p; ++i)
        for (int j = 0; j < p; ++j)
            if (!unbounded[i] && !unbounded[j] && s.standardError[i] > 0.0 && s.standardError[j] > 0.0)
                s.correlation[i][j] = i == j ? 1.0 : cov(i, j) / (s.standardError[i] * s.standardError[j]);
    return s;
}

}  // namespace welltest::app
