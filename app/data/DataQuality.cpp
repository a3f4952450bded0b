/*
 * Looks for gaps and spikes in a gauge record, can take the spikes out, and words the findings.
 * findDataQuality runs findGaps over the whole record and findSpikes over each stretch between
 * rate changes, collecting both in one DataQuality. dropOutliers relies on the spikes' positions
 * in the series, so it needs the very series they were found in, not yet shortened. qualityLines
 * words a spike by whether outliersDropped is set, so its text depends on being called before or
 * after the drop.
 */
#include "data/DataQuality.h"

#include <algorithm>
#include <cmath>

#include "output/NumberText.h"

namespace welltest::app {

namespace {

// Takes a copy, because nth_element reorders it.
double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    const std::size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
    const double upper = v[mid];
    if (v.size() % 2 == 1) return upper;
    // Everything before mid is now no larger than upper, so the largest of it is the lower middle
    // value: {4, 1, 3, 2} gives upper 3 and lower 2, hence 2.5.
    return 0.5 * (upper + *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid)));
}

constexpr double kGapFactor = 10.0;
constexpr double kShortestGap = 0.1;  // h
constexpr int kGapWindow = 10;
constexpr int kTrendPairs = 3;
constexpr double kNoiseMultiple = 10.0;
constexpr double kRangeFraction = 0.02;

void findGaps(const GaugeData& g, DataQuality& q) {
    const std::size_t n = g.size();
    if (n < 3) return;
    std::vector<double> dt(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) dt[i] = g.time[i + 1] - g.time[i];
    for (std::size_t i = 0; i < dt.size(); ++i) {
        if (dt[i] < kShortestGap) continue;
        // The windows stop at the ends of the record and leave out interval i itself, which would
        // otherwise raise its own yardstick.
        const std::size_t b0 = i >= kGapWindow ? i - kGapWindow : 0, a1 = std::min(dt.size(), i + 1 + kGapWindow);
        const std::vector<double> before(dt.begin() + static_cast<std::ptrdiff_t>(b0), dt.begin() + static_cast<std::ptrdiff_t>(i));
        const std::vector<double> after(dt.begin() + static_cast<std::ptrdiff_t>(i + 1), dt.begin() + static_cast<std::ptrdiff_t>(a1));
        if (before.size() + after.size() < 3) continue;
        // The larger median keeps a change of sampling rate from counting as a gap: with 0.01 h
        // before and 0.5 h after, a 0.5 h interval is measured against 0.5. An empty side has
        // median 0 and drops out.
        const double usual = std::max(median(before), median(after));
        if (dt[i] > kGapFactor * usual)
            q.gaps.push_back({g.time[i], g.time[i + 1], g.line.empty() ? 0 : g.line[i], g.line.empty() ? 0 : g.line[i + 1]});
    }
}

// The points [first, last) of one flow period (or of the static time).
void findSpikes(const GaugeData& g, std::size_t first, std::size_t last, double start, DataQuality& q) {
    // Elapsed time from a little before the period's start, so that a
    // reading at the start itself has a logarithm.
    const double origin = start - 1e-6;
    // Seven readings are the fewest that give one of them all three pairs of neighbours.
    if (last - first < 2 * kTrendPairs + 1) return;
    // NaN marks a reading without a residual. The first two and last two of a stretch stay so, as
    // they have fewer than two pairs.
    std::vector<double> residual(last - first, NAN);
    double low = INFINITY, high = -INFINITY;
    for (std::size_t i = first; i < last; ++i) {
        low = std::min(low, g.pressure[i]);
        high = std::max(high, g.pressure[i]);
        std::vector<double> trend;
        for (std::size_t j = 1; j <= kTrendPairs; ++j) {
            if (i < first + j || i + j >= last) break;
            const std::size_t a = i - j, b = i + j;
            // In log elapsed time, where a period's response is smooth.
            const auto x = [&](std::size_t m) { return std::log(g.time[m] - origin); };
            // The share of the way from a to b in log time: elapsed times 1, 2 and 4 h give 0.5,
            // where plain time would give 1/3.
            const double w = (x(i) - x(a)) / (x(b) - x(a));
            trend.push_back(g.pressure[a] + (g.pressure[b] - g.pressure[a]) * w);
        }
        if (trend.size() >= 2) residual[i - first] = g.pressure[i] - median(trend);
    }
    std::vector<double> absolute;
    for (double r : residual)
        if (std::isfinite(r)) absolute.push_back(std::fabs(r));
    // Too few residuals give no noise level. Since four readings have none, a stretch needs at
    // least nine.
    if (absolute.size() < 5) return;
    // The factor turns the median absolute residual into a standard deviation for normally
    // distributed noise, and a few spikes hardly move it.
    const double sigma = 1.4826 * median(absolute);
    // With σ = 0.005 MPa and a range of 10 MPa the limits are 0.05 and 0.2, so 0.2 holds. The
    // range part keeps a very quiet gauge from turning small wiggles into spikes.
    const double limit = std::max(kNoiseMultiple * sigma, kRangeFraction * (high - low));
    // A constant pressure gives a limit of 0; written this way the test also stops on NaN.
    if (!(limit > 0.0)) return;
    // A spike stands alone: its neighbours lie on the trend, where a bend of
    // the trend itself puts several in a row off it.
    const auto offTrend = [&](std::size_t k) { return std::isfinite(residual[k]) && std::fabs(residual[k]) > limit; };
    for (std::size_t k = 0; k < residual.size(); ++k)
        if (offTrend(k) && !(k > 0 && offTrend(k - 1)) && !(k + 1 < residual.size() && offTrend(k + 1))) {
            const std::size_t i = first + k;
            q.spikes.push_back({i, g.time[i], residual[k], g.line.empty() ? 0 : g.line[i]});
        }
}

}  // namespace

DataQuality findDataQuality(const GaugeData& g, const std::vector<FlowPeriod>& periods) {
    DataQuality q;
    q.assessed = true;
    q.duplicatesAveraged = g.report.duplicatesAveraged;
    findGaps(g, q);
    // Trends within the static time and each period; a rate change is no spike.
    std::vector<double> ends{0.0};
    for (const FlowPeriod& p : periods) ends.push_back(ends.back() + p.duration);
    std::size_t first = 0;
    // One round more than there are boundaries: durations 10 and 5 give ends 0, 10, 15, hence the
    // time up to 0, two periods, and whatever follows 15 h.
    for (std::size_t k = 0; k <= ends.size() && first < g.size(); ++k) {
        // A reading exactly at a boundary belongs to the stretch that ends there.
        const double end = k < ends.size() ? ends[k] : INFINITY;
        std::size_t last = first;
        while (last < g.size() && g.time[last] <= end) ++last;
        // The static time has no start of its own, so an hour before the first reading stands in
        // and keeps the logarithms defined.
        findSpikes(g, first, last, k == 0 ? g.time.front() - 1.0 : ends[k - 1], q);
        first = last;
    }
    return q;
}

void dropOutliers(GaugeData& g, DataQuality& q) {
    std::vector<bool> drop(g.size(), false);
    for (const DataSpike& s : q.spikes) drop[s.index] = true;
    // The readings kept are moved forward in place. kept never passes i, so nothing is overwritten
    // before it has been read.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < g.size(); ++i) {
        if (drop[i]) continue;
        g.time[kept] = g.time[i];
        g.pressure[kept] = g.pressure[i];
        // line and count may be shorter than the series or empty, so each is checked before it is
        // touched.
        if (i < g.line.size()) g.line[kept] = g.line[i];
        if (i < g.count.size()) g.count[kept] = g.count[i];
        ++kept;
    }
    g.time.resize(kept);
    g.pressure.resize(kept);
    if (g.line.size() > kept) g.line.resize(kept);
    if (g.count.size() > kept) g.count.resize(kept);
    q.outliersDropped = static_cast<int>(q.spikes.size());
}

std::vector<std::string> qualityLines(const DataQuality& q) {
    std::vector<std::string> out;
    for (const DataGap& gap : q.gaps)
        out.push_back("gap of " + significant(gap.to - gap.from, 3) + " h in the record, from " + significant(gap.from, 6) +
                      " h (line " + std::to_string(gap.fromLine) + ") to " + significant(gap.to, 6) + " h (line " +
                      std::to_string(gap.toLine) + ")");
    for (const DataSpike& s : q.spikes)
        out.push_back(std::string(q.outliersDropped ? "spike dropped" : "spike") + " at " + significant(s.time, 6) +
                      " h (line " + std::to_string(s.line) + "): " + significant(s.deviation, 3) +
                      " MPa off the local trend" + (q.outliersDropped ? "" : " (--drop-outliers removes it)"));
    if (q.duplicatesAveraged > 0)
        out.push_back(std::to_string(q.duplicatesAveraged) + " reading(s) at a time already read were averaged into it");
    return out;
}

}  // namespace welltest::app
