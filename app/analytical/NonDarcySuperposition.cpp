#include "analytical/NonDarcySuperposition.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <boost/math/interpolators/cardinal_cubic_b_spline.hpp>

namespace welltest::analytic {

namespace {

constexpr double kGridPerDecade = 40.0;
constexpr double kTablePerDecade = 50.0;
// The grid starts this fraction of the whole schedule after each period's start.
constexpr double kFirstStepFraction = 1e-7;

// G(t) = ∫₀ᵗ g on a table, for t from first to last (h).
class RampResponse {
public:
    RampResponse(const DimensionalCase& c, double first, double last) {
        const double scale = pressureScale(c.reservoir, 1.0, c.units) *
                             timeFromDimensionless(c.reservoir, 1.0, c.length, c.units);
        const Inversion method = preferredInversion(c.dimensionless);
        lnFirst_ = std::log(first);
        step_ = std::log(10.0) / kTablePerDecade;
        const int count = std::max(4, static_cast<int>(std::ceil((std::log(last) - lnFirst_) / step_)) + 2);
        std::vector<double> values(count);
        for (int i = 0; i < count; ++i) {
            const double t = std::exp(lnFirst_ + i * step_);
            values[i] = scale * wellPressureIntegral(c.dimensionless, dimensionlessTime(c.reservoir, t, c.length, c.units),
                                                     method);
        }
        logarithmic_ = std::all_of(values.begin(), values.end(), [](double v) { return v > 0.0; });
        first_ = values.front();
        if (logarithmic_)
            for (double& v : values) v = std::log(v);
        spline_ = std::make_unique<boost::math::interpolators::cardinal_cubic_b_spline<double>>(
            values.begin(), values.end(), lnFirst_, step_);
    }

    double operator()(double t) const {
        if (t <= 0.0) return 0.0;
        const double x = std::log(t);
        // Below the table G grows as t (g's limit at 0 is the skin's a S).
        if (x < lnFirst_) return first_ * t / std::exp(lnFirst_);
        const double v = (*spline_)(x);
        return logarithmic_ ? std::exp(v) : v;
    }

private:
    double lnFirst_ = 0.0, step_ = 0.0, first_ = 0.0;
    bool logarithmic_ = true;
    std::unique_ptr<boost::math::interpolators::cardinal_cubic_b_spline<double>> spline_;
};

// The surface rate over (a, b]: that of the period holding b.
double rateAt(const std::vector<RatePeriod>& periods, double t) {
    double end = 0.0;
    for (const RatePeriod& p : periods) {
        end += p.duration;
        if (t <= end + 1e-6) return p.rate;
    }
    return 0.0;
}

}  // namespace

std::vector<std::vector<double>> nonDarcyDrawdowns(const std::vector<DimensionalCase>& cases,
                                                   const std::vector<RatePeriod>& periods, const NonDarcyWell& well,
                                                   const std::vector<double>& times) {
    std::vector<std::vector<double>> out(cases.size(), std::vector<double>(times.size(), 0.0));
    if (cases.empty()) return out;
    if (well.storageRate <= 0.0) {
        // q_sf = q: the linear superposition, plus the drop of the rate of the time.
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const auto unit = [&c = cases[i]](double dt) { return unitDrawdown(c, dt); };
            for (std::size_t n = 0; n < times.size(); ++n) {
                if (times[n] <= 0.0) continue;
                out[i][n] = superpose(periods, times[n], unit);
                if (i == 0) {
                    const double q = rateAt(periods, times[n]);
                    out[i][n] += well.scale * q * std::fabs(q);
                }
            }
        }
        return out;
    }

    // The grid: the times asked for, the period ends, and 40 a decade from each start.
    double total = 0.0;
    for (const RatePeriod& p : periods) total += p.duration;
    const double last = std::max(total, times.empty() ? total : *std::max_element(times.begin(), times.end()));
    if (!(last > 0.0)) return out;
    const double first = kFirstStepFraction * last;
    std::vector<double> grid{0.0};
    for (double t : times)
        if (t > 0.0) grid.push_back(t);
    double start = 0.0;
    for (std::size_t k = 0; k <= periods.size(); ++k) {
        const double end = k < periods.size() ? start + periods[k].duration : last;
        for (double d = first; start + d < end; d *= std::pow(10.0, 1.0 / kGridPerDecade)) grid.push_back(start + d);
        grid.push_back(end);
        if (k < periods.size()) start = end;
    }
    std::sort(grid.begin(), grid.end());
    // Nodes closer than the periods' own tolerance are one node.
    std::vector<double> nodes{0.0};
    for (double t : grid)
        if (t > nodes.back() + 1e-9 * last) nodes.push_back(t);
    const std::size_t count = nodes.size();

    std::vector<RampResponse> ramps;
    ramps.reserve(cases.size());
    const double shortest = [&] {
        double s = last;
        for (std::size_t n = 1; n < count; ++n) s = std::min(s, nodes[n] - nodes[n - 1]);
        return s;
    }();
    for (const DimensionalCase& c : cases) ramps.emplace_back(c, 0.5 * shortest, last);

    // q_sf at the nodes, the slopes of the intervals, the well's drawdown.
    std::vector<double> q(count, 0.0), slope(count, 0.0), drawdown(count, 0.0);
    const RampResponse& own = ramps.front();
    const double alpha = well.scale;
    for (std::size_t n = 1; n < count; ++n) {
        const double t = nodes[n], dt = t - nodes[n - 1];
        // Σ_{j ≤ n−2} (s_{j+1} − s_j) G(t − t_j) − s_{n−1} G(Δt): all but the last slope.
        double known = 0.0;
        for (std::size_t j = 0; j + 1 < n; ++j) known += (slope[j + 1] - slope[j]) * own(t - nodes[j]);
        const double gLast = own(dt);
        known -= slope[n - 1] * gLast;
        const double average = rateAt(periods, t);
        // known + (q − q₋)G/Δt + α q|q| = Δp₋ + Δt (q̄ − (q + q₋)/2)/C'.
        const double beta = gLast / dt + dt / (2.0 * well.storageRate);
        const double gamma = known - q[n - 1] * gLast / dt - drawdown[n - 1] -
                             dt * (average - 0.5 * q[n - 1]) / well.storageRate;
        q[n] = -2.0 * gamma / (beta + std::sqrt(beta * beta + 4.0 * alpha * std::fabs(gamma)));
        slope[n] = (q[n] - q[n - 1]) / dt;
        drawdown[n] = drawdown[n - 1] + dt * (average - 0.5 * (q[n] + q[n - 1])) / well.storageRate;
    }

    for (std::size_t i = 0; i < cases.size(); ++i) {
        for (std::size_t m = 0; m < times.size(); ++m) {
            if (times[m] <= 0.0) continue;
            const std::size_t n = static_cast<std::size_t>(
                std::lower_bound(nodes.begin(), nodes.end(), times[m] - 1e-9 * last) - nodes.begin());
            if (n >= count) continue;
            if (i == 0) {
                out[i][m] = drawdown[n];
                continue;
            }
            double sum = 0.0;
            for (std::size_t j = 0; j < n; ++j) sum += (slope[j + 1] - slope[j]) * ramps[i](nodes[n] - nodes[j]);
            out[i][m] = sum;
        }
    }
    return out;
}

}  // namespace welltest::analytic
