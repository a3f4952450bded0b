/*
 * Turns the time column of a text table into hours, whether it holds date-times, spreadsheet day
 * numbers or plain numbers in a unit. A date and a clock time in neighbouring columns are joined
 * first, since that shifts the columns after them; then a column is looked up by name or number
 * and read. Date-times become hours from the first row's stamp, which is kept as the origin, while
 * plain numbers are only scaled to hours. A single time given as an option is read by similar
 * rules. Bad input ends in a ModelError that names the option or the file and line.
 */
#include "data/TimeColumn.h"

#include <algorithm>
#include <cctype>

#include "data/DataUnits.h"
#include "model/ModelFile.h"

namespace welltest::app {

namespace {

// The years a date-time of a gauge may fall in.
constexpr int kEarliestYear = 1900;
constexpr int kLatestYear = 2200;

// The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
// above 127 become where char is signed.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// "20240312 080000", "20240312T080000": a date-time without separators,
// which only a pattern reads.
bool compactStamp(const std::string& f) {
    std::size_t digits = 0;
    for (char c : f) {
        if (std::isdigit(static_cast<unsigned char>(c))) ++digits;
        else if (c != ' ' && c != 'T' && c != '_') return false;
    }
    // At least one separator is required: "20240312 080000" has 14 digits in 15 characters and
    // passes, "20240312" does not. The result only adds a hint to an error message.
    return digits >= 8 && digits < f.size();
}

}  // namespace

// Joins columns t and t + 1 in place and returns true, or returns false with the table untouched.
// The first row alone decides; after that, a row without a clock time is an error. Column indices
// beyond t drop by one, so look them up after this call: "2024-03-12", "08:00:00", "5.1" becomes
// "2024-03-12 08:00:00", "5.1".
bool joinDateAndClock(TextTable& table, std::size_t t) {
    if (table.rows.empty()) return false;
    const auto& first = table.rows.front().fields;
    // A colon in the first field means that the date already carries its clock time, so there is
    // nothing to join.
    if (t + 1 >= first.size() || !looksLikeDate(first[t]) || first[t].find(':') != std::string::npos ||
        !looksLikeClockTime(first[t + 1]))
        return false;
    // The header names the date and the clock time apart when it has as
    // many names as the rows have fields.
    if (!table.header.empty() && table.header.size() == first.size() && t + 1 < table.header.size()) {
        table.header[t] += " " + table.header[t + 1];
        table.header.erase(table.header.begin() + static_cast<std::ptrdiff_t>(t) + 1);
    }
    for (TextRow& row : table.rows) {
        if (row.fields.size() <= t + 1 || !looksLikeClockTime(row.fields[t + 1]))
            throw ModelError(at(table.file, row.line), "the date " + inQuotes(row.fields.size() > t ? row.fields[t] : "") +
                                                            " has no clock time after it, as the first row has");
        row.fields[t] += " " + row.fields[t + 1];
        row.fields.erase(row.fields.begin() + static_cast<std::ptrdiff_t>(t) + 1);
    }
    return true;
}

// Returns an index from 0 for a column given by its number from 1 or by its name. A text of digits
// alone is taken as a number, even if a header reads the same.
std::size_t columnIndex(const TextTable& table, const std::string& named, const std::string& what) {
    const std::size_t fields = table.rows.empty() ? 0 : table.rows.front().fields.size();
    const std::size_t columns = std::max(fields, table.header.size());
    if (!named.empty() && std::all_of(named.begin(), named.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        // More than six digits become 0, which the range check below refuses, so std::stol cannot
        // overflow.
        const long n = named.size() > 6 ? 0 : std::stol(named);
        if (n < 1 || static_cast<std::size_t>(n) > columns)
            throw ModelError(what, "the file has columns 1 to " + std::to_string(columns) + " (got " + named + ")");
        return static_cast<std::size_t>(n - 1);
    }
    const std::string where = table.headerLine ? at(table.file, *table.headerLine) : table.file;
    if (table.header.empty())
        throw ModelError(what, table.file + " has no header to find " + inQuotes(named) + " in: give the column's number");
    // An exact name, case aside, wins over any prefix: with "P" and "Pressure", "p" gives the
    // first column and "pres" the second. A prefix must fit exactly one header; "p" with
    // "Pressure" and "Pump" is refused as ambiguous.
    std::vector<std::size_t> matches;
    for (std::size_t i = 0; i < table.header.size(); ++i)
        if (lower(table.header[i]) == lower(named)) return i;
    for (std::size_t i = 0; i < table.header.size(); ++i)
        if (lower(table.header[i]).compare(0, named.size(), lower(named)) == 0) matches.push_back(i);
    if (matches.size() == 1) return matches.front();
    std::string names;
    for (const std::string& h : table.header) names += (names.empty() ? "" : ", ") + inQuotes(h);
    throw ModelError(where, std::string(matches.empty() ? "the header has no column " : "more than one column begins with ") +
                                inQuotes(named) + " (" + what + "; the columns are " + names + ")");
}

// Counts from 1, as columnIndex does for numbers, so a user can give the number shown back as an
// option.
std::string columnLabel(const TextTable& table, std::size_t column) {
    std::string s = "column " + std::to_string(column + 1);
    if (column < table.header.size()) s += " (" + inQuotes(table.header[column]) + ")";
    return s;
}

// The table must have at least one row, since the first decides how the whole column is read.
TimeValues readTimeColumn(const TextTable& table, std::size_t column, const TimeColumnOptions& options) {
    TimeValues out;
    const std::string name = column < table.header.size() ? table.header[column] : "";
    const TextRow& first = table.rows.front();
    if (first.fields.size() <= column)
        throw ModelError(at(table.file, first.line), "has no " + columnLabel(table, column) + " for the time");
    // Numbers in a column named for dates are spreadsheet day numbers when
    // they fall in the years a gauge may (1954 to 2119: 20000 to 80000).
    const auto firstNumber = parseNumber(first.fields[column], options.decimalComma);
    // An explicit unit turns the detection off, so the numbers are then read in that unit.
    // Otherwise 45363 under a header that names a date is a day number, while 12.5 there is an
    // elapsed time.
    const bool serial = options.dateFormat == DateFormat::serial ||
                        (options.dateFormat == DateFormat::detect && options.unit.empty() && namesDateColumn(name) &&
                         firstNumber && *firstNumber >= 20000.0 && *firstNumber <= 80000.0);
    out.stamps = serial || options.dateFormat == DateFormat::pattern || looksLikeDate(first.fields[column]);
    if (out.stamps) {
        if (!options.unit.empty())
            throw ModelError("--time-unit", "the times of " + table.file + " are date-times (" +
                                                inQuotes(first.fields[column]) + "), not numbers in a unit");
        // Stamps and their line numbers are gathered before any is parsed, because the format is
        // detected from the whole column.
        std::vector<std::string> stamps;
        std::vector<int> lines;
        for (const TextRow& row : table.rows) {
            if (row.fields.size() <= column)
                throw ModelError(at(table.file, row.line), "has no time (" + columnLabel(table, column) + ")");
            stamps.push_back(row.fields[column]);
            lines.push_back(row.line);
        }
        const DateFormat format = serial                                     ? DateFormat::serial
                                  : options.dateFormat == DateFormat::detect ? detectDateFormat(stamps, lines, table.file)
                                                                             : options.dateFormat;
        out.format = format;
        out.pattern = format == DateFormat::pattern ? options.datePattern : "";
        out.unit = format == DateFormat::pattern ? "\"" + options.datePattern + "\"" : dateFormatName(format);
        out.unitSource = options.dateFormat == DateFormat::detect ? "detected" : "option";
        std::int64_t origin = 0;
        // The subtraction is done in whole microseconds and only the difference becomes a double,
        // so no precision goes to the size of the stamps themselves. A stamp 30 minutes after the
        // first gives 0.5; one before it gives a negative value, as order is not checked here.
        for (std::size_t i = 0; i < stamps.size(); ++i) {
            std::optional<std::int64_t> us;
            if (format == DateFormat::serial) {
                if (const auto days = parseNumber(stamps[i], options.decimalComma)) us = serialDayStamp(*days);
            } else {
                us = parseStamp(stamps[i], format, options.datePattern);
            }
            if (!us)
                throw ModelError(at(table.file, lines[i]),
                                 inQuotes(stamps[i]) + (format == DateFormat::pattern ? " does not fit "
                                                                                      : " is no date-time of the form ") +
                                     stampFormText(format, options.datePattern) +
                                     (format == DateFormat::pattern ? " (a pattern reads whole seconds; a rate file of another "
                                                                      "format takes --rate-date-format)"
                                      : format == DateFormat::serial && options.dateFormat == DateFormat::detect
                                          ? " (the column " + inQuotes(name) + " began with one; give --date-format)"
                                          : std::string()));
            // A clock that lost its date (year 0000, a reset to 1900 or
            // 1970 is still a date) would put years between two readings.
            if (const int year = stampYear(*us); year < kEarliestYear || year > kLatestYear)
                throw ModelError(at(table.file, lines[i]), inQuotes(stamps[i]) + " is in the year " + std::to_string(year) +
                                                               ", outside " + std::to_string(kEarliestYear) + " to " +
                                                               std::to_string(kLatestYear) +
                                                               ": a gauge's clock that lost its date? Cut the row or correct it");
            if (i == 0) origin = *us;
            out.hours.push_back(static_cast<double>(*us - origin) / kMicrosecondsPerHour);
        }
        out.origin = origin;
        // Stamps with an offset are placed in UTC, those without on the
        // clock they were written on: a file that mixes them has no one clock.
        out.zoned = stampHasZone(stamps.front());
        // Each stamp is compared with the first, whose line the message quotes.
        for (std::size_t i = 1; i < stamps.size(); ++i)
            if (stampHasZone(stamps[i]) != out.zoned)
                throw ModelError(at(table.file, lines[i]),
                                 inQuotes(stamps[i]) + (out.zoned ? " has no UTC offset" : " has a UTC offset") +
                                     ", but the stamp of line " + std::to_string(lines[0]) + " (" + inQuotes(stamps[0]) +
                                     (out.zoned ? ") has one" : ") has none") + ": write every stamp with its offset, or none");
        return out;
    }
    // The unit comes from the option, failing that from the column's header, and failing both is
    // hours; unitSource records which.
    TimeUnit unit{"h", 1.0};
    out.unitSource = "assumed";
    if (!options.unit.empty()) {
        const auto u = timeUnitNamed(options.unit);
        if (!u) throw ModelError("--time-unit", "must be one of " + timeUnitList() + " (got " + inQuotes(options.unit) + ")");
        unit = *u;
        out.unitSource = "option";
    } else if (const auto u = timeUnitInName(name)) {
        unit = *u;
        out.unitSource = "header";
    }
    out.unit = unit.name;
    for (const TextRow& row : table.rows) {
        if (row.fields.size() <= column)
            throw ModelError(at(table.file, row.line), "has no time (" + columnLabel(table, column) + ")");
        const std::string& f = row.fields[column];
        const auto v = parseNumber(f, options.decimalComma);
        if (!v) {
            // Checked before the general message, so that a number such as "1,5" leads the user to
            // the right option.
            if (!options.decimalComma && looksLikeDecimalComma(f))
                throw ModelError(at(table.file, row.line), "the time " + inQuotes(f) + " has a decimal comma: give --decimal-comma");
            throw ModelError(at(table.file, row.line),
                             "the time " + inQuotes(f) + " is not a number" +
                                 (compactStamp(f)
                                      ? std::string(" (a date-time of a form of its own? give --date-format its pattern, such as "
                                                    "\"%Y%m%d %H%M%S\")")
                                      : std::string()));
        }
        // Unlike date-times, these are not shifted to begin at 0: the first row keeps its value,
        // and origin stays unset. With a toHours of 1/60, 90 becomes 1.5.
        out.hours.push_back(*v * unit.toHours);
    }
    return out;
}

// Fills either hours or stamp, never both, and the caller must see which one is set.
TimeInstant parseTimeInstant(const std::string& text, DateFormat format, const std::string& option,
                             const std::string& pattern) {
    TimeInstant t;
    // Numbers come first, whatever the format: 45363 means that many hours even beside a gauge of
    // day numbers. The decimal sign here is the point, whatever the file uses.
    if (const auto v = parseNumber(text, false)) {
        t.hours = *v;
        return t;
    }
    // With a pattern, ISO 8601 still takes precedence: a text that reads as ISO skips this branch
    // and is parsed below.
    if (format == DateFormat::pattern && !parseStamp(text, DateFormat::iso)) {
        t.stamp = parseStamp(text, format, pattern);
        if (!t.stamp)
            throw ModelError(option, inQuotes(text) + " is no ISO 8601 date-time and does not fit " + stampFormText(format, pattern));
        return t;
    }
    if (!looksLikeDate(text))
        throw ModelError(option, "must be a date-time (2024-03-01T08:00:00) or a number of hours (got " + inQuotes(text) + ")");
    // ISO 8601 says which field is which: it is read as such whatever the
    // gauge's own format.
    DateFormat f = parseStamp(text, DateFormat::iso) ? DateFormat::iso : format;
    // Beside a gauge of spreadsheet day numbers a date-time is read by its
    // own shape.
    const bool ofItsOwn = f == DateFormat::serial;
    // A plain number has already returned as hours, so the text here cannot be a day number.
    if (ofItsOwn) f = DateFormat::detect;
    if (f == DateFormat::detect) {
        try {
            // One stamp may not settle the order of day and month: 25/04/2024 can only be day
            // first, 03/04/2024 can be either. The option stands in for the file name, and the
            // error thrown is replaced by one that says what to give.
            f = detectDateFormat({text}, {0}, option);
        } catch (const ModelError&) {
            throw ModelError(option, inQuotes(text) + " reads as dd/mm/yyyy and as mm/dd/yyyy alike: " +
                                         (ofItsOwn ? "give it as ISO 8601" : "give --date-format dmy or mdy"));
        }
    }
    t.stamp = parseStamp(text, f);
    if (!t.stamp) throw ModelError(option, inQuotes(text) + " is no date-time of the form " + dateFormatName(f));
    return t;
}

}  // namespace welltest::app
