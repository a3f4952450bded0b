/*
 * Measures how far a simulated well pressure lies from gauge readings, as one residual vector for
 * a least-squares fit. Construction checks the data against the flow periods and stores, as index
 * lists, the readings and log-log records to compare. Later calls take a pressure history,
 * interpolate it at those points and subtract the data, so the vector keeps its order from run to
 * run. Interpolation works on the change since the last rate change, in the logarithm of elapsed
 * time, because pressure bends sharply at the change itself. The log-log side first derives
 * records per flow period, thinning those of the data.
 */
#include "match/Misfit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "model/ModelFile.h"
#include "output/LogLogData.h"
#include "output/LogLogDerivative.h"
#include "data/PeriodResponse.h"

namespace welltest::app {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string text(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// Gives one entry more than there are periods: durations of 10 and 5 h give 0, 10, 15. So back()
// is the end of the schedule, and 0 when there are no periods.
std::vector<double> periodStarts(const std::vector<FlowPeriod>& periods) {
    std::vector<double> starts;
    double t = 0.0;
    for (const FlowPeriod& p : periods) {
        starts.push_back(t);
        t += p.duration;
    }
    starts.push_back(t);  // the end of the last
    return starts;
}

// Natural log of a value that a trial model may leave at or below zero (or
// without a value): a floor far below any data keeps the residual finite
// and large.
double logOf(double v) { return std::log(v > 1e-12 ? v : 1e-12); }

// The polynomial through the points of (X, Y) around x (up to four: two on
// each side), X increasing; x is held within the points' range.
double localCubic(const std::vector<double>& X, const std::vector<double>& Y, double x) {
    // The X must be distinct, as the weights divide by their differences.
    const std::size_t n = X.size();
    if (n == 0) return kNaN;
    if (n == 1) return Y[0];
    // A cubic runs away quickly outside its points; held like this, the result beyond either end
    // is the end point's own value.
    x = std::clamp(x, X.front(), X.back());
    // With X = 0, 1, 2, 3, 4 and x = 2.5, upper_bound gives 3, i becomes 2 and points 1 to 4 are
    // used. At x = 4 it gives 5, which the clamp brings to i = 3, so only points 2 to 4 remain.
    std::size_t i = static_cast<std::size_t>(std::upper_bound(X.begin(), X.end(), x) - X.begin());
    i = std::clamp<std::size_t>(i, 1, n - 1) - 1;  // X[i] <= x <= X[i + 1]
    const std::size_t lo = i > 0 ? i - 1 : 0, hi = std::min(n - 1, i + 2);
    double sum = 0.0;
    // Lagrange's form: w is 1 at X[a] and 0 at the other points, so the curve passes through each
    // Y[a].
    for (std::size_t a = lo; a <= hi; ++a) {
        double w = 1.0;
        for (std::size_t b = lo; b <= hi; ++b)
            if (b != a) w *= (x - X[b]) / (X[a] - X[b]);
        sum += w * Y[a];
    }
    return sum;
}

// The same in log-log where every value is of one sign, the form in which
// a well's pressure change is nearly straight (a unit slope under storage,
// a slowly bending line in radial flow); in log-linear otherwise.
double logLogCubic(const std::vector<double>& dt, const std::vector<double>& value, double at) {
    // A zero or NaN clears both flags, so logarithms are taken only of values that have one.
    // Negative values go through as magnitudes and get their sign back at the end: halfway in log
    // time between -2 and -4, two points give -2.83. The times must be above zero in either case.
    bool positive = true, negative = true;
    for (double v : value) {
        positive = positive && v > 0.0;
        negative = negative && v < 0.0;
    }
    std::vector<double> X(dt.size()), Y(value.size());
    for (std::size_t k = 0; k < dt.size(); ++k) {
        X[k] = std::log(dt[k]);
        Y[k] = positive || negative ? std::log(std::fabs(value[k])) : value[k];
    }
    const double y = localCubic(X, Y, std::log(at));
    if (positive) return std::exp(y);
    if (negative) return -std::exp(y);
    return y;
}

}  // namespace

// Interpolates the pressure change since the start of the period and adds the reference pressure
// back. Times outside the history get its first or last pressure.
double modelPressureAt(const std::vector<DataPoint>& history, const std::vector<FlowPeriod>& periods, double t) {
    if (history.empty()) return kNaN;
    if (t <= history.front().x) return history.front().y;
    if (t >= history.back().x) return history.back().y;
    const std::vector<double> starts = periodStarts(periods);
    // The strict comparison puts a time exactly on a rate change into the period that ends there:
    // with periods of 10 and 5 h, t = 10 gives start 0 and end 10. A time past the schedule stays
    // in the last period.
    double start = 0.0, end = starts.back();
    for (std::size_t k = 0; k + 1 < starts.size(); ++k)
        if (starts[k] < t) {
            start = starts[k];
            end = starts[k + 1];
        }
    const auto after = [](double v, const DataPoint& p) { return v < p.x; };
    // The period's nodes, and the pressure its change is taken from: the
    // last node at or before its start.
    const auto first = std::upper_bound(history.begin(), history.end(), start, after);
    const auto last = std::upper_bound(history.begin(), history.end(), end * (1.0 + 1e-12), after);
    // Without a node at or before the start there is no reference, and before the period's first
    // node no change to interpolate from. A straight line in time between the nodes around t
    // serves instead; both exist, as t lies strictly inside the history here.
    if (first == history.begin() || first == last || t < first->x) {
        const auto b = std::upper_bound(history.begin(), history.end(), t, after);
        const DataPoint& a = *(b - 1);
        return a.y + (t - a.x) / (b->x - a.x) * (b->y - a.y);
    }
    const double reference = (first - 1)->y;
    // Four nodes around t are enough; gather a few more around them.
    const auto near = std::upper_bound(first, last, t, after);
    const auto from = near - std::min<std::ptrdiff_t>(near - first, 3);
    const auto to = near + std::min<std::ptrdiff_t>(last - near, 3);
    std::vector<double> dt, change;
    // Of two nearly equal times the later is kept. Both together would put a tiny divisor into the
    // weights of localCubic and magnify rounding errors.
    for (auto it = from; it != to; ++it) {
        // A node a rounding error before the next (the schedule can place
        // one just before a period end) is that node.
        if (it + 1 != to && (it + 1)->x - it->x <= 1e-9 * (it + 1)->x) continue;
        // Above zero, since first is the first node after start, so its logarithm exists.
        dt.push_back(it->x - start);
        change.push_back(it->y - reference);
    }
    return reference + logLogCubic(dt, change, t - start);
}

// The negated comparisons also drop NaN, which leaves logLogCubic only positive values and hence
// its logarithmic form. A dt beyond the remaining records gets the value of the nearest end;
// records must be in increasing x.
double logLogValueAt(const std::vector<DataPoint>& records, double dt, bool derivative) {
    std::vector<double> x, v;
    for (const DataPoint& r : records) {
        const double value = derivative ? r.z : r.y;
        if (!(value > 0.0) || !(r.x > 0.0)) continue;
        x.push_back(r.x);
        v.push_back(value);
    }
    if (x.empty()) return kNaN;
    // The neighbours of dt among the positive records.
    const std::size_t at = static_cast<std::size_t>(std::upper_bound(x.begin(), x.end(), dt) - x.begin());
    const std::size_t lo = at > 3 ? at - 3 : 0, hi = std::min(x.size(), at + 3);
    return logLogCubic(std::vector<double>(x.begin() + lo, x.begin() + hi),
                       std::vector<double>(v.begin() + lo, v.begin() + hi), dt);
}

std::optional<std::vector<DataPoint>> dataLogLog(const MeasuredData& data, const std::vector<FlowPeriod>& periods,
                                                 int period, double window) {
    PeriodResponse response;
    try {
        response = periodResponse(gaugeData(data), periods, period, window);
    } catch (const ModelError&) {
        return std::nullopt;
    }
    if (response.size() < 2) return std::nullopt;
    std::vector<DataPoint> records;
    const auto record = [&](std::size_t i) {
        DataPoint d;
        d.x = response.elapsed[i];
        d.y = response.change[i];
        d.z = response.derivative[i];
        records.push_back(d);
    };
    // Targets are a factor 10^(1/20) = 1.122 apart, counted from the last picked point. After a
    // pick at 1 h with further points at 1.12 and 1.2 h, the loop passes 1.12, stops at 1.2 and
    // goes back to 1.12, the nearer to 1.122. The infinite start makes the first point a pick.
    const double step = std::log(10.0) / kDataLogLogPerDecade;
    double next = -std::numeric_limits<double>::infinity();
    std::size_t last = response.size();  // the last picked
    for (std::size_t i = 0; i < response.size(); ++i) {
        const double x = std::log(response.elapsed[i]);
        if (x + 1e-12 < next) continue;
        // The nearer to the target of this point and the one before it.
        const bool before = i > 0 && i - 1 != last && next - std::log(response.elapsed[i - 1]) < x - next;
        last = before ? i - 1 : i;
        record(last);
        next = std::log(response.elapsed[last]) + step;
    }
    // The last point is kept whatever its spacing, so the records reach as far as the data.
    if (last + 1 != response.size()) record(response.size() - 1);
    return records;
}

std::vector<DataPoint> modelLogLog(const std::vector<DataPoint>& history, const std::vector<FlowPeriod>& periods,
                                   int period, double firstTime) {
    const auto records = logLogOfPeriod(history, periods, period);
    if (!records) return {};
    return reportedLogLog(*records, history, periods, period, firstTime);
}

Misfit::Misfit(const MeasuredData& data, const std::vector<FlowPeriod>& periods, const std::vector<double>& timeNodes,
               double firstTime, const MatchSettings& settings, std::vector<std::string>& notes)
    : settings_(settings), periods_(periods), time_(data.time), pressure_(data.pressure), firstTime_(firstTime) {
    const std::vector<double> starts = periodStarts(periods);
    // Data can be compared only as far as both the schedule and the model's nodes reach.
    const double end = std::min(starts.back(), timeNodes.empty() ? 0.0 : timeNodes.back());
    const std::string source = data.source.empty() ? "the data" : data.source;
    if (time_.empty()) throw ModelError(source, "holds no data point");
    if (time_.size() != pressure_.size()) throw ModelError(source, "has not one pressure per time");
    // This count later serves as an index bound, which relies on the times being in increasing
    // order.
    std::size_t inside = 0;
    for (double t : time_)
        if (t <= end * (1.0 + 1e-12)) ++inside;
    if (inside == 0)
        throw ModelError(source, "every data point (" + text(time_.front()) + " to " + text(time_.back()) +
                                     " h) lies outside the flow periods of the model (0 to " + text(end) +
                                     " h); the data's times must count from the start of the first flow period");
    if (inside < time_.size())
        notes.push_back(std::to_string(time_.size() - inside) + " data points after the end of the last flow period (" +
                        text(end) + " h) are left out");

    // Time since the start of the period holding t.
    const auto elapsed = [&starts](double t) {
        double start = 0.0;
        for (double s : starts)
            if (s < t) start = s;
        return t - start;
    };
    if (settings_.history.use && settings_.history.weight > 0.0) {
        std::size_t early = 0;
        for (std::size_t i = 0; i < inside; ++i) {
            if (!(time_[i] >= settings_.history.from && time_[i] <= settings_.history.to)) continue;
            // With firstTime 0.01 h and a rate change at 10 h, a point at 10.005 h is left out.
            // One at exactly 10 h counts as the end of the period before and stays, as does a
            // point at time 0, before any rate change has acted.
            if (time_[i] > 0.0 && elapsed(time_[i]) < firstTime_ * (1.0 - 1e-9)) {
                ++early;
                continue;
            }
            historyIndex_.push_back(i);
        }
        if (early)
            notes.push_back(std::to_string(early) + " data points less than the model's first time (" + text(firstTime_) +
                            " h, schedule.firstTime) after a change of rate are left out of the history match");
        if (historyIndex_.empty())
            throw ModelError("match.history", "no data point lies between " + text(settings_.history.from) + " and " +
                                                  text(settings_.history.to) + " h (the data run from " +
                                                  text(time_.front()) + " to " + text(time_[inside - 1]) + " h)");
        latestTime_ = time_[historyIndex_.back()];
    }

    const int count = static_cast<int>(periods.size());
    for (int number : settings_.logLog.periods) {
        const std::string at = "match.logLog.periods";
        if (number < 1 || number > count)
            throw ModelError(at, "the well has " + std::to_string(count) + " flow periods (got period " +
                                     std::to_string(number) + ")");
        // A period named twice would enter the residuals twice and so weigh double against the
        // others.
        for (const Period& p : logLog_)
            if (p.number == number) throw ModelError(at, "names period " + std::to_string(number) + " twice");
        const double start = starts[number - 1];
        if (time_.front() > start)
            throw ModelError(source, "has no point at or before the start of flow period " + std::to_string(number) +
                                         " (" + text(start) + " h), which its Δp is taken from");
        auto records = dataLogLog(data, periods, number, settings_.logLog.window);
        if (!records || records->size() < 3)
            throw ModelError(source, "has fewer than three points in flow period " + std::to_string(number));
        // The model has nothing before its first time node in the period.
        double firstModel = std::numeric_limits<double>::infinity();
        // If no node follows the start, firstModel stays infinite, every record below is skipped
        // and the period is refused.
        for (double t : timeNodes)
            if (t > start) {
                firstModel = t - start;
                break;
            }
        Period p;
        p.number = number;
        p.data = std::move(*records);
        for (std::size_t k = 0; k < p.data.size(); ++k) {
            const DataPoint& r = p.data[k];
            // Taken before the range test, so that narrowing the compared range leaves the scale
            // of the residuals as it is.
            p.scale = std::max(p.scale, r.y);
            if (r.x < settings_.logLog.from || r.x > settings_.logLog.to || r.x < firstModel * (1.0 - 1e-9) ||
                r.x < firstTime_ * (1.0 - 1e-9))
                continue;
            // The residuals take the logarithm of the data without a floor, so only positive
            // values may be listed here and for the derivative.
            if (settings_.logLog.weight > 0.0 && r.y > 0.0) p.change.push_back(k);
            // The first and last records are compared by change alone, not by derivative.
            if (settings_.logLog.derivativeWeight > 0.0 && k > 0 && k + 1 < p.data.size() && r.z > 0.0)
                p.derivative.push_back(k);
        }
        if (p.change.empty() && p.derivative.empty())
            throw ModelError("match.logLog", "flow period " + std::to_string(number) +
                                                 " has no log-log point between " + text(settings_.logLog.from) +
                                                 " and " + text(settings_.logLog.to) + " h of elapsed time");
        // The counts run over all periods, so a term's weight is shared by all its points and not
        // given to each period anew. They are read before p is moved from.
        changeCount_ += p.change.size();
        derivativeCount_ += p.derivative.size();
        latestTime_ = std::max(latestTime_, start + p.data.back().x);
        logLog_.push_back(std::move(p));
    }
    logLogCount_ = changeCount_ + derivativeCount_;
    // At least one point, and points are only listed under a positive weight, so totalWeight() is
    // above zero when summary() divides by it.
    if (size() == 0) throw ModelError("match", "nothing to match: give the history or log-log periods a weight");
}

// A term without points adds no residuals, so its weight is left out too.
double Misfit::totalWeight() const {
    double w = 0.0;
    if (!historyIndex_.empty()) w += settings_.history.weight;
    if (changeCount_) w += settings_.logLog.weight;
    if (derivativeCount_) w += settings_.logLog.derivativeWeight;
    return w;
}

// The order is fixed: history points first, then for each period its changes followed by its
// derivatives.
std::vector<double> Misfit::residuals(const std::vector<DataPoint>& modelHistory) const {
    std::vector<double> r;
    r.reserve(size());
    if (!historyIndex_.empty()) {
        // With weight 1 and 4 points w is 0.5; a misfit of 0.2 MPa at each gives residuals of 0.1
        // and a sum of squares of 0.04, which is 0.2² whatever the number of points.
        const double w = std::sqrt(settings_.history.weight / historyIndex_.size());
        for (std::size_t i : historyIndex_) r.push_back(w * (modelPressureAt(modelHistory, periods_, time_[i]) - pressure_[i]));
    }
    const double wc = changeCount_ ? std::sqrt(settings_.logLog.weight / changeCount_) : 0.0;
    const double wd = derivativeCount_ ? std::sqrt(settings_.logLog.derivativeWeight / derivativeCount_) : 0.0;
    for (const Period& p : logLog_) {
        const std::vector<DataPoint> model = modelLogLog(modelHistory, periods_, p.number, firstTime_);
        for (std::size_t k : p.change) {
            // A model without usable records gives NaN here, which logOf turns into its floor,
            // about -27.6, so the fit sees a large finite residual. For a scale of 2 MPa, a model
            // 10 % too high gives 2 · ln 1.1 = 0.19 MPa before the weight.
            const double m = logLogValueAt(model, p.data[k].x, false);
            r.push_back(wc * p.scale * (logOf(m) - std::log(p.data[k].y)));
        }
        for (std::size_t k : p.derivative) {
            const double m = logLogValueAt(model, p.data[k].x, true);
            r.push_back(wd * p.scale * (logOf(m) - std::log(p.data[k].z)));
        }
    }
    return r;
}

void Misfit::historyResiduals(const std::vector<DataPoint>& modelHistory, std::vector<double>& time,
                              std::vector<double>& residual) const {
    // Cleared first, so a caller may pass the same vectors again; the two stay parallel.
    time.clear();
    residual.clear();
    for (std::size_t i : historyIndex_) {
        time.push_back(time_[i]);
        residual.push_back(modelPressureAt(modelHistory, periods_, time_[i]) - pressure_[i]);
    }
}

MisfitSummary Misfit::summary(const std::vector<DataPoint>& modelHistory) const {
    MisfitSummary s;
    const std::vector<double> r = residuals(modelHistory);
    double sum = 0.0;
    for (double v : r) sum += v * v;
    // The sum of squares is twice the cost.
    s.objectiveRms = std::sqrt(sum / totalWeight());
    s.historyRms = s.changeRms = s.derivativeRms = kNaN;
    if (!historyIndex_.empty()) {
        double h = 0.0;
        for (std::size_t i : historyIndex_) {
            const double e = modelPressureAt(modelHistory, periods_, time_[i]) - pressure_[i];
            h += e * e;
        }
        s.historyRms = std::sqrt(h / historyIndex_.size());
    }
    double c = 0.0, d = 0.0;
    for (const Period& p : logLog_) {
        const std::vector<DataPoint> model = modelLogLog(modelHistory, periods_, p.number, firstTime_);
        for (std::size_t k : p.change) {
            // Neither weighted nor scaled, unlike in residuals(): the plain log ratio, close to
            // the relative error when small.
            const double e = logOf(logLogValueAt(model, p.data[k].x, false)) - std::log(p.data[k].y);
            c += e * e;
        }
        for (std::size_t k : p.derivative) {
            const double e = logOf(logLogValueAt(model, p.data[k].x, true)) - std::log(p.data[k].z);
            d += e * e;
        }
    }
    if (changeCount_) s.changeRms = std::sqrt(c / changeCount_);
    if (derivativeCount_) s.derivativeRms = std::sqrt(d / derivativeCount_);
    return s;
}


}  // namespace welltest::app
