/*
 * Reads a case's CSV files on demand and keeps the parsed data in maps, where an empty optional
 * records that nothing was found. The pointers handed out refer into those maps and live as long
 * as the CaseData object. Interpolation works on plain time and value vectors, such as the columns
 * of a log-log curve, and uses NaN for a missing value.
 */
#include "study/CaseData.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <stdexcept>

#include "output/HistoryCsv.h"

namespace welltest::app {

namespace fs = std::filesystem;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An empty cell is a missing value and leaves ok as it was; otherwise the whole cell must be a
// number, so "1.5x" clears ok.
double field(const std::string& text, bool& ok) {
    if (text.empty()) return kNaN;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    ok = ok && end && *end == '\0';
    return v;
}

}  // namespace

const std::vector<DataPoint>* CaseData::history(const std::string& well) {
    // Only the first request for a well adds an entry and looks at the disk; later ones get the
    // remembered answer, even if the file has appeared since.
    auto [it, added] = histories_.try_emplace(well);
    if (added) {
        const fs::path file = folder_ / "wells.csv";
        std::error_code ec;
        if (fs::exists(file, ec)) {
            try {
                it->second = readHistoryCsv(file.string(), well);
            } catch (const std::exception&) {
                // no such column: the case has no history for this well
            }
        }
    }
    return it->second ? &*it->second : nullptr;
}

const LogLogCurve* CaseData::logLog(const std::string& well, int period) {
    auto [it, added] = logLogs_.try_emplace({well, period});
    if (added) {
        const fs::path file = folder_ / ("loglog-" + well + "-p" + std::to_string(period) + ".csv");
        std::error_code ec;
        if (fs::exists(file, ec)) it->second = readLogLogCsv(file);
    }
    return it->second ? &*it->second : nullptr;
}

LogLogCurve readLogLogCsv(const fs::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    LogLogCurve curve;
    std::string line;
    std::getline(in, line);  // header
    for (int number = 2; std::getline(in, line); ++number) {
        if (line.empty()) continue;
        std::vector<std::string> cells;
        std::size_t from = 0;
        for (std::size_t comma; (comma = line.find(',', from)) != std::string::npos; from = comma + 1)
            cells.push_back(line.substr(from, comma - from));
        // The text after the last comma is a cell too: "1,2," gives three cells, the last empty,
        // and so a NaN derivative.
        cells.push_back(line.substr(from));
        bool ok = cells.size() >= 3;
        if (ok) {
            curve.elapsed.push_back(field(cells[0], ok));
            curve.change.push_back(field(cells[1], ok));
            curve.derivative.push_back(field(cells[2], ok));
        }
        if (!ok) throw std::runtime_error(file.string() + ":" + std::to_string(number) + ": not a log-log record");
    }
    return curve;
}

double interpolateInLogTime(const std::vector<double>& t, const std::vector<double>& v, double at, bool logValues) {
    // Written as negated comparisons so that a NaN time is rejected as well.
    if (t.empty() || !(at >= t.front()) || !(at <= t.back())) return kNaN;
    const auto hi = std::lower_bound(t.begin(), t.end(), at);
    const std::size_t j = static_cast<std::size_t>(hi - t.begin());
    if (t[j] == at) return v[j];
    const std::size_t i = j - 1;  // t[i] < at < t[j]
    const double a = v[i], b = v[j];
    if (std::isnan(a) || std::isnan(b)) return kNaN;
    // A logarithm of at / t[i] needs a positive t[i].
    if (!(t[i] > 0.0)) return a + (b - a) * (at - t[i]) / (t[j] - t[i]);
    // For t = 1 and 100 with values 10 and 1000, at = 10 gives s = 0.5: 100 with logValues, 505
    // without.
    const double s = std::log(at / t[i]) / std::log(t[j] / t[i]);
    if (logValues && a > 0.0 && b > 0.0) return a * std::pow(b / a, s);
    return a + (b - a) * s;
}

}  // namespace welltest::app
