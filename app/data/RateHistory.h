// A rate history read from a file: on each row the time a rate begins (or
// the duration of the rate) and the rate, in m³/d, bbl/d or gas units; a
// last row with a time and no rate marks the end of the last rate. Turned
// into the flow periods the program analyses and simulates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/ImportOptions.h"
#include "data/PeriodKind.h"
#include "model/Model.h"

namespace welltest::app {

// The largest rate accepted, m³/d (a hundred million: far beyond any well,
// gas at standard conditions included).
inline constexpr double kLargestRate = 1e8;

struct RateHistory {
    std::string file;
    std::vector<double> start;              // h on the file's clock (date-times: hours from origin)
    std::vector<double> rate;               // m³/d
    std::vector<int> line;
    std::optional<double> end;              // h, from a last row without a rate, or the sum of durations
    std::optional<std::int64_t> origin;     // date-times: the microseconds of hour 0 (the first row)
    bool zoned = false;                     // date-times with UTC offsets
    std::string rateUnit;                   // as the file has it
    std::string rateUnitSource;             // option, header, assumed
    bool gas = false;                       // the unit is a gas volume at standard conditions
    bool durations = false;                 // the file gave durations rather than start times
    std::string timeUnit;
    std::vector<PeriodKind> kind;           // each row's, when the file has a kind column
    std::string kindColumn;                 // its header
};

// Throws ModelError naming the file and line.
RateHistory readRateHistory(const std::string& file, const RateImportOptions& options);

// The flow periods of the history from its first non-zero rate on (rows of
// rate 0 before it are the static time before the test), neighbouring rows
// of equal rate merged. The last period ends at the history's own end, or
// at `end` (h on the file's clock) when it has none; throws when neither
// is known or the end is not after the last start.
struct RateSchedule {
    std::vector<FlowPeriod> periods;
    std::vector<PeriodKind> kinds;     // each period's, when the file marks them
    double zero = 0.0;                 // h on the file's clock where period 1 begins
    int zeroLine = 0;                  // the row of that rate
    std::vector<std::string> notes;    // merged rows, dropped static rows
};
RateSchedule rateSchedule(const RateHistory& history, std::optional<double> end);

// The flow periods of a rate file for a model: `lastDuration` (h) ends the
// last rate when the file does not. Throws ModelError naming `field`, the
// file and its line.
std::vector<FlowPeriod> flowPeriodsFromRateFile(const std::string& file, const RateImportOptions& options,
                                                std::optional<double> lastDuration, const std::string& field);

}  // namespace welltest::app
