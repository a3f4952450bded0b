// A gauge file read into the program's units: times in hours, pressures in
// MPa, each point with the line it came from and the number of readings it
// stands for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/DataUnits.h"
#include "data/ImportOptions.h"
#include "data/TimeStamps.h"

namespace welltest::app {

// How the file was understood, for the summary.
struct GaugeImportReport {
    std::string delimiter;
    bool decimalComma = false;
    std::optional<int> headerLine;
    int metadataLines = 0;
    std::string timeColumn;           // its name, or "column 1"
    std::string pressureColumn;
    std::string timeUnit;             // "h", "min", … or the date format
    std::string timeUnitSource;       // option, header, detected, assumed
    std::string pressureUnit;         // as the file has it
    std::string pressureUnitSource;   // option, header, metadata, assumed
    PressureReference reference = PressureReference::unstated;
    int rows = 0;                     // data rows read
    int duplicatesAveraged = 0;       // rows merged into the point before them
    int badRowsSkipped = 0;           // rows whose pressure was a word, not a reading
    int rowsSorted = 0;               // rows moved by --sort
    int duplicatesDropped = 0;        // rows repeating a reading, dropped by --drop-duplicates
    std::vector<std::string> warnings;  // doubtful but usable
    std::vector<std::string> notes;     // assumptions made (a unit taken as the program's)
};

struct GaugeData {
    std::string file;
    std::vector<double> time;       // h
    std::vector<double> pressure;   // MPa
    std::vector<int> line;          // the first line of the point in the file
    std::vector<int> count;         // readings the point stands for (averaged duplicates, decimation)
    // The first reading of each point whose readings share one time (and
    // were averaged); empty when none was. A rate change at that time puts
    // the first before it and the others after it.
    std::vector<double> firstReading;
    bool wholeMinutes = false;      // every stamp falls on a whole minute (a clock without seconds)
    // Date-time stamps: the microseconds of time 0 (at import, the first
    // stamp). None for times given as numbers.
    std::optional<std::int64_t> origin;
    DateFormat dateFormat = DateFormat::detect;  // the stamps' format, as given or found
    std::string datePattern;                     // DateFormat::pattern's
    bool zoned = false;                          // the stamps carry UTC offsets (and are placed in UTC)
    GaugeImportReport report;

    std::size_t size() const { return time.size(); }
};

// Reads a gauge file. Throws ModelError naming the file and line and what
// is wrong there; what is doubtful but usable goes into report.warnings.
GaugeData readGauge(const std::string& file, const GaugeImportOptions& options);

}  // namespace welltest::app
