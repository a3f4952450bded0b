// Delimited text as gauges and spreadsheets export it: metadata lines, then
// a header naming the columns, then rows of fields separated by commas,
// semicolons, tabs or runs of spaces, numbers with a decimal point or (when
// asked) a decimal comma.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace welltest::app {

enum class Delimiter { detect, comma, semicolon, tab, whitespace };

// "comma", "semicolon", "tab", "space"/"whitespace", ",", ";"; none for an unknown text.
std::optional<Delimiter> delimiterNamed(const std::string& text);
const char* delimiterName(Delimiter delimiter);

struct TextRow {
    int line = 0;                     // from 1, in the file
    std::vector<std::string> fields;  // trimmed, quotes removed
};

struct TextTable {
    std::string file;
    Delimiter delimiter = Delimiter::comma;
    std::optional<int> headerLine;     // none: the file has no header
    std::vector<std::string> header;   // column names (empty without a header)
    std::vector<std::string> metadata; // the lines before the header (or the data)
    std::vector<TextRow> rows;         // the data rows, blank and '#' lines left out
};

struct TableLayout {
    Delimiter delimiter = Delimiter::detect;
    bool decimalComma = false;
    // The header's line (from 1); 0 for a file without a header; none: found
    // as the line before the first of the rows that hold numbers.
    std::optional<int> headerLine;
};

// Reads the file, finds its delimiter, header and data rows. A data row is
// one that holds a number or a date in its first field and numbers in
// another; the data begin with the first run of such rows that lasts to
// the end of the file or for at least three rows. Throws ModelError naming
// the file (and the line) when there are no data.
TextTable readTable(const std::string& file, const TableLayout& layout);

// Splits one line.
std::vector<std::string> splitFields(const std::string& line, Delimiter delimiter);

// A number field: a decimal point (or, with decimalComma, a decimal comma),
// an optional exponent, nothing else. NaN and infinities are no numbers.
std::optional<double> parseNumber(const std::string& field, bool decimalComma);
// Whether the field is a number written with a decimal comma ("30,125").
bool looksLikeDecimalComma(const std::string& field);

// "file:LINE".
std::string at(const std::string& file, int line);

// The text of a field or name as it may appear in a message: control
// characters escaped, at most 60 characters.
std::string inQuotes(const std::string& text);

}  // namespace welltest::app
