#include "match/FitJudgement.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace welltest::app {

namespace {

constexpr double kMedianOfAbsNormal = 0.6745;
constexpr double kFailingRms = 3.0;      // × σ over the test
constexpr double kSystematicRms = 2.0;   // × σ in a period with systematic residuals
constexpr double kFewRuns = -3.0;        // z of the runs test
constexpr int kLeastPointsForRuns = 10;
// A held initial pressure farther than this many gauge scatters (and
// than this many MPa) from the static record is warned of.
constexpr double kStaticRecordMargin = 5.0;
constexpr double kStaticRecordLeast = 0.001;
// The order of the differences the scatter is taken from: they take out a
// smooth misfit up to a quadratic in ln t between neighbours.
constexpr std::size_t kScatterOrder = 3;

std::string text(double v) {
    std::ostringstream out;
    out.precision(3);
    out << v;
    return out.str();
}

// The flow period holding t (0-based; −1 before the test), and its start.
int periodOf(const std::vector<FlowPeriod>& periods, double t, double& start) {
    start = 0.0;
    if (t <= 0.0) return -1;
    double end = 0.0;
    for (std::size_t i = 0; i < periods.size(); ++i) {
        start = end;
        end += periods[i].duration;
        if (t <= end || i + 1 == periods.size()) return static_cast<int>(i);
    }
    return -1;
}

// The end of the rate-0 periods at the start of the test (h).
double staticEnd(const std::vector<FlowPeriod>& periods) {
    double before = 0.0;
    for (const FlowPeriod& p : periods) {
        if (p.rate != 0.0) break;
        before += p.duration;
    }
    return before;
}

std::string periodName(int period) {
    return period > 0 ? "period " + std::to_string(period) : "the static record before the test";
}

std::string systematicText(const PeriodFit& f) {
    return std::isfinite(f.runsZ) ? "systematic (runs test z " + text(f.runsZ) + ")" : "all of one sign";
}

}  // namespace

std::optional<double> neighbourScatter(const std::vector<double>& time, const std::vector<double>& value,
                                       const std::vector<FlowPeriod>& periods) {
    std::vector<double> scaled;
    constexpr std::size_t k = kScatterOrder;
    for (std::size_t i = 0; i + k < time.size(); ++i) {
        double start = 0.0, other = 0.0;
        const int b = periodOf(periods, time[i], start);
        if (periodOf(periods, time[i + k], other) != b) continue;
        // Before the test, plain time; in a period, ln of the time since it began.
        double x[k + 1];
        for (std::size_t m = 0; m <= k; ++m) x[m] = b < 0 ? time[i + m] : std::log(std::max(time[i + m] - start, 1e-12));
        // The divided difference of order k: c_m = 1 / Π_{l≠m} (x_m − x_l).
        double d = 0.0, squares = 0.0;
        bool distinct = true;
        double c[k + 1];
        for (std::size_t m = 0; m <= k; ++m) {
            double product = 1.0;
            for (std::size_t l = 0; l <= k; ++l)
                if (l != m) product *= x[m] - x[l];
            distinct = distinct && product != 0.0;
            c[m] = distinct ? 1.0 / product : 0.0;
        }
        if (!distinct) continue;
        for (std::size_t m = 0; m <= k; ++m) {
            d += c[m] * value[i + m];
            squares += c[m] * c[m];
        }
        scaled.push_back(std::fabs(d) / std::sqrt(squares));
    }
    if (scaled.size() < 5) return std::nullopt;
    const auto middle = scaled.begin() + static_cast<std::ptrdiff_t>(scaled.size() / 2);
    std::nth_element(scaled.begin(), middle, scaled.end());
    return std::max(kScatterFloor, *middle / kMedianOfAbsNormal);
}

std::optional<double> staticScatter(const MeasuredData& data, const std::vector<FlowPeriod>& periods) {
    const double before = staticEnd(periods);
    std::vector<double> time, pressure;
    for (std::size_t i = 0; i < data.time.size() && data.time[i] <= before; ++i) {
        // One clock for the whole record: it is flat.
        time.push_back(data.time[i] - before - 1.0);
        pressure.push_back(data.pressure[i]);
    }
    return neighbourScatter(time, pressure, periods);
}

std::optional<double> staticPressure(const MeasuredData& data, const std::vector<FlowPeriod>& periods) {
    const double before = staticEnd(periods);
    double sum = 0.0;
    int count = 0;
    for (std::size_t i = 0; i < data.time.size(); ++i)
        if (data.time[i] <= before) {
            sum += data.pressure[i];
            ++count;
        }
    if (!count) return std::nullopt;
    return sum / count;
}

FitJudgement judgeFit(const std::vector<FlowPeriod>& periods, const std::vector<double>& time,
                      const std::vector<double>& residual, UnitSystem shown) {
    FitJudgement j;
    const auto pressure = [&](double v) {
        return text(fromMetric(v, Quantity::pressure, shown)) + " " + unitName(Quantity::pressure, shown);
    };
    // The model is smooth between neighbouring points, so the high
    // frequencies of the residuals are the gauge's; a smooth misfit, however
    // large, leaves them alone.
    j.scatter = neighbourScatter(time, residual, periods);
    double total = 0.0;
    for (double r : residual) total += r * r;
    j.rms = residual.empty() ? 0.0 : std::sqrt(total / residual.size());
    if (!j.scatter || residual.empty()) return j;
    const double sigma = *j.scatter;

    // Per period, in time order.
    for (std::size_t i = 0; i < residual.size();) {
        double start = 0.0;
        const int period = periodOf(periods, time[i], start);
        PeriodFit f;
        f.period = period + 1;
        f.from = time[i];
        double sum = 0.0;
        int positive = 0, negative = 0, runs = 0, lastSign = 0;
        bool failing = false;
        std::size_t k = i;
        for (; k < residual.size() && periodOf(periods, time[k], start) == period; ++k) {
            const double r = residual[k];
            sum += r * r;
            ++f.points;
            f.to = time[k];
            const int sign = r > 0.0 ? 1 : r < 0.0 ? -1 : 0;
            if (sign) {
                (sign > 0 ? positive : negative)++;
                if (sign != lastSign) ++runs;
                lastSign = sign;
            }
            if (std::fabs(r) > kFailingRms * sigma) {
                if (!failing) f.failFrom = time[k];
                failing = true;
                f.failTo = time[k];
            }
        }
        i = k;
        f.rms = std::sqrt(sum / f.points);
        const int m = positive + negative;
        if (positive >= 2 && negative >= 2 && m >= kLeastPointsForRuns) {
            const double mu = 2.0 * positive * negative / m + 1.0;
            const double var = (mu - 1.0) * (mu - 2.0) / (m - 1.0);
            f.runsZ = var > 0.0 ? (runs - mu) / std::sqrt(var) : 0.0;
            f.systematic = f.runsZ < kFewRuns;
        } else if (m >= kLeastPointsForRuns) {
            f.systematic = true;  // every residual of one sign
            f.runsZ = -INFINITY;
        }
        f.fails = f.rms > kFailingRms * sigma || (f.systematic && f.rms > kSystematicRms * sigma);
        j.periods.push_back(f);
    }

    bool anyFails = j.rms > kFailingRms * sigma;
    for (const PeriodFit& f : j.periods) anyFails = anyFails || f.fails;
    std::string where;
    for (const PeriodFit& f : j.periods) {
        if (f.fails) {
            where += (where.empty() ? "" : "; ") + periodName(f.period) + ": RMS " +
                     text(f.rms / sigma) + " σ" + (f.systematic ? ", residuals " + systematicText(f) : "");
            if (f.failTo > 0.0) where += ", off by more than 3 σ from " + text(f.failFrom) + " to " + text(f.failTo) + " h";
        } else if (f.systematic) {
            j.notes.push_back("the residuals of " + periodName(f.period) + " (" + text(f.from) + " to " +
                              text(f.to) + " h) are " + systematicText(f) + " at an RMS of " +
                              text(f.rms / sigma) + " times the gauge's scatter: the model's own discretisation "
                              "error or a small misfit, which the intervals do not include");
        }
    }
    if (anyFails) {
        j.reproduces = false;
        j.verdict = "the model does not reproduce the data: RMS misfit " + pressure(j.rms) + ", " +
                    text(j.rms / sigma) + " times the gauge's scatter of " + pressure(sigma) +
                    " (estimated from the data)" + (where.empty() ? "" : "; " + where) +
                    "; the intervals hold for a model that is wrong: check the model (its boundaries, its "
                    "reservoir, a fixed initial pressure) before reporting its parameters";
    }
    return j;
}

// A match compares pressures themselves: with the initial pressure held,
// a static record that disagrees with it can only be met by distorting
// every other parameter.
std::optional<std::string> heldInitialPressureWarning(const MeasuredData& data, const std::vector<FlowPeriod>& periods,
                                                      double initialPressure, UnitSystem shown) {
    const std::optional<double> record = staticPressure(data, periods);
    if (!record) return std::nullopt;
    const double sigma = staticScatter(data, periods).value_or(kScatterFloor);
    const double off = initialPressure - *record;
    if (std::fabs(off) <= std::max(kStaticRecordMargin * sigma, kStaticRecordLeast)) return std::nullopt;
    const auto pressure = [&](double v) {
        return text(fromMetric(v, Quantity::pressure, shown)) + " " + unitName(Quantity::pressure, shown);
    };
    return "the initial pressure is held at the model's " + pressure(initialPressure) + ", " +
           pressure(std::fabs(off)) + " " + (off > 0 ? "above" : "below") + " the data's static record before the "
           "first rate (" + pressure(*record) + "): the fit can meet it only by distorting the other parameters; "
           "free it (--parameter /reservoir/initialPressure:MIN:MAX:linear) or correct it";
}

}  // namespace welltest::app
