// The time column of a gauge or rate file: numbers in a unit (h, min, s, d)
// from some start, or date-time stamps, possibly written as a date and a
// clock time in two fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/DelimitedText.h"
#include "data/TimeStamps.h"

namespace welltest::app {

// Merges a date field and the clock-time field after it into one field on
// every row (and their two names, when the header has both), so that a date
// and a time count as one column. Returns whether it did.
bool joinDateAndClock(TextTable& table, std::size_t timeColumn);

// The index of the column a user named: a number from 1, or a name
// (compared without regard to case, or a unique beginning of one). `what`
// names the option in messages.
std::size_t columnIndex(const TextTable& table, const std::string& named, const std::string& what);

// "column 2 (\"Pressure (psia)\")" or "column 2".
std::string columnLabel(const TextTable& table, std::size_t column);

struct TimeColumnOptions {
    std::string unit;                          // empty: from the column's name, else hours
    DateFormat dateFormat = DateFormat::detect;
    std::string datePattern;                   // DateFormat::pattern's
    bool decimalComma = false;
};

struct TimeValues {
    std::vector<double> hours;            // per row
    std::optional<std::int64_t> origin;   // stamps: the microseconds of hours = 0, the first row's stamp
    bool stamps = false;
    bool zoned = false;                   // stamps: every one carries a UTC offset or Z (a mix is refused)
    DateFormat format = DateFormat::detect;  // stamps: the format they were read in
    std::string pattern;                  // DateFormat::pattern's
    std::string unit;                     // "h", "min" … or the date format's name
    std::string unitSource;               // "option", "header", "assumed"
};

// Reads the column on every row. Throws ModelError naming the line of a
// value that is no time.
TimeValues readTimeColumn(const TextTable& table, std::size_t column, const TimeColumnOptions& options);

// A date-time or a number of hours given on the command line (--time-zero).
struct TimeInstant {
    std::optional<std::int64_t> stamp;  // microseconds
    double hours = 0.0;                 // when no stamp
};
TimeInstant parseTimeInstant(const std::string& text, DateFormat format, const std::string& option,
                             const std::string& pattern = "");

}  // namespace welltest::app
