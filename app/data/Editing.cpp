/*
 * Changes a gauge series in place and returns a record with the kind of edit, its details and the
 * number of points before and after. Time, pressure, line and count are parallel arrays, so an
 * edit that drops or merges points must treat all four alike. Ranges and flow periods are compared
 * with the times as they stand, so the order of edits matters: after a shift of +2 h, cutting 5 to
 * 6 h removes what was read at 3 to 4 h.
 */
#include "data/Editing.h"

#include <cmath>
#include <map>

#include "data/FlowPeriodLists.h"
#include "model/ModelFile.h"
#include "output/NumberText.h"

namespace welltest::app {

namespace {

// Keeps the points for which keep(i) holds.
template <class Keep>
void keepPoints(GaugeData& d, Keep keep) {
    // n cannot pass i, so a kept point only moves down and keep(i) still sees the original values
    // at i.
    std::size_t n = 0;
    for (std::size_t i = 0; i < d.size(); ++i) {
        if (!keep(i)) continue;
        d.time[n] = d.time[i];
        d.pressure[n] = d.pressure[i];
        d.line[n] = d.line[i];
        d.count[n] = d.count[i];
        ++n;
    }
    d.time.resize(n);
    d.pressure.resize(n);
    d.line.resize(n);
    d.count.resize(n);
}

}  // namespace

EditRecord shiftTimes(GaugeData& data, double hours) {
    EditRecord r{"time shift", (hours >= 0 ? "+" : "") + shortest(hours) + " h", static_cast<int>(data.size()),
                 static_cast<int>(data.size())};
    for (double& t : data.time) t += hours;
    return r;
}

EditRecord cutRange(GaugeData& data, double from, double to) {
    EditRecord r{"cut", shortest(from) + " to " + shortest(to) + " h", static_cast<int>(data.size()), 0};
    keepPoints(data, [&](std::size_t i) { return !(data.time[i] >= from && data.time[i] <= to); });
    r.pointsAfter = static_cast<int>(data.size());
    return r;
}

EditRecord decimate(GaugeData& data, const std::vector<FlowPeriod>& periods, int perDecade) {
    EditRecord r{"decimation", std::to_string(perDecade) + " log-spaced bins per decade of elapsed time",
                 static_cast<int>(data.size()), 0};
    const std::vector<double> ends = periodEnds(periods);
    // The segment of a time: 0 for the static time (t ≤ 0), a for period a,
    // n + 1 after the last period; and its start.
    const auto segment = [&](double t) -> std::size_t {
        // A time equal to an end belongs to the segment before it. With ends 0, 24, 72, t = 24 is
        // in segment 1, and t = 30 is in segment 2 with 6 h elapsed.
        std::size_t s = 0;
        while (s < ends.size() && t > ends[s]) ++s;
        return s;
    };
    // Copied whole so that the file name, origin and report are carried over; only the four arrays
    // are rebuilt.
    GaugeData out = data;
    out.time.clear();
    out.pressure.clear();
    out.line.clear();
    out.count.clear();
    std::size_t i = 0;
    while (i < data.size()) {
        const std::size_t seg = segment(data.time[i]);
        std::size_t j = i;
        while (j < data.size() && segment(data.time[j]) == seg) ++j;
        // Points i … j−1 form one segment; its last point stays as it is.
        const double origin = seg == 0 ? 0.0 : ends[seg - 1];
        std::size_t k = i;
        while (k + 1 < j) {
            const double elapsed = std::fabs(data.time[k] - origin);
            // With 10 bins a decade, 1.0 h and 1.2 h fall in bin 0 and 1.5 h in bin 1. log10(0) is
            // minus infinity, so a point on the origin gets a bin below the others.
            const double bin = elapsed > 0 ? std::floor(std::log10(elapsed) * perDecade) : -1e300;
            double wt = 0, wp = 0;
            int n = 0;
            const int line = data.line[k];
            std::size_t m = k;
            // The first pass compares point k with its own bin, so at least one point is taken and
            // k moves on.
            for (; m + 1 < j; ++m) {
                const double e = std::fabs(data.time[m] - origin);
                const double b = e > 0 ? std::floor(std::log10(e) * perDecade) : -1e300;
                if (b != bin) break;
                // Weighted by count, so points already averaged keep their share: times 10 and 14
                // with counts 1 and 3 give (10 + 42) / 4 = 13.
                wt += data.time[m] * data.count[m];
                wp += data.pressure[m] * data.count[m];
                n += data.count[m];
            }
            out.time.push_back(wt / n);
            out.pressure.push_back(wp / n);
            out.line.push_back(line);
            out.count.push_back(n);
            k = m;
        }
        out.time.push_back(data.time[j - 1]);
        out.pressure.push_back(data.pressure[j - 1]);
        out.line.push_back(data.line[j - 1]);
        out.count.push_back(data.count[j - 1]);
        i = j;
    }
    data = std::move(out);
    r.pointsAfter = static_cast<int>(data.size());
    return r;
}

std::pair<double, double> parseRange(const std::string& text, const std::string& option) {
    const std::vector<double> v = parseNumberList(text, option);
    if (v.size() != 2) throw ModelError(option, "must be two times A,B in h (got " + std::to_string(v.size()) + " numbers)");
    // Written as a negated < so that two equal times are refused too.
    if (!(v[0] < v[1])) throw ModelError(option, "the first time must be before the second (got " + text + ")");
    return {v[0], v[1]};
}

}  // namespace welltest::app
