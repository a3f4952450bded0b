#include "output/LogLogData.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <stdexcept>

#include <welltest/welltest.h>

#include "output/NumberText.h"
#include "run/StdoutCapture.h"

namespace welltest::app {

std::optional<std::vector<DataPoint>> logLogOfPeriod(const std::vector<DataPoint>& history,
                                                     const std::vector<FlowPeriod>& periods, int period) {
    std::vector<double> durations, rates;
    for (const FlowPeriod& p : periods) {
        durations.push_back(p.duration);
        rates.push_back(p.rate);
    }
    std::vector<DataPoint> points;
    bool ok = false;
    {
        StdoutCapture quiet;
        ok = logLogPre(&history, &period, durations.data(), rates.data(), static_cast<int>(periods.size()), &points);
    }
    if (!ok) return std::nullopt;
    return points;
}

std::string periodLabel(const std::vector<FlowPeriod>& periods, int period) {
    const double q = periods.at(period - 1).rate;
    char buf[64];
    if (q == 0.0) std::snprintf(buf, sizeof buf, "period %d: shut-in", period);
    else std::snprintf(buf, sizeof buf, "period %d: rate %g", period, q);
    return buf;
}

LogLogCurve logLogCurve(const std::vector<DataPoint>& points, const std::string& label) {
    LogLogCurve c;
    c.label = label;
    for (std::size_t i = 0; i < points.size(); ++i) {
        c.elapsed.push_back(points[i].x);
        c.change.push_back(points[i].y);
        c.derivative.push_back(i + 1 < points.size() ? points[i].z : std::numeric_limits<double>::quiet_NaN());
    }
    return c;
}

void writeLogLogCsv(const std::filesystem::path& file, const std::vector<DataPoint>& points) {
    std::FILE* f = std::fopen(file.c_str(), "w");
    if (!f) throw std::runtime_error("cannot write " + file.string());
    std::fputs("elapsed_h,pressure_change_MPa,derivative_MPa,pressure_MPa,superposition_time\n", f);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const DataPoint& p = points[i];
        std::string line = shortest(p.x) + "," + shortest(p.y) + ",";
        if (i + 1 < points.size()) line += shortest(p.z);
        line += "," + (p.extra.empty() ? std::string() : shortest(p.extra[0])) + ",";
        if (p.extra.size() > 1) line += shortest(p.extra[1]);
        line += '\n';
        std::fputs(line.c_str(), f);
    }
    if (std::fclose(f) != 0) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace welltest::app
