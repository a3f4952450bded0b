/*
 * Reads a delimited text file into a table of metadata lines, header names and data rows, finding
 * the separator and the start of the data when the layout does not give them. readTable drives the
 * work: it numbers the lines, sets blank and comment lines aside, settles the delimiter, locates
 * the first data row and then splits the header and rows with splitFields. parseNumber and
 * looksLikeDecimalComma decide what counts as a number while the start is sought. Fields stay text
 * in the table, and each row keeps its line number in the file. Input that cannot be laid out this
 * way ends in a ModelError.
 */
#include "data/DelimitedText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "model/InputFile.h"
#include "model/ModelFile.h"

namespace welltest::app {

namespace {

std::string trimmed(const std::string& s) {
    const auto a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    const auto b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// A line counts as a comment when its first character after blanks is "#"; a "#" further on is
// part of the data.
bool blankOrComment(const std::string& line) {
    const auto a = line.find_first_not_of(" \t\r");
    return a == std::string::npos || line[a] == '#';
}

char separator(Delimiter d) {
    switch (d) {
        case Delimiter::comma: return ',';
        case Delimiter::semicolon: return ';';
        case Delimiter::tab: return '\t';
        // Whitespace has its own path in splitFields and does not get here; detect should be
        // settled before splitting, as readTable does.
        default: return ' ';
    }
}

// A field that may start a data row: a number, or something that looks
// like a date or a clock time (compact ones too, "20240312 080000", read
// with a --date-format pattern).
bool timeLike(const std::string& f) {
    // Dates fall through this line because parseNumber must use up the whole field: "2024-03-12"
    // stops at the first hyphen and is no number.
    if (parseNumber(f, false) || looksLikeDecimalComma(f)) return true;  // negative times too: the static record
    if (f.empty() || !std::isdigit(static_cast<unsigned char>(f[0]))) return false;
    if (f.find_first_of("-/.:") != std::string::npos) return true;
    const auto blank = f.find(' ');
    return blank != std::string::npos && blank + 1 < f.size() && std::isdigit(static_cast<unsigned char>(f[blank + 1])) &&
           std::all_of(f.begin(), f.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == ' '; });
}

bool numberLike(const std::string& f) { return parseNumber(f, false).has_value() || looksLikeDecimalComma(f); }

// Needs a second field that reads as a number, so a title such as "12.03.2024; Well test" is not
// data although it starts like a time.
bool dataLike(const std::vector<std::string>& f) {
    if (f.size() < 2 || !timeLike(f[0])) return false;
    for (std::size_t i = 1; i < f.size(); ++i)
        if (numberLike(f[i])) return true;
    return false;
}

Delimiter detectDelimiter(const std::vector<std::pair<int, std::string>>& lines, bool decimalComma) {
    // The last lines of an export are data: their separator is the character
    // most of them hold (a tab before a semicolon before a comma when they
    // tie; a broken last row does not outvote the others), else spaces.
    const std::size_t n = std::min<std::size_t>(lines.size(), 20);
    Delimiter best = Delimiter::whitespace;
    std::size_t bestCount = 0;
    for (const auto& [d, c] : {std::pair{Delimiter::tab, '\t'}, std::pair{Delimiter::semicolon, ';'}, std::pair{Delimiter::comma, ','}}) {
        // With decimal commas each number may hold one, so the comma cannot be a candidate.
        if (d == Delimiter::comma && decimalComma) continue;
        std::size_t count = 0;
        for (std::size_t i = lines.size() - n; i < lines.size(); ++i) count += lines[i].second.find(c) != std::string::npos;
        // The character must stand in at least half of the lines looked at, and the strict
        // comparison lets the earlier candidate keep a tie. In lines such as "12,5;20,1" the
        // semicolon and the comma both occur every time, so the semicolon wins.
        if (count > bestCount && count * 2 >= n) {
            best = d;
            bestCount = count;
        }
    }
    return best;
}

// A header of names with spaces in a file whose fields are separated by
// spaces: its columns stand two spaces or a tab apart.
std::vector<std::string> splitWideHeader(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    int spaces = 0;
    for (char c : line) {
        // A single space stays inside the name; a second one in a row, or a tab, ends it. "Time h
        // Pressure MPa" gives "Time h" and "Pressure MPa". Further spaces in the same gap find cur
        // empty and add nothing.
        if (c == '\t' || (c == ' ' && spaces >= 1)) {
            if (!trimmed(cur).empty()) out.push_back(trimmed(cur));
            cur.clear();
            spaces = c == ' ' ? 2 : 0;
            continue;
        }
        if (c == ' ') {
            ++spaces;
            cur += c;
            continue;
        }
        if (spaces >= 2 && !trimmed(cur).empty()) {
            out.push_back(trimmed(cur));
            cur.clear();
        }
        spaces = 0;
        cur += c;
    }
    if (!trimmed(cur).empty()) out.push_back(trimmed(cur));
    return out;
}

}  // namespace

// Exact, case-sensitive matching. "\\t" is the two characters backslash and t, as they arrive when
// typed as text. An unknown name gives none, and the caller must report it.
std::optional<Delimiter> delimiterNamed(const std::string& text) {
    if (text == "comma" || text == ",") return Delimiter::comma;
    if (text == "semicolon" || text == ";") return Delimiter::semicolon;
    if (text == "tab" || text == "\\t" || text == "\t") return Delimiter::tab;
    if (text == "space" || text == "whitespace" || text == " ") return Delimiter::whitespace;
    if (text == "detect" || text == "auto") return Delimiter::detect;
    return std::nullopt;
}

// Each name returned is one that delimiterNamed accepts, so the text can be read back.
const char* delimiterName(Delimiter d) {
    switch (d) {
        case Delimiter::comma: return "comma";
        case Delimiter::semicolon: return "semicolon";
        case Delimiter::tab: return "tab";
        case Delimiter::whitespace: return "whitespace";
        case Delimiter::detect: break;
    }
    return "detect";
}

std::vector<std::string> splitFields(const std::string& line, Delimiter delimiter) {
    std::vector<std::string> out;
    if (delimiter == Delimiter::whitespace) {
        // Runs of blanks count as one separator, so this path gives no empty fields unless a token
        // is just a pair of quotes. Quotes are removed only where they open and close the same
        // token.
        std::istringstream in(line);
        for (std::string f; in >> f;) {
            if (f.size() >= 2 && f.front() == '"' && f.back() == '"') f = f.substr(1, f.size() - 2);
            out.push_back(f);
        }
        return out;
    }
    const char sep = separator(delimiter);
    std::string cur;
    bool inQuotes = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Inside quotes a doubled quote stands for one quote character; any other quote switches
        // the state and is dropped. A separator within quotes is plain text: 1,"2,5",3 gives the
        // fields 1, 2,5 and 3.
        if (c == '"') {
            if (inQuotes && i + 1 < line.size() && line[i + 1] == '"') {
                cur += '"';
                ++i;
            } else {
                inQuotes = !inQuotes;
            }
        } else if (c == sep && !inQuotes) {
            out.push_back(trimmed(cur));
            cur.clear();
        } else if (c != '\r') {
            cur += c;
        }
    }
    // The last field has no separator behind it and is added here, so even an empty line gives one
    // field. At most one empty field is removed afterwards: "1,2,," gives "1", "2" and "".
    out.push_back(trimmed(cur));
    // A separator at the end of every line leaves an empty last field.
    if (out.size() > 1 && out.back().empty()) out.pop_back();
    return out;
}

// Reads a whole field as a finite number or gives none; blanks and trailing text are refused. With
// decimalComma "12,5" is 12.5 and "1.234,5" is refused. Without it any comma is refused.
std::optional<double> parseNumber(const std::string& field, bool decimalComma) {
    std::string s = field;
    if (decimalComma) {
        if (s.find('.') != std::string::npos) return std::nullopt;  // a point has no place in a decimal-comma number
        std::replace(s.begin(), s.end(), ',', '.');
    }
    std::size_t begin = 0;
    // from_chars does not take a leading plus sign, so it is skipped; a plus alone is no number.
    if (!s.empty() && s[0] == '+') begin = 1;
    if (begin >= s.size()) return std::nullopt;
    // Only digits, one point, an exponent and signs: from_chars would
    // otherwise read "inf" and "nan".
    for (std::size_t i = begin; i < s.size(); ++i) {
        const char c = s[i];
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+'))
            return std::nullopt;
    }
    double v = 0.0;
    const auto r = std::from_chars(s.data() + begin, s.data() + s.size(), v);
    // All three tests are needed: overflow such as "1e999" shows in ec, and a partly read field
    // such as "1e" or "1.2.3" shows in ptr.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// True for exactly one comma with something on both sides and no point, when the rest reads as a
// number: "12,5" passes, "12," and ",5" do not.
bool looksLikeDecimalComma(const std::string& field) {
    const auto comma = field.find(',');
    if (comma == std::string::npos || comma == 0 || comma + 1 >= field.size()) return false;
    if (field.find(',', comma + 1) != std::string::npos || field.find('.') != std::string::npos) return false;
    return parseNumber(field, true).has_value();
}

std::string at(const std::string& file, int line) { return file + ":" + std::to_string(line); }

std::string inQuotes(const std::string& text) {
    std::string out = "\"";
    std::size_t shown = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (shown >= 60) {
            out += "…";
            break;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Control characters are written as hex, a tab as \x09, so that a broken line cannot
        // disturb the message it is quoted in.
        if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
        // Continuation bytes of UTF-8 are not counted, so the limit of 60 is in characters rather
        // than bytes.
        if ((c & 0xC0) != 0x80) ++shown;
    }
    return out + "\"";
}

TextTable readTable(const std::string& file, const TableLayout& layout) {
    std::istringstream in(readInputFile(file, "data file", kMaxMeasuredFileBytes));
    std::vector<std::pair<int, std::string>> lines;  // every line, blank ones included
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // Left in place, the mark would stick to the first field and keep a leading number from
        // being read.
        if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);  // a byte-order mark
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.emplace_back(number, line);
    }
    // From here there are two numberings: indices into content, which skip blank and comment
    // lines, and the line numbers stored in each pair. Messages and table.headerLine use the line
    // numbers; first is an index.
    std::vector<std::pair<int, std::string>> content;
    for (const auto& l : lines)
        if (!blankOrComment(l.second)) content.push_back(l);
    if (content.empty()) throw ModelError(file, "is empty");

    TextTable table;
    table.file = file;
    table.delimiter = layout.delimiter == Delimiter::detect ? detectDelimiter(content, layout.decimalComma) : layout.delimiter;

    std::size_t first = content.size();  // index in content of the first data row
    // A positive header line is taken as given, and the next content line starts the data without
    // a check that it looks like data. Otherwise the start is searched for.
    if (layout.headerLine && *layout.headerLine > 0) {
        const int h = *layout.headerLine;
        const auto it = std::find_if(content.begin(), content.end(), [h](const auto& l) { return l.first == h; });
        if (it == content.end())
            throw ModelError(at(file, h), "the header line is blank or past the end of the file (--header-line)");
        table.headerLine = h;
        first = static_cast<std::size_t>(it - content.begin()) + 1;
    } else {
        // Kept in step with content: split[k] holds the fields of content[k].
        std::vector<std::vector<std::string>> split;
        for (const auto& l : content) split.push_back(splitFields(l.second, table.delimiter));
        // The data begin with a row of data followed by another row that
        // starts with a time, with as many fields (a mistake in the second
        // row is reported there, not taken for the header's end).
        const auto rowLike = [&](std::size_t k, std::size_t fields) {
            // Allows one field more or less than the row before, written as additions because the
            // sizes are unsigned: after 3 fields, 2 to 4 will do.
            return !split[k].empty() && timeLike(split[k][0]) && split[k].size() + 1 >= fields && split[k].size() <= fields + 1;
        };
        for (std::size_t i = 0; i < split.size(); ++i) {
            if (!dataLike(split[i])) continue;
            // A data row that ends the file needs no successor, so a file with one row is
            // accepted.
            if (i + 1 == split.size() || rowLike(i + 1, split[i].size())) {
                first = i;
                break;
            }
        }
        if (first == content.size())
            throw ModelError(file, std::string("has no rows of data (a time and a number on each line, separated by ") +
                                       "a " + delimiterName(table.delimiter) + ")");
        // A row of data above the start: a line between them is no row of
        // data, and would otherwise hide what stands above it.
        for (std::size_t k = 0; k < first; ++k)
            if (dataLike(split[k]) && split[k].size() == split[first].size()) {
                // Example: after the rows "0;10", "pump off", "1;11", "2;12" the search starts the
                // data at "1;11", because "0;10" has no row after it. The scan from "0;10" then
                // stops at "pump off" and names that line, instead of silently losing the first
                // row.
                std::size_t bad = k + 1;
                while (bad < first && dataLike(split[bad])) ++bad;
                throw ModelError(at(file, content[bad].first),
                                 inQuotes(content[bad].second) + " is no row of data, but rows of data stand before it (line " +
                                     std::to_string(content[k].first) + ") and after it");
            }
        // The content line right above the data is the header if it has two fields or more; a
        // single field is taken for a title and goes to the metadata. A header line of 0 says
        // there is none.
        if (first > 0 && !(layout.headerLine && *layout.headerLine == 0)) {
            const auto& previous = split[first - 1];
            if (previous.size() >= 2) table.headerLine = content[first - 1].first;
        }
    }
    // Reached when the given header is the last content line. It also guards the uses of
    // content[first] below.
    if (first >= content.size()) throw ModelError(file, "has a header but no data after it");
    // Runs over lines, not content, so blank and comment lines above the header are kept in the
    // metadata.
    for (const auto& l : lines) {
        if (table.headerLine ? l.first >= *table.headerLine : l.first >= content[first].first) break;
        table.metadata.push_back(l.second);
    }
    if (table.headerLine) {
        const auto it = std::find_if(content.begin(), content.end(),
                                     [&](const auto& l) { return l.first == *table.headerLine; });
        table.header = splitFields(it->second, table.delimiter);
        const std::size_t dataFields = splitFields(content[first].second, table.delimiter).size();
        // Names with spaces break into too many words: "Date time  Pressure MPa" gives 4 against 3
        // data fields. The wide split gives 2, and one fewer than the data is accepted because a
        // date and its clock time are separated in the rows. If neither count fits, the split into
        // words stays.
        if (table.delimiter == Delimiter::whitespace && table.header.size() != dataFields) {
            const auto wide = splitWideHeader(it->second);
            if (wide.size() == dataFields || wide.size() + 1 == dataFields) table.header = wide;
        }
    }
    // Rows are taken as they are, whatever their number of fields, so users of the table must
    // check the size before indexing.
    for (std::size_t i = first; i < content.size(); ++i)
        table.rows.push_back({content[i].first, splitFields(content[i].second, table.delimiter)});
    return table;
}

}  // namespace welltest::app
