/*
 * Turns the text of date-time stamps into microseconds since 1970-01-01 and back, and settles
 * whether a list of dates puts the day or the month first. A list of unknown order goes through
 * detectDateFormat, and the format it returns is then given to parseStamp for the single stamps.
 * Both pass day/month dates through expandedDate, so month names and two-digit years reach one
 * numeric form. parseStamp then strips AM/PM and the UTC offset from the end, lets the date
 * library read the bare date and clock time, and applies both again by arithmetic. Malformed text
 * gives an empty optional; a list that cannot be decided throws ModelError.
 */
#include "data/TimeStamps.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>

#include <date/date.h>

#include "data/DelimitedText.h"
#include "model/ModelFile.h"

namespace welltest::app {

namespace {

// A range that runs past the end of the text is simply false, so callers can probe any position
// without a length check. The cast to unsigned char is needed because std::isdigit is undefined
// for negative values, which a char above 127 can be.
bool digitsAt(const std::string& s, std::size_t pos, std::size_t count) {
    if (pos + count > s.size()) return false;
    for (std::size_t i = pos; i < pos + count; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// Eight characters is the length of the shortest form, "2024-3-1". Whether month and day exist is
// left to the parsing.
bool isIsoShape(const std::string& s) { return digitsAt(s, 0, 4) && s.size() >= 8 && s[4] == '-'; }

// "d/m/yyyy" or "dd.mm.yyyy …": the two fields before the year.
std::optional<std::pair<int, int>> dayMonthFields(const std::string& s) {
    // "14.05.2024 08:00" gives (14, 5). The values are not range-checked here, and whatever
    // follows the four digits of the year is ignored.
    std::size_t i = 0;
    int fields[2] = {0, 0};
    char sep = 0;
    for (int k = 0; k < 2; ++k) {
        const std::size_t start = i;
        // At most two digits per field, so "123/5/2024" stops at the 3, which is no separator, and
        // gives none.
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && i - start < 2)
            fields[k] = fields[k] * 10 + (s[i++] - '0');
        if (i == start || i >= s.size()) return std::nullopt;
        if (k == 0) sep = s[i];
        // The second separator must equal the first: "14/05.2024" is refused.
        if (s[i] != sep || (sep != '/' && sep != '.' && sep != '-')) return std::nullopt;
        ++i;
    }
    if (!digitsAt(s, i, 4)) return std::nullopt;
    return std::make_pair(fields[0], fields[1]);
}

// The stamp with a month's name ("14-May-2024", "14 May 2024") as its
// number ("14/05/2024") and a two-digit year in full ("14/05/24" as
// "14/05/2024"; 70 to 99 are 1970 to 1999). `named` says whether the month
// was a name: then the order is day, month, year whatever the format.
std::string expandedDate(const std::string& text, bool* named = nullptr) {
    static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    std::string s = text;
    if (named) *named = false;
    // d-Mon-yyyy, d Mon yyyy, d/Mon/yyyy.
    std::size_t i = 0;
    while (i < s.size() && i < 2 && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    // "14-May-24 08:00" goes through both halves: i stops at 2 and j at 6, the name gives
    // "14/05/24 08:00", and the year step below makes it "14/05/2024 08:00". The name has to be
    // replaced first, as the year step expects numeric fields.
    if (i >= 1 && i < s.size() && (s[i] == '-' || s[i] == ' ' || s[i] == '/' || s[i] == '.')) {
        const char sep = s[i];
        std::size_t j = i + 1;
        while (j < s.size() && std::isalpha(static_cast<unsigned char>(s[j]))) ++j;
        // Three letters are compared, so "March" and "Sept" match too; requiring at least three
        // also keeps the loop below inside the name. The separator after the name must be the one
        // before it.
        if (j - i - 1 >= 3 && j < s.size() && s[j] == sep) {
            std::string name;
            for (std::size_t k = i + 1; k < i + 4; ++k) name += static_cast<char>(std::tolower(static_cast<unsigned char>(s[k])));
            for (int m = 0; m < 12; ++m)
                if (name == kMonths[m]) {
                    char month[4];
                    std::snprintf(month, sizeof month, "%02d", m + 1);
                    s = s.substr(0, i) + "/" + month + "/" + s.substr(j + 1);
                    if (named) *named = true;
                    break;
                }
        }
    }
    // d/m/yy: two digits of year, then the end or a space.
    std::size_t k = 0;
    int fields = 0;
    while (fields < 2) {
        const std::size_t start = k;
        while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k])) && k - start < 2) ++k;
        // Text of another shape leaves here without a change to its year: in "2024-03-01" the
        // first two digits are followed by a third, in "08:00" by a colon.
        if (k == start || k >= s.size() || !(s[k] == '/' || s[k] == '.' || s[k] == '-')) return s;
        ++k;
        ++fields;
    }
    // In a four-digit year the character two places on is another digit, so such a year is not
    // lengthened.
    if (digitsAt(s, k, 2) && (k + 2 == s.size() || s[k + 2] == ' ')) {
        const int yy = (s[k] - '0') * 10 + (s[k + 1] - '0');
        s.insert(k, yy >= 70 ? "19" : "20");
    }
    return s;
}

// Takes a trailing " AM" or " PM" off the stamp and says whether it was
// PM; none when the clock has neither.
std::optional<bool> takeMeridiem(std::string& s) {
    // The letters may touch the clock time ("2:30PM") or follow blanks, which are removed as well
    // so that the parsing finds no leftover. Case does not matter.
    if (s.size() < 3) return std::nullopt;
    std::string tail;
    for (std::size_t i = s.size() - 2; i < s.size(); ++i) tail += static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
    if (tail != "AM" && tail != "PM") return std::nullopt;
    s.erase(s.size() - 2);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return tail == "PM";
}

// Takes a trailing "Z", "+hh:mm", "+hhmm" or "+hh" off the stamp and
// returns its offset from UTC in minutes (0 for none); none when the offset
// is malformed.
std::optional<int> takeOffset(std::string& s) {
    // Z and no zone at all both return 0; a caller that must tell them apart compares the text
    // before and after, as stampHasZone does.
    if (!s.empty() && (s.back() == 'Z' || s.back() == 'z')) {
        s.pop_back();
        return 0;
    }
    // Only after a clock time: the date's own '-' are no offset.
    const auto colon = s.find(':');
    if (colon == std::string::npos) return 0;
    const auto sign = s.find_last_of("+-");
    // The last sign lies before the first colon when it belongs to the date: in "2024-03-01 08:00"
    // the last '-' is at 7 and the colon at 13.
    if (sign == std::string::npos || sign < colon) return 0;
    std::string digits;
    for (char c : s.substr(sign + 1))
        if (c != ':') digits += c;
    // "+5" and "+530" are refused rather than guessed at. "-05:00" becomes the digits 0500 and
    // returns -300.
    if (!(digits.size() == 2 || digits.size() == 4) || !digitsAt(digits, 0, digits.size())) return std::nullopt;
    const int hours = std::stoi(digits.substr(0, 2)), minutes = digits.size() == 4 ? std::stoi(digits.substr(2)) : 0;
    if (hours > 18 || minutes > 59) return std::nullopt;
    const int offset = (s[sign] == '-' ? -1 : 1) * (hours * 60 + minutes);
    s.erase(sign);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return offset;
}

// Digits, the separators of dates and clock times, and after every colon
// two digits: the date library reads the seconds as a floating-point
// number, and text it cannot read there (a NUL, a blank) comes back as a
// NaN it then converts to an integer.
bool plainStamp(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == ' ' || c == ':' || c == '/' || c == '-' || c == '.'))
            return false;
        if (c == ':' && !digitsAt(text, i + 1, 2)) return false;
    }
    return true;
}

// A stamp for a user's pattern: no control characters, and two digits
// after every colon (see plainStamp).
bool patternStamp(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) return false;
        if (c == ':' && !digitsAt(text, i + 1, 2)) return false;
    }
    return !text.empty();
}

std::optional<std::int64_t> parseWith(const std::string& text, const char* format) {
    // Has to come before the library sees the text, for the reason given at plainStamp.
    if (!plainStamp(text)) return std::nullopt;
    std::istringstream in(text);
    date::sys_time<std::chrono::microseconds> tp;
    in >> date::parse(format, tp);
    // Tested before the blanks are skipped: reading blanks on a stream already at its end can set
    // the fail bit for a good stamp. After that only the end of the text counts.
    if (in.fail()) return std::nullopt;
    in >> std::ws;
    if (!in.eof()) return std::nullopt;  // something after the stamp
    return tp.time_since_epoch().count();
}

}  // namespace

std::optional<DateFormat> dateFormatNamed(const std::string& text) {
    // The '%' is looked for first, so any text holding one is a pattern; whether its directives
    // are usable is for datePatternProblem to say.
    if (text.find('%') != std::string::npos) return DateFormat::pattern;
    if (text == "serial") return DateFormat::serial;
    if (text == "iso" || text == "ISO" || text == "iso8601") return DateFormat::iso;
    if (text == "dmy" || text == "dd/mm/yyyy") return DateFormat::dayMonthYear;
    if (text == "mdy" || text == "mm/dd/yyyy") return DateFormat::monthDayYear;
    if (text == "detect" || text == "auto") return DateFormat::detect;
    return std::nullopt;
}

const char* dateFormatName(DateFormat format) {
    switch (format) {
        case DateFormat::iso: return "ISO 8601";
        case DateFormat::dayMonthYear: return "dd/mm/yyyy";
        case DateFormat::monthDayYear: return "mm/dd/yyyy";
        case DateFormat::serial: return "spreadsheet day numbers";
        case DateFormat::pattern: return "pattern";
        case DateFormat::detect: break;
    }
    return "detected";
}

std::string dateFormatChoices() {
    return "must be iso, dmy, mdy, serial (spreadsheet day numbers), detect or a pattern such as \"%d.%m.%Y %H:%M:%S\"";
}

// Walks the directives and notes which parts of a date they supply. "%d.%m.%Y" passes, "%Y %j"
// passes through the day of the year, "%m/%Y" fails for want of a day.
std::string datePatternProblem(const std::string& pattern) {
    bool year = false, month = false, day = false, dayOfYear = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        if (i + 1 == pattern.size()) return "ends with a lone %";
        // Stepping over the directive's letter makes "%%Y" a literal percent sign and a plain Y,
        // which names no year.
        const char d = pattern[++i];
        switch (d) {
            case 'Y': case 'y': year = true; break;
            case 'm': case 'b': month = true; break;
            case 'd': day = true; break;
            case 'j': dayOfYear = true; break;
            case 'H': case 'I': case 'p': case 'M': case 'S': case 'z': case '%': break;
            default:
                return std::string("%") + d + " is not a directive the program reads (it reads %Y %y %m %b %d %j %H %I %p %M %S %z %%)";
        }
    }
    if (!year || !(dayOfYear || (month && day))) return "names no year, month and day (%Y or %y, %m or %b, %d; or %j)";
    return "";
}

std::string stampFormText(DateFormat format, const std::string& pattern) {
    switch (format) {
        case DateFormat::iso: return "yyyy-mm-ddTHH:MM:SS";
        case DateFormat::serial: return "spreadsheet day numbers (45363.3333)";
        case DateFormat::pattern: return "--date-format \"" + pattern + "\"";
        case DateFormat::dayMonthYear: case DateFormat::monthDayYear: break;
        case DateFormat::detect: return "a date-time";
    }
    return std::string(dateFormatName(format)) + " HH:MM:SS";
}

// 45363.5 less 25569 is 19794.5 days, which is noon on 2024-03-12. The rounding is done in
// milliseconds and the result multiplied by 1000 to give microseconds.
std::optional<std::int64_t> serialDayStamp(double days) {
    // 25569 days from 1899-12-30, the day numbers' 0, to 1970-01-01.
    if (!(std::isfinite(days) && days >= 61.0 && days < 1e6)) return std::nullopt;
    return static_cast<std::int64_t>(std::llround((days - 25569.0) * 86'400'000.0)) * 1000;
}

bool namesDateColumn(const std::string& name) {
    std::string s;
    for (char c : name) s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s.find("date") != std::string::npos || s.find("timestamp") != std::string::npos ||
           s.find("time stamp") != std::string::npos;
}

// A test of shape alone: "45/99/2024" passes here and is refused by parseStamp. Expanding first
// lets "14-May-24" count as a date.
bool looksLikeDate(const std::string& text) {
    return isIsoShape(text) || dayMonthFields(expandedDate(text)).has_value();
}

// The colon must be the second or third character, so a stamp with a date before its clock time is
// not taken for a clock time.
bool looksLikeClockTime(const std::string& text) {
    const auto colon = text.find(':');
    return colon != std::string::npos && colon >= 1 && colon <= 2 && digitsAt(text, 0, colon) &&
           digitsAt(text, colon + 1, 2);
}

// "+00:00" has an offset of 0 but still shortens the text, so it counts as a zone. A malformed
// offset does not.
bool stampHasZone(const std::string& text) {
    std::string s = text;
    const auto offset = takeOffset(s);
    return offset && s != text;
}

std::optional<std::int64_t> parseStamp(const std::string& text, DateFormat format, const std::string& pattern) {
    if (format == DateFormat::serial) {
        const auto days = parseNumber(text, false);
        return days ? serialDayStamp(*days) : std::nullopt;
    }
    if (format == DateFormat::pattern) {
        // The pattern's own %z takes the offset off; whole seconds only, so
        // that %S reads two digits.
        if (!patternStamp(text)) return std::nullopt;
        std::istringstream in(text);
        date::sys_seconds tp;
        in >> date::parse(pattern, tp);
        if (in.fail()) return std::nullopt;
        in >> std::ws;
        if (!in.eof()) return std::nullopt;
        return static_cast<std::int64_t>(tp.time_since_epoch().count()) * 1'000'000;
    }
    bool named = false;
    std::string s = expandedDate(text, &named);
    // A month given by name overrides month-first as well, since expandedDate has already written
    // the day in front.
    if (named && format != DateFormat::iso) format = DateFormat::dayMonthYear;
    // A 12-hour clock: "03/12/2024 2:30:00 PM".
    const std::optional<bool> pm = takeMeridiem(s);
    const auto offset = takeOffset(s);
    if (!offset) return std::nullopt;
    std::optional<std::int64_t> us;
    if (format == DateFormat::iso) {
        if (!isIsoShape(s)) return std::nullopt;
        // The library's formats below have a blank between date and clock time, so the T is turned
        // into one.
        if (s.size() > 10 && (s[10] == 'T' || s[10] == 't')) s[10] = ' ';
        // parseWith accepts a format only when it uses up the whole text, so "2024-03-01 08:00"
        // fails the first and matches the second.
        for (const char* f : {"%Y-%m-%d %H:%M:%S", "%Y-%m-%d %H:%M", "%Y-%m-%d"})
            if ((us = parseWith(s, f))) break;
    } else if (format == DateFormat::dayMonthYear || format == DateFormat::monthDayYear) {
        if (!dayMonthFields(s)) return std::nullopt;
        // The date's separators as '/'; those of the clock time (a decimal
        // point of the seconds) stay.
        const std::size_t dateEnd = std::min(s.find(' '), s.size());
        for (std::size_t i = 0; i < dateEnd; ++i)
            if (s[i] == '.' || s[i] == '-') s[i] = '/';
        static const char* const dayFirst[] = {"%d/%m/%Y %H:%M:%S", "%d/%m/%Y %H:%M", "%d/%m/%Y"};
        static const char* const monthFirst[] = {"%m/%d/%Y %H:%M:%S", "%m/%d/%Y %H:%M", "%m/%d/%Y"};
        for (const char* f : format == DateFormat::dayMonthYear ? dayFirst : monthFirst)
            if ((us = parseWith(s, f))) break;
    }
    if (!us) return std::nullopt;
    if (pm) {
        constexpr std::int64_t hour = 3'600'000'000;
        // The remainder of a negative number is negative in C++, so a day is added and the
        // remainder taken again; stamps before 1970 then give an hour of 0 to 23 as well.
        const std::int64_t ofDay = ((*us % (24 * hour)) + 24 * hour) % (24 * hour);
        const std::int64_t h = ofDay / hour;
        if (h < 1 || h > 12) return std::nullopt;  // a 12-hour clock reads 1 to 12
        // 2:30 PM reads as hour 2 and becomes 14:30; 12:15 AM reads as hour 12 and becomes 0:15;
        // 12:15 PM stays. This must precede the offset, because the hour is tested on the clock as
        // written.
        if (*pm && h < 12) *us += 12 * hour;
        if (!*pm && h == 12) *us -= 12 * hour;
    }
    // Local time less its offset is UTC: 08:00 at +02:00 becomes 06:00.
    return *us - static_cast<std::int64_t>(*offset) * 60'000'000;
}

DateFormat detectDateFormat(const std::vector<std::string>& stamps, const std::vector<int>& lines,
                            const std::string& where) {
    // The shape or month name of the first stamp settles the format for the whole list; the later
    // ones are looked at only for numeric day/month dates.
    if (stamps.empty()) return DateFormat::iso;
    if (isIsoShape(stamps.front())) return DateFormat::iso;
    bool named = false;
    expandedDate(stamps.front(), &named);
    if (named) return DateFormat::dayMonthYear;  // 14-May-2024 says which is the month
    std::optional<std::size_t> dayFirst, monthFirst;  // a stamp that decides each way
    for (std::size_t i = 0; i < stamps.size(); ++i) {
        const auto f = dayMonthFields(expandedDate(stamps[i]));
        if (!f) continue;
        // With 03/04/2024 then 14/05/2024, the second stamp sets dayFirst and the list is
        // dd/mm/yyyy. Only the first deciding stamp each way is kept, for the message.
        if (f->first > 12 && !dayFirst) dayFirst = i;
        if (f->second > 12 && !monthFirst) monthFirst = i;
    }
    const auto line = [&](std::size_t i) { return std::to_string(lines[i]); };
    // The stamp that proves one order is the one the other order cannot read, hence the crossed
    // pairing in the message.
    if (dayFirst && monthFirst)
        throw ModelError(where, "the dates fit neither dd/mm/yyyy (line " + line(*monthFirst) + ": " +
                                    inQuotes(stamps[*monthFirst]) + ") nor mm/dd/yyyy (line " + line(*dayFirst) + ": " +
                                    inQuotes(stamps[*dayFirst]) + ")");
    if (dayFirst) return DateFormat::dayMonthYear;
    if (monthFirst) return DateFormat::monthDayYear;
    throw ModelError(where, "the dates of lines " + line(0) + " to " + line(stamps.size() - 1) +
                                " read as dd/mm/yyyy and as mm/dd/yyyy alike (no day above 12): give --date-format dmy or mdy");
}

int stampYear(std::int64_t microseconds) {
    // Floor, not truncation towards zero: -1 microsecond belongs to 1969-12-31.
    const auto day = date::floor<date::days>(date::sys_time<std::chrono::microseconds>(std::chrono::microseconds(microseconds)));
    return static_cast<int>(date::year_month_day{day}.year());
}

std::string formatStamp(std::int64_t microseconds) {
    const date::sys_time<std::chrono::microseconds> tp{std::chrono::microseconds(microseconds)};
    // Rounding the day down keeps the time of day from being negative for stamps before 1970.
    const auto day = date::floor<date::days>(tp);
    const date::year_month_day ymd{day};
    const date::hh_mm_ss<std::chrono::microseconds> hms{tp - day};
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                  static_cast<int>(hms.seconds().count()));
    std::string out = buf;
    // 500000 microseconds print as ".500000" and are cut to ".5". Since the value is not 0, a
    // nonzero digit stops the loop.
    if (const auto us = hms.subseconds().count(); us != 0) {
        std::snprintf(buf, sizeof buf, ".%06lld", static_cast<long long>(us));
        std::string frac = buf;
        while (frac.back() == '0') frac.pop_back();
        out += frac;
    }
    return out;
}

}  // namespace welltest::app
