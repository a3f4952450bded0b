#include "data/FlatDerivative.h"

#include <algorithm>
#include <cmath>

#include "output/NumberText.h"

namespace welltest::app {

namespace {

constexpr double kHalfDecade = 0.5;
constexpr double kShortSpan = 0.25;       // decades, where no half decade holds
constexpr std::size_t kPoints = 5, kShortPoints = 4;
constexpr double kNeighbourhood = 0.3;    // decades before and after a window, for the hump-top test

// Running least squares of y on x.
struct Sums {
    double n = 0, x = 0, y = 0, xx = 0, xy = 0, yy = 0;
    void add(double a, double b) { n += 1; x += a; y += b; xx += a * a; xy += a * b; yy += b * b; }
    double mean() const { return y / n; }
    double sxx() const { return xx - x * x / n; }
    double sxy() const { return xy - x * y / n; }
    double slope() const { return sxx() > 0 ? sxy() / sxx() : 0.0; }
    double rms() const { return std::sqrt(std::max(0.0, (yy - y * y / n) - slope() * sxy()) / n); }
};

std::string percent(double logRatio) { return significant(100.0 * (std::pow(10.0, logRatio) - 1.0), 2) + " %"; }

}  // namespace

FlatDerivative findFlatDerivative(const std::vector<double>& elapsed, const std::vector<double>& d, double band) {
    const std::size_t n = std::min(elapsed.size(), d.size());
    std::vector<double> x(n), y(n);
    std::vector<bool> valid(n);
    for (std::size_t i = 0; i < n; ++i) {
        valid[i] = elapsed[i] > 0 && d[i] > 0 && std::isfinite(d[i]);
        x[i] = valid[i] ? std::log10(elapsed[i]) : 0.0;
        y[i] = valid[i] ? std::log10(d[i]) : 0.0;
    }
    // σ from the second differences: a smooth curve has none, a step only a
    // few, so their median is the noise.
    std::vector<double> second;
    for (std::size_t i = 1; i + 1 < n; ++i)
        if (valid[i - 1] && valid[i] && valid[i + 1]) second.push_back(std::fabs(y[i] - 0.5 * (y[i - 1] + y[i + 1])));
    double sigma = 0.0;
    if (!second.empty()) {
        std::nth_element(second.begin(), second.begin() + static_cast<std::ptrdiff_t>(second.size() / 2), second.end());
        sigma = 1.4826 * second[second.size() / 2] / std::sqrt(1.5);
    }
    const double tau = std::max(std::log10(1.0 + band), 2.0 * sigma);

    FlatDerivative out;
    out.scatter = std::pow(10.0, sigma) - 1.0;
    out.tolerance = std::pow(10.0, tau) - 1.0;
    const auto meanOver = [&](double from, double to) -> std::optional<double> {
        Sums s;
        for (std::size_t k = 0; k < n; ++k)
            if (valid[k] && x[k] >= from && x[k] <= to) s.add(x[k], y[k]);
        return s.n > 0 ? std::optional<double>(s.mean()) : std::nullopt;
    };

    // Windows refused (and every window inside one) stay refused in the
    // short pass: a part of a hump's top is no plateau either.
    std::vector<std::pair<std::size_t, std::size_t>> refusedRanges;
    const auto inRefused = [&](std::size_t a, std::size_t b) {
        for (const auto& [f, l] : refusedRanges)
            if (a >= f && b <= l) return true;
        return false;
    };
    for (const bool shortPass : {false, true}) {
        const double minSpan = shortPass ? kShortSpan : kHalfDecade;
        const std::size_t minPoints = shortPass ? kShortPoints : kPoints;
        double bestSpan = -1.0;
        int refused = 0;
        FlatDerivative best;
        for (std::size_t i = 0; i < n; ++i) {
            if (!valid[i]) continue;
            // Grow the window while it stays flat; its last flat end is its end.
            Sums s, flat;
            std::size_t last = i;
            for (std::size_t j = i; j < n && valid[j]; ++j) {
                s.add(x[j], y[j]);
                const double span = x[j] - x[i];
                if (s.n >= 3 && (std::fabs(s.slope()) * span > tau || s.rms() > tau)) break;
                last = j;
                flat = s;
            }
            const double span = x[last] - x[i];
            if (flat.n < static_cast<double>(minPoints) || span < minSpan || span < bestSpan || inRefused(i, last)) continue;
            // Fallen out of below (or the data end on the way down) after
            // being risen into from below: a hump top; or after falling into
            // it from above: the hump's tail, still on its way down.
            const double level = flat.mean(), trend = flat.slope() * span;
            const std::optional<double> before = meanOver(x[i] - kNeighbourhood, x[i] - 1e-12);
            const std::optional<double> after = meanOver(x[last] + 1e-12, x[last] + kNeighbourhood);
            const bool risesInto = before && *before < level - tau;
            const bool fallsInto = before && *before > level + tau;
            const bool fallsOut = after ? *after < level - tau : trend < -0.5 * tau;
            if (fallsOut && (risesInto || fallsInto)) {
                ++refused;
                refusedRanges.emplace_back(i, last);
                continue;
            }
            bestSpan = span;
            best.range = std::make_pair(i, last);
            best.level = std::pow(10.0, level);
            best.decades = span;
            best.trend = std::pow(10.0, trend) - 1.0;
        }
        if (best.range) {
            best.scatter = out.scatter;
            best.tolerance = out.tolerance;
            best.shortWindow = shortPass;
            best.humpTopsRefused = refused;
            const std::size_t points = best.range->second - best.range->first + 1;
            best.reason = "flat derivative over " + significant(best.decades, 2) + " decade, " + std::to_string(points) +
                          " points: within ±" + percent(tau) + " (scatter " + percent(sigma) + "), trend " +
                          significant(100.0 * best.trend, 2) + " % across it";
            if (shortPass) best.reason += "; shorter than half a decade, as no half decade of the data is flat";
            if (refused > 0) best.reason += "; " + std::to_string(refused) + " flat window(s) on a hump top or its falling tail refused";
            return best;
        }
        out.humpTopsRefused = std::max(out.humpTopsRefused, refused);
    }
    out.reason = "no flat derivative: no quarter decade of four points stays within ±" + percent(tau) +
                 " (scatter " + percent(sigma) + ")";
    if (out.humpTopsRefused > 0)
        out.reason += "; " + std::to_string(out.humpTopsRefused) + " flat window(s) on a hump top or its falling tail refused";
    return out;
}

}  // namespace welltest::app
