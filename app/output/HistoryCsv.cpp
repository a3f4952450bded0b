/*
 * Reads a pressure history from delimited text into DataPoints, one line at a time. Each line that
 * is neither blank nor a # comment is split into trimmed fields; the first of them settles which
 * column holds the pressures, either through a header or by default, and every later one is
 * checked against that choice. A line that fails a check ends the read with a ModelError, so a
 * caller gets a complete history or none.
 */
#include "output/HistoryCsv.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "model/InputFile.h"
#include "model/ModelFile.h"

namespace welltest::app {

namespace {

// Comma, semicolon and tab all separate, even mixed in one line, so "1,5" is two fields and not a
// decimal. Spaces are trimmed only at the ends of a field.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : line) {
        if (c == ',' || c == ';' || c == '\t') {
            out.push_back(cur);
            cur.clear();
        } else if (c != '\r') {
            cur += c;
        }
    }
    // The last field has no separator after it. Pushing it unconditionally also means the result
    // is never empty, which readHistoryCsv relies on when it takes f[0].
    out.push_back(cur);
    for (std::string& f : out) {
        const auto a = f.find_first_not_of(' '), b = f.find_last_not_of(' ');
        f = a == std::string::npos ? "" : f.substr(a, b - a + 1);
    }
    return out;
}

bool number(const std::string& s, double& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    // The whole text must be consumed: "12abc" stops at 'a' and text without a number stops at its
    // first character, so both fail. An overflow to infinity, "inf" and "nan" fail as non-finite.
    return end && *end == '\0' && std::isfinite(v);
}

// "P1 (psia)": the column of well P1 in a wells.csv of field units.
bool namesWellWithUnit(const std::string& header, const std::string& well) {
    // For well "P1" the header must start with "P1 (", end in ')' and be longer than 5 characters,
    // so "P1 ()" with no unit does not match.
    return header.size() > well.size() + 3 && header.compare(0, well.size() + 2, well + " (") == 0 && header.back() == ')';
}

}  // namespace

std::vector<DataPoint> readHistoryCsv(const std::string& file, const std::string& column) {
    std::istringstream in(readInputFile(file, "history file", kMaxMeasuredFileBytes));
    std::string line;
    int lineNumber = 0;
    // Negative until the first line that counts has been seen; from then on it stays fixed.
    int pressureColumn = -1;
    std::vector<DataPoint> history;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (line.find_first_not_of(" \t\r") == std::string::npos || line[0] == '#') continue;
        const std::vector<std::string> f = fields(line);
        double t = 0.0;
        if (pressureColumn < 0) {
            // A first field that is not a number marks a header. The search starts at column 1
            // because column 0 holds the times.
            if (!number(f[0], t)) {  // a header
                for (std::size_t c = 1; c < f.size(); ++c)
                    if (column.empty() || f[c] == column || namesWellWithUnit(f[c], column)) {
                        pressureColumn = static_cast<int>(c);
                        break;
                    }
                if (pressureColumn < 0)
                    throw ModelError(file, column.empty() ? "the header names no pressure column"
                                                          : "no column called \"" + column + "\" in the header");
                continue;
            }
            if (!column.empty()) throw ModelError(file, "has no header, so --well cannot pick a column");
            pressureColumn = 1;
        }
        // Blank and comment lines were counted too, so the number matches the line in the file.
        const std::string where = file + ":" + std::to_string(lineNumber);
        if (static_cast<int>(f.size()) <= pressureColumn) throw ModelError(where, "has no pressure column");
        DataPoint p;
        if (!number(f[0], p.x)) throw ModelError(where, "the time \"" + f[0] + "\" is not a number");
        if (!number(f[pressureColumn], p.y))
            throw ModelError(where, "the pressure \"" + f[pressureColumn] + "\" is not a number");
        // Written as a negated "greater than", so a repeated time is refused as well as a step
        // back.
        if (!history.empty() && !(p.x > history.back().x)) throw ModelError(where, "times must increase");
        if (p.x < 0.0) throw ModelError(where, "times must not be negative");
        history.push_back(p);
    }
    if (history.size() < 2) throw ModelError(file, "needs at least two points");
    return history;
}

}  // namespace welltest::app
