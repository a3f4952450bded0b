// The distributions a study parameter may be drawn from, by their quantile
// function: a Latin hypercube draws a probability u in each stratum and takes
// the value x = F⁻¹(u), and the one-at-a-time design takes F⁻¹(0.1) and
// F⁻¹(0.9). Bounds truncate: u is spread over [F(low), F(high)], so the
// strata stay equally probable under the truncated distribution.
#pragma once

#include <limits>

namespace welltest::app {

enum class DistributionKind { uniform, logUniform, normal, logNormal, triangular };

struct Distribution {
    DistributionKind kind = DistributionKind::uniform;
    // Bounds: required for uniform, log-uniform and triangular, optional
    // truncation for normal and lognormal.
    double low = -std::numeric_limits<double>::infinity();
    double high = std::numeric_limits<double>::infinity();
    double mean = 0.0;    // normal
    double sd = 1.0;      // normal
    double median = 1.0;  // lognormal: ln x is normal with mean ln(median) and standard deviation sigma
    double sigma = 1.0;   // lognormal
    double mode = 0.0;    // triangular
};

// The value with probability u (0 < u < 1) of lying below it.
double quantile(const Distribution& d, double u);

// Whether values are better shown on a logarithmic scale (colour scales of
// the plots).
bool logScaled(const Distribution& d);

// The standard normal distribution function Φ(z) and its inverse, accurate
// to a few units in the last place of a double over (1e-300, 1 - 1e-16).
double normalCdf(double z);
double normalQuantile(double p);

}  // namespace welltest::app
