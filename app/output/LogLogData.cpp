/*
 * Turns durations and rates into checked flow periods, has logLogPre compute the log-log records
 * of one period of a history, and shapes such records for a plot or a CSV file. A record carries
 * elapsed time in x, pressure change in y and derivative in z, with pressure and superposition
 * time as optional entries in extra. Periods are numbered from 1 throughout.
 */
#include "output/LogLogData.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <stdexcept>

#include <welltest/welltest.h>

#include "model/ModelFile.h"
#include "output/CheckedFile.h"
#include "output/NumberText.h"
#include "run/StdoutCapture.h"

namespace welltest::app {

std::optional<std::vector<DataPoint>> logLogOfPeriod(const std::vector<DataPoint>& history,
                                                     const std::vector<FlowPeriod>& periods, int period) {
    // logLogPre takes the periods as two plain arrays with one shared count, so both are filled in
    // step.
    std::vector<double> durations, rates;
    for (const FlowPeriod& p : periods) {
        durations.push_back(p.duration);
        rates.push_back(p.rate);
    }
    std::vector<DataPoint> points;
    bool ok = false;
    {
        // The inner block limits the capture to the library call.
        StdoutCapture quiet;
        ok = logLogPre(&history, &period, durations.data(), rates.data(), static_cast<int>(periods.size()), &points);
    }
    if (!ok) return std::nullopt;
    return points;
}

std::vector<FlowPeriod> flowPeriodsFrom(const std::vector<double>& durations, const std::vector<double>& rates,
                                        const std::string& durationsField, const std::string& ratesField) {
    // Compared first, since the loop below indexes rates with positions taken from durations.
    if (durations.size() != rates.size())
        throw ModelError(ratesField, "needs one rate per duration (" + std::to_string(durations.size()) + " durations, " +
                                         std::to_string(rates.size()) + " rates)");
    if (durations.empty() || durations.size() > static_cast<std::size_t>(kMaxFlowPeriodsPerWell))
        throw ModelError(durationsField, "needs 1 to " + std::to_string(kMaxFlowPeriodsPerWell) + " flow periods");
    std::vector<FlowPeriod> periods;
    for (std::size_t i = 0; i < durations.size(); ++i) {
        const std::string entry = "entry " + std::to_string(i + 1);
        // The comparison with zero is false for a NaN, so the negated test refuses it along with
        // zero, negative and infinite durations.
        if (!(durations[i] > 0.0 && std::isfinite(durations[i])))
            throw ModelError(durationsField, "every duration must be positive and finite (" + entry + " is " +
                                                 shortest(durations[i]) + ")");
        // A NaN rate gave NaN derivatives where the program refuses it.
        if (!std::isfinite(rates[i]))
            throw ModelError(ratesField, "every rate must be a finite number (" + entry + " is " + shortest(rates[i]) + ")");
        // Rates are compared exactly and only with the period before: 50, 50 is refused, while 50,
        // 0, 50 passes.
        if (i > 0 && rates[i] == rates[i - 1])
            throw ModelError(ratesField, "period " + std::to_string(i + 1) + " has the rate of the period before; merge them");
        periods.push_back({durations[i], rates[i]});
    }
    return periods;
}

std::string periodLabel(const std::vector<FlowPeriod>& periods, int period) {
    // at() throws std::out_of_range for a period outside the list; period 0 becomes a huge index
    // and throws too.
    const double q = periods.at(period - 1).rate;
    char buf[64];
    // Only a rate of exactly zero reads as shut-in. Other rates are shortened by %g to six
    // significant digits, so 1234567 shows as 1.23457e+06.
    if (q == 0.0) std::snprintf(buf, sizeof buf, "period %d: shut-in", period);
    else std::snprintf(buf, sizeof buf, "period %d: rate %g", period, q);
    return buf;
}

LogLogCurve logLogCurve(const std::vector<DataPoint>& points, const std::string& label) {
    LogLogCurve c;
    c.label = label;
    // The three lists grow together, so one index addresses the same record in each.
    for (std::size_t i = 0; i < points.size(); ++i) {
        c.elapsed.push_back(points[i].x);
        c.change.push_back(points[i].y);
        c.derivative.push_back(points[i].z);
    }
    return c;
}

void writeLogLogCsv(const std::filesystem::path& file, const std::vector<DataPoint>& points,
                    const std::string& changeUnit, const std::string& pressureUnit) {
    CheckedFile out(file);
    out.write("elapsed_h,pressure_change_" + changeUnit + ",derivative_" + changeUnit + ",pressure_" + pressureUnit +
              ",superposition_time\n");
    for (std::size_t i = 0; i < points.size(); ++i) {
        const DataPoint& p = points[i];
        std::string line = shortest(p.x) + "," + shortest(p.y) + ",";
        line += shortest(p.z);
        // A value missing from extra leaves its cell empty but keeps the commas, so every row has
        // five columns: a record with x, y, z = 1, 2, 3 and no extra gives "1,2,3,,".
        line += "," + (p.extra.empty() ? std::string() : shortest(p.extra[0])) + ",";
        if (p.extra.size() > 1) line += shortest(p.extra[1]);
        line += '\n';
        out.write(line);
    }
    out.close();
}

}  // namespace welltest::app
