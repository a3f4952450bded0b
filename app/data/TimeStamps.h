// Date-time stamps of gauge and rate files: ISO 8601
// (2024-03-01T08:00:00, a space for the T, seconds optional, fractions of
// seconds, Z or an offset), dd/mm/yyyy HH:MM:SS and mm/dd/yyyy HH:MM:SS (with
// '/', '.' or '-' between the date's fields; a two-digit year, 70 to 99 being
// 1970 to 1999; the month by its name, 14-May-2024, which fixes the order; a
// 12-hour clock with AM or PM), spreadsheet day numbers (days since
// 1899-12-30 with the time of day as the fraction: 45363.3333 is
// 2024-03-12T08:00:00, what Excel and LibreOffice store when a date cell is
// exported as a number), and a strftime-like pattern of the user's
// ("%d.%m.%Y %H:%M:%S"). Parsed by Howard Hinnant's
// date library; a stamp is kept as microseconds since 1970-01-01 on the
// clock it was written in (an offset, when given, is taken off so that
// stamps with different offsets compare).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace welltest::app {

enum class DateFormat { detect, iso, dayMonthYear, monthDayYear, serial, pattern };

// "iso", "dmy" (or "dd/mm/yyyy"), "mdy" (or "mm/dd/yyyy"), "serial",
// "detect", or a pattern: any text holding a '%'.
std::optional<DateFormat> dateFormatNamed(const std::string& text);
// "ISO 8601", "dd/mm/yyyy", "mm/dd/yyyy", "spreadsheet day numbers", "pattern".
const char* dateFormatName(DateFormat format);
// "must be iso, dmy, mdy, serial, detect or a pattern …" for an option's
// message.
std::string dateFormatChoices();

// What is wrong with a pattern (empty: nothing): a directive the program
// does not read, or no year, month and day (or day of the year). The
// directives: %Y %y %m %b (a month's name) %d %j %H %I %p %M %S (whole
// seconds) %z (a UTC offset) %%; any other character stands for itself.
std::string datePatternProblem(const std::string& pattern);

// The form stamps of a format take, for messages: "yyyy-mm-ddTHH:MM:SS",
// "dd/mm/yyyy HH:MM:SS", "spreadsheet day numbers (45363.3333)", the pattern.
std::string stampFormText(DateFormat format, const std::string& pattern = "");

// Spreadsheet day numbers as microseconds since 1970 (rounded to the
// millisecond, what a spreadsheet's double keeps of a time of day); none
// below 61 (1900-03-01, before which the 1900 system counts a 29 February
// that was not) or not finite.
std::optional<std::int64_t> serialDayStamp(double days);

// Whether a column's name says it holds dates ("Date", "Date Time",
// "Timestamp"): numbers in it may be spreadsheet day numbers.
bool namesDateColumn(const std::string& name);

// Whether the text begins like a date of one of the formats.
bool looksLikeDate(const std::string& text);
// Whether the text is a clock time alone ("08:00:00", "8:00").
bool looksLikeClockTime(const std::string& text);

// Whether the stamp carries its zone: a trailing Z or a UTC offset
// ("+02:00", "-0500").
bool stampHasZone(const std::string& text);

// The microseconds of a stamp in the given format (not detect; `pattern`
// for DateFormat::pattern); none when it is not a valid stamp of that
// format.
std::optional<std::int64_t> parseStamp(const std::string& text, DateFormat format, const std::string& pattern = "");

// The format of a list of stamps. ISO stamps say so by their shape; for
// day/month stamps, a first field above 12 makes them dd/mm, a second one
// above 12 mm/dd. Throws ModelError (naming `where` and the lines of the
// stamps that decide, or that they cannot) when the stamps fit neither or
// both. `lines` holds the line number of every stamp.
DateFormat detectDateFormat(const std::vector<std::string>& stamps, const std::vector<int>& lines,
                            const std::string& where);

// "2024-03-01T08:00:00" (with fractions of seconds when there are some).
std::string formatStamp(std::int64_t microseconds);

// The calendar year of a stamp (microseconds since 1970-01-01 UTC).
int stampYear(std::int64_t microseconds);

inline constexpr double kMicrosecondsPerHour = 3.6e9;

}  // namespace welltest::app
