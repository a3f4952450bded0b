#include "diagnostics/LogLogDiagnostics.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "diagnostics/SuperpositionTime.h"

namespace welltest {

namespace {
// A difference quotient that is 0 rather than a non-number when the two
// superposition times coincide.
double slope(double dp, double dx) { return dx == 0.0 ? 0.0 : dp / dx; }
}  // namespace

LogLogStatus computeLogLogPoints(const std::vector<DataPoint>& history, int periodNumber,
                                 std::span<const double> durations,
                                 std::span<const double> rates,
                                 std::vector<DataPoint>& points) {
    const int a = periodNumber;
    if (a < 1 || static_cast<std::size_t>(a) > durations.size()) return LogLogStatus::periodOutOfRange;

    const FlowPeriodTable periods = makeFlowPeriodTable(durations, rates);
    // Equal neighbouring rates make every superposition weight infinite.
    if (a >= 2 && periods.rates[a] == periods.rates[a - 1]) return LogLogStatus::equalRates;

    const double start = periods.ends[a - 1];
    const double end = periods.ends[a];  // = start + D[a], formed as that same sum
    const std::size_t first = points.size();
    std::vector<double> times;  // the history times of the new records, as given
    double reference = 0.0;
    for (std::size_t j = 1; j < history.size(); ++j) {
        const double t = history[j].x;
        if (!(start < t && t <= end)) continue;
        if (points.size() == first) reference = history[j - 1].y;
        DataPoint record;
        record.x = t - start;
        record.y = std::fabs(history[j].y - reference);
        record.extra.reserve(2);
        record.extra.push_back(history[j].y);
        points.push_back(std::move(record));
        times.push_back(t);
    }

    const std::size_t g = points.size() - first;
    if (g < 2) return LogLogStatus::tooFewPoints;

    std::vector<double> X(g);
    for (std::size_t k = 0; k < g; ++k)
        X[k] = superpositionTime(periods, a, times[k]);

    DataPoint* r = points.data() + first;
    for (std::size_t k = 0; k < g; ++k) r[k].extra.push_back(X[k]);
    r[0].z = r[0].y;
    for (std::size_t k = 1; k + 2 < g; ++k)
        r[k].z = slope(r[k + 1].y - r[k - 1].y, X[k + 1] - X[k - 1]);
    // The last two records have no right-hand neighbour worth trusting: both
    // take the backward difference.
    for (std::size_t k = (g >= 3 ? g - 2 : 1); k < g; ++k)
        r[k].z = slope(r[k].y - r[k - 1].y, X[k] - X[k - 1]);
    return LogLogStatus::produced;
}

}  // namespace welltest
