// Least-squares straight lines through a range of points, with the
// measures of how well they fit, and the ranges they are drawn over when
// the user gives none.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace welltest::app {

struct LineFit {
    double slope = 0.0;
    double intercept = 0.0;
    double r2 = 0.0;               // coefficient of determination
    double rms = 0.0;              // root-mean-square residual, in y's unit
    double slopeError = 0.0;       // standard error of the slope
    std::size_t first = 0, last = 0;  // indices of the range, both included
    std::size_t points() const { return last - first + 1; }
};

// y = slope · x + intercept over points first … last (at least two).
LineFit fitLine(const std::vector<double>& x, const std::vector<double>& y, std::size_t first, std::size_t last);

// y = x + intercept (a line of slope 1, on log axes: the unit slope).
LineFit fitUnitSlope(const std::vector<double>& logX, const std::vector<double>& logY, std::size_t first, std::size_t last);

// The indices of the points whose x lies in [from, to]; none when fewer
// than `minimum` do.
std::optional<std::pair<std::size_t, std::size_t>> pointsIn(const std::vector<double>& x, double from, double to,
                                                            std::size_t minimum = 3);

// The radial-flow plateau is found by findFlatDerivative (FlatDerivative.h).

// The early points on the unit slope: from the first point on, as long as
// the derivative stays within ±`band` of Δp (on a line of slope 1 the two
// are equal). None for fewer than three such points.
std::optional<std::pair<std::size_t, std::size_t>> unitSlopeRange(const std::vector<double>& change,
                                                                  const std::vector<double>& derivative,
                                                                  double band = 0.15);

}  // namespace welltest::app
