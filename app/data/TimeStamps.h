// Date-time stamps of gauge and rate files: ISO 8601
// (2024-03-01T08:00:00, a space for the T, seconds optional, fractions of
// seconds, Z or an offset), dd/mm/yyyy HH:MM:SS and mm/dd/yyyy HH:MM:SS (with
// '/', '.' or '-' between the date's fields; a two-digit year, 70 to 99 being
// 1970 to 1999; the month by its name, 14-May-2024, which fixes the order; a
// 12-hour clock with AM or PM). Parsed by Howard Hinnant's
// date library; a stamp is kept as microseconds since 1970-01-01 on the
// clock it was written in (an offset, when given, is taken off so that
// stamps with different offsets compare).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace welltest::app {

enum class DateFormat { detect, iso, dayMonthYear, monthDayYear };

// "iso", "dmy" (or "dd/mm/yyyy"), "mdy" (or "mm/dd/yyyy"), "detect".
std::optional<DateFormat> dateFormatNamed(const std::string& text);
// "ISO 8601", "dd/mm/yyyy", "mm/dd/yyyy".
const char* dateFormatName(DateFormat format);

// Whether the text begins like a date of one of the formats.
bool looksLikeDate(const std::string& text);
// Whether the text is a clock time alone ("08:00:00", "8:00").
bool looksLikeClockTime(const std::string& text);

// Whether the stamp carries its zone: a trailing Z or a UTC offset
// ("+02:00", "-0500").
bool stampHasZone(const std::string& text);

// The microseconds of a stamp in the given format (not detect); none when
// it is not a valid stamp of that format.
std::optional<std::int64_t> parseStamp(const std::string& text, DateFormat format);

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
