// Helpers shared by the plots: axis ranges, labelled log decades, and
// linear ticks whose labels the plot writes itself (so that their widths are
// known before drawing, and no axis gets a "(x10⁴)" multiplier of its own).
#pragma once

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace welltest::app {

struct Range {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    void add(double v) {
        if (!std::isfinite(v)) return;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    bool empty() const { return !(low <= high); }
    // Widened a little (or around a single value) so curves do not sit on the frame.
    Range padded(double fraction) const {
        if (empty()) return {0.0, 1.0};
        const double span = high - low;
        const double pad = span > 0 ? span * fraction : std::max(std::fabs(low) * 0.05, 0.5);
        return {low - pad, high + pad};
    }
    // Whole decades around positive values, for log axes (log10 units).
    Range decades() const {
        if (empty()) return {0.0, 1.0};
        double lo = std::floor(std::log10(low)), hi = std::ceil(std::log10(high));
        if (hi <= lo) hi = lo + 1;
        return {lo, hi};
    }
};

// Ticks of a linear axis at a step of 1, 2 or 5 times a power of ten.
struct LinearTicks {
    double step = 1.0;
    int decimals = 0;
    std::vector<double> values;  // inside the range
    std::string label(double value) const;
    double widestLabelEms() const;
};

// About `target` ticks over the range.
LinearTicks linearTicks(const Range& range, int target);

}  // namespace welltest::app
