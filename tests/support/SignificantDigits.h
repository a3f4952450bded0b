// Comparison with a published value quoted to a number of significant digits.
#pragma once

#include <cmath>

#include <gtest/gtest.h>

namespace welltest::test {

// Succeeds when `actual` rounds to `quoted` at `digits` significant digits:
// |actual − quoted| ≤ half a unit in the last quoted digit.
inline ::testing::AssertionResult roundsTo(double actual, double quoted, int digits) {
    const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(quoted))) - digits + 1);
    if (std::fabs(actual - quoted) <= 0.5 * unit * (1.0 + 1e-12)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " does not round to " << quoted << " at " << digits
                                         << " significant digits";
}

}  // namespace welltest::test
