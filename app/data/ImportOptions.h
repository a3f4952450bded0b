// The options of every command that reads measured data: how to read the
// gauge file, where the rates come from, the time zero of the test and the
// edits, as one record with one function that registers them on a command.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace welltest::app {

// How to read a gauge (pressure) file.
struct GaugeImportOptions {
    std::string delimiter = "detect";  // comma, semicolon, tab, space, detect
    bool decimalComma = false;
    std::optional<int> headerLine;     // from 1; 0 = no header; none: found
    std::string timeColumn;            // a name or a number from 1; empty: the first column
    std::string pressureColumn;        // a name or a number; empty: the header's pressure column, else the next after the time
    std::string timeUnit;              // h, min, s, d; empty: from the header, else h
    std::string dateFormat = "detect"; // iso, dmy, mdy, detect (ambiguous dates are refused)
    std::string pressureUnit;          // MPa, kPa, bar, psia, psig …; empty: from the header, else MPa
    bool refuseDuplicates = false;     // repeated times: refused instead of averaged
    bool sort = false;                 // rows out of time order sorted instead of refused
    bool dropDuplicates = false;       // a row repeating a reading (time and pressure) dropped instead of averaged
    bool refuseBadRows = false;        // rows whose pressure is a word ("Bad Input"): refused instead of skipped
};

// How to read a rate-history file.
struct RateImportOptions {
    std::string delimiter = "detect";
    bool decimalComma = false;
    std::string timeColumn;            // empty: the first column
    std::string rateColumn;            // empty: the header's rate column, else the next after the time
    std::string timeUnit;              // as for the gauge
    std::string dateFormat = "detect";
    std::string rateUnit;              // m3/d, bbl/d, Mscf/d …; empty: from the header, else unstatedRateUnit
    std::string unstatedRateUnit;      // the unit of a file that states none; empty: m3/d
    std::string kindColumn;            // the periods' kinds (PeriodKind.h); empty: a column named Kind, Type or Test, if any
};

// --decimate's value for "decimate a dense record only": a series of more
// than kDenseRecord points is averaged into kDenseBinsPerDecade log-spaced
// bins per decade (what the derivative, the line search and the plots
// need), a sparser one kept as it is.
inline constexpr int kAutomaticDecimation = -1;
inline constexpr std::size_t kDenseRecord = 5000;
inline constexpr int kDenseBinsPerDecade = 30;

// Changes made to the measured series before it is analysed, applied in
// this order: shift, spikes dropped, cuts, decimation.
struct EditOptions {
    double timeShift = 0.0;               // h added to every gauge time
    bool dropOutliers = false;            // remove the spikes found (after the shift, before the cuts)
    std::vector<std::string> cuts;        // "A,B": remove the points from A to B h
    int decimatePerDecade = 0;            // 0: none; kAutomaticDecimation; else log-spaced bins per decade of each period's elapsed time
};

struct DataImportOptions {
    GaugeImportOptions gauge;
    std::string ratesFile;                // a rate history …
    RateImportOptions rates;
    std::string rateDecimal;              // the rate file's decimal mark: point, comma; empty: the gauge's (else a point when it fits)
    std::string durations;                // … or the flow periods as lists: "24,48"
    std::string rateList;                 // "50,0" (m3/d, or listRateUnit)
    std::string listRateUnit;             // the unit of rateList; empty: m3/d
    std::string timeZero;                 // a date-time or a number of hours; empty: from the rates, else the gauge's start
    EditOptions edits;
};

// Registers the options on a command: the gauge-file options, --rates-file
// (with its --rate-* options) or --durations and --rates, --time-zero and
// the edits. The caller checks that one of the two rate sources was given
// (see requireRateSource).
void addDataImportOptions(CLI::App& command, DataImportOptions& options);

// Throws ModelError unless exactly one rate source was given.
void requireRateSource(const DataImportOptions& options);

}  // namespace welltest::app
