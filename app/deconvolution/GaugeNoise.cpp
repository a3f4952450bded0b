/*
 * Estimates the gauge's noise from second differences of neighbouring pressures within one period,
 * where a steady trend cancels out.
 */
#include "deconvolution/GaugeNoise.h"

#include <algorithm>
#include <cmath>

namespace welltest::app {

NoiseEstimate estimateGaugeNoise(const std::vector<double>& time, const std::vector<double>& pressure,
                                 const std::vector<int>& period, const std::vector<double>& starts) {
    std::vector<double> d, all;
    for (std::size_t k = 1; k + 1 < pressure.size(); ++k) {
        if (!(period[k - 1] == period[k] && period[k] == period[k + 1])) continue;
        const double v = std::abs(pressure[k - 1] - 2.0 * pressure[k] + pressure[k + 1]);
        all.push_back(v);
        // Closely spaced triples are preferred, as the response itself bends little across them;
        // under 20 of them, all are used.
        if (time[k + 1] - time[k - 1] <= 0.02 * (time[k - 1] - starts[period[k] - 1])) d.push_back(v);
    }
    if (d.size() < 20) d = std::move(all);
    NoiseEstimate e;
    e.triples = static_cast<int>(d.size());
    if (d.empty()) return e;
    const auto middle = d.begin() + static_cast<std::ptrdiff_t>(d.size() / 2);
    std::nth_element(d.begin(), middle, d.end());
    // Independent noise gives the difference a variance of (1 + 4 + 1)σ²; 1.4826 turns a normal
    // median absolute value into a deviation.
    e.deviation = 1.4826 * *middle / std::sqrt(6.0);
    return e;
}

}  // namespace welltest::app
