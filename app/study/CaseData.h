// What a finished case left in its folder (wells.csv, loglog-WELL-pN.csv),
// read when first asked for: the source of the figures a study collects and
// of its plots.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <welltest/records.h>

#include "plot/LogLogPlot.h"

namespace welltest::app {

class CaseData {
public:
    explicit CaseData(std::filesystem::path folder) : folder_(std::move(folder)) {}
    const std::filesystem::path& folder() const { return folder_; }

    // The well's pressures (x time in h, y pressure in MPa); null when the
    // case has none.
    const std::vector<DataPoint>* history(const std::string& well);

    // The log-log data of one flow period of the well (from 1); null when
    // the case has none.
    const LogLogCurve* logLog(const std::string& well, int period);

private:
    std::filesystem::path folder_;
    std::map<std::string, std::optional<std::vector<DataPoint>>> histories_;
    std::map<std::pair<std::string, int>, std::optional<LogLogCurve>> logLogs_;
};

// Reads a loglog-WELL-pN.csv as `welltest run` writes it (elapsed time,
// pressure change, derivative, …; the derivative empty where there is
// none). Throws std::runtime_error naming the file and line.
LogLogCurve readLogLogCsv(const std::filesystem::path& file);

// Interpolation in logarithmic time, where well-test data are smooth:
// linear in ln t between nodes, log-log where both values are positive
// (`logValues`), linear in t before the first positive time. NaN outside
// the data and where a neighbour is NaN.
double interpolateInLogTime(const std::vector<double>& t, const std::vector<double>& v, double at, bool logValues);

}  // namespace welltest::app
