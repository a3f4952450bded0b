/*
 * Turns a delimited gauge export into a time-ordered pressure series in MPa, with a report of how
 * it was read. The options are checked first, then the table is read and a separate date and clock
 * are joined; columns and units are settled on that joined table, because joining can move the
 * pressure column. Readings are gathered in parallel arrays that share one index, sorted on
 * request, and merged so that each time appears once in the result. Problems that leave the data
 * ambiguous throw ModelError with the option or the file and line; what can be tolerated becomes a
 * note or warning in the report.
 */
#include "data/GaugeImport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "data/DelimitedText.h"
#include "data/PressureChecks.h"
#include "data/TimeColumn.h"
#include "model/ModelFile.h"

namespace welltest::app {

namespace {

// Digits alone count as a number, so an empty text or "-1" does not. readGauge uses this to tell a
// column given by its position in the file from one given by name.
bool isColumnNumber(const std::string& named) {
    return !named.empty() && named.find_first_not_of("0123456789") == std::string::npos;
}

// Whether a column name says the pressure is the bottom-hole one: BHP, Pwf,
// Pws, downhole, bottom-hole, gauge.
bool namesBottomHole(const std::string& name) {
    // The words are sought anywhere in the lower-cased name. "bh " keeps its trailing space so
    // that "BH pressure" matches and "BHT" does not. The cast to unsigned char is needed because
    // tolower is undefined for the negative values that non-ASCII bytes can have.
    std::string lower;
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* w : {"bhp", "pwf", "pws", "bhfp", "bhsip", "downhole", "down-hole", "bottom", "gauge", "gage", "bh "})
        if (lower.find(w) != std::string::npos) return true;
    return false;
}

// The column of the pressures when none is named: the header's pressure
// column (of several, the one bottom-hole one, with the others in
// `others`), else the first column after the time that does not hold
// temperatures. Several pressure columns none or more than one of which is
// bottom-hole are refused: which one is meant is the user's to say.
std::size_t defaultPressureColumn(const TextTable& table, std::size_t timeColumn, std::vector<std::size_t>& others) {
    // Needs at least one data row, which readTable ensures by throwing when there are no data.
    const std::size_t fields = table.rows.front().fields.size();
    if (!table.header.empty()) {
        std::vector<std::size_t> pressures, bottom;
        for (std::size_t i = 0; i < table.header.size(); ++i)
            if (i != timeColumn && namesPressure(table.header[i]) && !namesTemperature(table.header[i])) {
                pressures.push_back(i);
                if (namesBottomHole(table.header[i])) bottom.push_back(i);
            }
        // A lone pressure column is taken whether or not its name says bottom-hole.
        if (pressures.size() == 1) return pressures.front();
        // With pressures in columns 1, 2 and 3 and just 2 named as bottom-hole, this returns 2 and
        // leaves 1 and 3 in `others`, which readGauge lists as not read.
        if (bottom.size() == 1) {
            for (std::size_t i : pressures)
                if (i != bottom.front()) others.push_back(i);
            return bottom.front();
        }
        if (pressures.size() > 1) {
            std::string list;
            // The message lists the bottom-hole candidates when there are several, and otherwise
            // all the pressure columns, so the user sees the names that still have to be told
            // apart.
            for (std::size_t i : bottom.empty() ? pressures : bottom) list += (list.empty() ? "" : ", ") + columnLabel(table, i);
            throw ModelError(table.headerLine ? at(table.file, *table.headerLine) : table.file,
                             "several columns hold pressures (" + list + ")" +
                                 (bottom.empty() ? "" : std::string(", each of them bottom-hole")) +
                                 ": choose one with --pressure-column");
        }
        // No name speaks of pressure, so the leftmost column that is neither time nor temperature
        // is taken. The search starts at column 0: with the time in column 2, column 0 is tried
        // first.
        for (std::size_t i = 0; i < table.header.size(); ++i)
            if (i != timeColumn && !namesTemperature(table.header[i])) return i;
    }
    // Reached without a header, or when the header names nothing but time and temperatures. In the
    // second case the index returned may be a temperature column, which readGauge then refuses by
    // name.
    for (std::size_t i = 0; i < fields; ++i)
        if (i != timeColumn) return i;
    throw ModelError(at(table.file, table.rows.front().line), "has a time but no pressure column");
}

// The defaults are the answer when no unit is found: MPa, factor 1. `source` is one of "assumed",
// "option", "header" or "metadata"; readGauge compares these texts when it words its notes, so a
// change here must be made there too.
struct ChosenUnit {
    PressureUnit unit{"MPa", 1.0, PressureReference::unstated};
    std::string source = "assumed";
};

// A pressure unit named in the metadata lines ("Pressure unit: psia",
// "Units = kPa").
std::optional<PressureUnit> unitInMetadata(const std::vector<std::string>& metadata) {
    for (const std::string& quoted : metadata) {
        // "Units","barg" as a spreadsheet quotes it.
        std::string line;
        for (char c : quoted)
            if (c != '"') line += c;
        std::string lower;
        for (char c : line) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // A line has to mention a unit or a pressure before it is searched, so that a unit-like
        // word in an unrelated line, such as a title, is not taken. The first line that yields a
        // unit wins.
        if (lower.find("unit") == std::string::npos && lower.find("pres") == std::string::npos) continue;
        if (auto u = pressureUnitInName(line)) return u;
    }
    return std::nullopt;
}

// The option goes before the header, the header before the metadata, and MPa is assumed last.
// `column` may lie beyond the header, or there may be no header; the name is then empty and the
// header checks are passed over.
ChosenUnit choosePressureUnit(const TextTable& table, std::size_t column, const std::string& option) {
    ChosenUnit c;
    const std::string name = column < table.header.size() ? table.header[column] : "";
    const std::string headerAt = table.headerLine ? at(table.file, *table.headerLine) : table.file;
    std::optional<PressureUnit> fromHeader = name.empty() ? std::nullopt : pressureUnitInName(name);
    if (!option.empty()) {
        if (isBarePsi(option))
            throw ModelError("--pressure-unit", "psi does not say whether the readings are absolute or gauge: give psia or psig");
        const auto u = pressureUnitNamed(option);
        if (!u) throw ModelError("--pressure-unit", "must be one of " + pressureUnitList() + " (got " + inQuotes(option) + ")");
        // Compares the conversion factors, not the names. An option that differs from the header
        // just in being absolute or gauge passes, and its reference replaces the header's; a
        // different factor would rescale the readings and is refused.
        if (fromHeader && fromHeader->toMPa != u->toMPa)
            throw ModelError(headerAt, "the header gives the pressures of " + columnLabel(table, column) + " in " +
                                           fromHeader->name + ", but --pressure-unit says " + u->name);
        c.unit = *u;
        c.source = "option";
        return c;
    }
    // The option has already returned by here, so giving --pressure-unit is what gets a file with
    // bare psi or an unknown bracketed unit past these two checks.
    if (!name.empty() && barePsiInName(name))
        throw ModelError(headerAt, "the header gives " + columnLabel(table, column) +
                                       " in psi, which does not say absolute or gauge: give --pressure-unit psia or psig");
    // A unit in brackets that the program does not know is no reason to
    // take the readings as MPa.
    if (!name.empty() && !fromHeader)
        for (const std::string& b : bracketedUnitsInName(name))
            if (!b.empty() && b.find_first_not_of("0123456789 ") != std::string::npos)
                throw ModelError(headerAt, "the header gives " + columnLabel(table, column) + " in " + inQuotes(b) +
                                               ", a pressure unit the program does not know: the units known are " +
                                               pressureUnitList() + "; give the unit with --pressure-unit");
    // A header with an unknown bracketed unit has thrown above, so a unit in the metadata cannot
    // silently stand in for it.
    if (fromHeader) {
        c.unit = *fromHeader;
        c.source = "header";
    } else if (const auto m = unitInMetadata(table.metadata)) {
        c.unit = *m;
        c.source = "metadata";
    }
    return c;
}

}  // namespace

// Throws ModelError on a bad option, an unreadable row or fewer than two distinct times; otherwise
// the times returned are strictly increasing. The delimiter, header line and date format are
// checked before the file is read, so a mistake there is reported first.
GaugeData readGauge(const std::string& file, const GaugeImportOptions& o) {
    TableLayout layout;
    const auto delimiter = delimiterNamed(o.delimiter);
    if (!delimiter) throw ModelError("--delimiter", "must be comma, semicolon, tab, space or detect (got " + inQuotes(o.delimiter) + ")");
    layout.delimiter = *delimiter;
    layout.decimalComma = o.decimalComma;
    if (o.headerLine && *o.headerLine < 0) throw ModelError("--header-line", "must be 0 (no header) or a line number");
    layout.headerLine = o.headerLine;
    const auto dateFormat = dateFormatNamed(o.dateFormat);
    if (!dateFormat) throw ModelError("--date-format", dateFormatChoices() + " (got " + inQuotes(o.dateFormat) + ")");
    if (*dateFormat == DateFormat::pattern)
        if (const std::string problem = datePatternProblem(o.dateFormat); !problem.empty())
            throw ModelError("--date-format", inQuotes(o.dateFormat) + ": " + problem);

    TextTable table = readTable(file, layout);
    const std::size_t t = o.timeColumn.empty() ? 0 : columnIndex(table, o.timeColumn, "--time-column");
    // Taken before the join, which may shorten the header; the difference shows later whether the
    // column positions have moved.
    const std::size_t headerNames = table.header.size();
    const bool joined = joinDateAndClock(table, t);
    std::size_t p = 0;
    std::vector<std::size_t> otherPressures;
    if (o.pressureColumn.empty()) {
        p = defaultPressureColumn(table, t, otherPressures);
    } else {
        // A name is looked up in the joined header and is right as it stands. A number was counted
        // in the file, so a column after the time moves down by one when the join removed a header
        // name: for Date, Clock, Pressure with the time at 0, index 2 becomes 1.
        p = columnIndex(table, o.pressureColumn, "--pressure-column");
        // Numbers count the file's columns: a date and a clock time that the
        // header named apart are one column now.
        if (joined && isColumnNumber(o.pressureColumn) && table.header.size() < headerNames && p > t) --p;
        // Also catches the number of the joined clock column: its index t + 1 has just been
        // lowered to t.
        if (p == t) throw ModelError("--pressure-column", "names the time column");
    }
    const std::string headerAt = table.headerLine ? at(table.file, *table.headerLine) : table.file;
    if (p < table.header.size() && namesTemperature(table.header[p]))
        throw ModelError(headerAt, columnLabel(table, p) +
                                       " holds temperatures, not pressures: choose the pressure column with --pressure-column");

    GaugeData data;
    data.file = file;
    GaugeImportReport& report = data.report;
    report.delimiter = delimiterName(table.delimiter);
    report.decimalComma = o.decimalComma;
    report.headerLine = table.headerLine;
    report.metadataLines = static_cast<int>(table.metadata.size());
    // Without a header name the report falls back to the position counted from 1, while t and p
    // count from 0.
    report.timeColumn = t < table.header.size() ? table.header[t] : "column " + std::to_string(t + 1);
    report.pressureColumn = p < table.header.size() ? table.header[p] : "column " + std::to_string(p + 1);

    const ChosenUnit unit = choosePressureUnit(table, p, o.pressureUnit);
    report.pressureUnit = unit.unit.name;
    report.pressureUnitSource = unit.source;
    report.reference = unit.unit.reference;

    TimeColumnOptions timeOptions;
    timeOptions.unit = o.timeUnit;
    timeOptions.dateFormat = *dateFormat;
    if (*dateFormat == DateFormat::pattern) timeOptions.datePattern = o.dateFormat;
    timeOptions.decimalComma = o.decimalComma;
    // `hours` runs parallel to table.rows, including rows skipped below for a bad pressure, so it
    // has to be indexed by table row and not by reading.
    const TimeValues times = readTimeColumn(table, t, timeOptions);
    report.timeUnit = times.unit;
    report.timeUnitSource = times.unitSource;
    data.origin = times.origin;
    data.dateFormat = times.format;
    data.datePattern = times.pattern;
    data.zoned = times.zoned;
    if (times.stamps) {
        // Stays true if every time lies within 1e-6 minute of a whole minute and the origin is
        // itself on one. The tolerance absorbs the rounding of minutes held as fractions of an
        // hour; a time 10 s past the minute is off by 0.17 and clears the flag.
        data.wholeMinutes = true;
        for (double h : times.hours) data.wholeMinutes = data.wholeMinutes && std::fabs(h * 60.0 - std::round(h * 60.0)) < 1e-6;
        if (times.origin) data.wholeMinutes = data.wholeMinutes && *times.origin % 60'000'000 == 0;
    }

    // raw, mpa, lines and rowOf grow together, one entry per reading kept. rowOf leads back to the
    // table row, and through it to the time, once skipped rows or sorting have broken the match
    // between reading and row.
    std::vector<double> raw, mpa;
    std::vector<int> lines;
    std::vector<std::size_t> rowOf;     // the table row of each reading kept
    std::vector<int> badLines;          // rows whose pressure is a word ("Bad Input", "No Data")
    std::string firstBad;
    for (std::size_t k = 0; k < table.rows.size(); ++k) {
        const TextRow& row = table.rows[k];
        if (row.fields.size() <= p)
            throw ModelError(at(file, row.line), "has " + std::to_string(row.fields.size()) +
                                                     (row.fields.size() == 1 ? " field" : " fields") + ": no pressure in " +
                                                     columnLabel(table, p));
        const std::string& f = row.fields[p];
        const auto v = parseNumber(f, o.decimalComma);
        if (!v) {
            // Tested before the other refusals so that "30,125" gets the hint about the option and
            // not a plain "is not a number".
            if (!o.decimalComma && looksLikeDecimalComma(f))
                throw ModelError(at(file, row.line), "the pressure " + inQuotes(f) + " has a decimal comma: give --decimal-comma");
            // A historian writes the reading's quality in its place: such a
            // row holds no reading and is skipped (and counted), unless asked.
            const bool word = std::any_of(f.begin(), f.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
            // A word is any field with a letter in it, so "NaN" and "12a" are skipped as well. An
            // empty field or "--" has no letter and throws below, with or without
            // --refuse-bad-rows.
            if (word && !o.refuseBadRows) {
                if (badLines.empty()) firstBad = f;
                badLines.push_back(row.line);
                continue;
            }
            if (word)
                throw ModelError(at(file, row.line), "the pressure " + inQuotes(f) +
                                                         " is no reading, and --refuse-bad-rows refuses such rows");
            throw ModelError(at(file, row.line), f.empty() ? "has no pressure (" + columnLabel(table, p) + " is empty)"
                                                           : "the pressure " + inQuotes(f) + " is not a number");
        }
        raw.push_back(*v);
        // Scaled but not shifted: gauge readings remain gauge, and report.reference records which
        // they are.
        mpa.push_back(*v * unit.unit.toMPa);
        lines.push_back(row.line);
        rowOf.push_back(k);
    }
    // Rows wider than the first row of data: a second export pasted on, or a
    // field that holds the delimiter. Only the time and pressure columns are
    // read; the rest is said, not dropped without a word.
    std::vector<int> wideLines;
    const std::size_t width = table.rows.front().fields.size();
    for (const TextRow& row : table.rows)
        if (row.fields.size() > width) wideLines.push_back(row.line);
    if (!wideLines.empty()) {
        std::string first;
        // At most five line numbers are written out; with seven wide rows the list shows five and
        // ends in an ellipsis.
        for (std::size_t i = 0; i < std::min<std::size_t>(wideLines.size(), 5); ++i)
            first += (i ? ", " : "") + std::to_string(wideLines[i]);
        report.warnings.push_back(std::to_string(wideLines.size()) + " row(s) of " + file + " have more fields than the first row of data (" +
                                  std::to_string(width) + "): line" + (wideLines.size() > 1 ? "s " : " ") + first +
                                  (wideLines.size() > 5 ? " …" : "") + "; only its time and pressure columns were read");
    }
    if (!badLines.empty()) {
        std::string first;
        for (std::size_t i = 0; i < std::min<std::size_t>(badLines.size(), 5); ++i)
            first += (i ? ", " : "") + std::to_string(badLines[i]);
        report.warnings.push_back(std::to_string(badLines.size()) + " row(s) of " + file + " hold a word (" + inQuotes(firstBad) +
                                  ") in place of a pressure reading and were skipped: line" +
                                  (badLines.size() > 1 ? "s " : " ") + first + (badLines.size() > 5 ? " …" : "") +
                                  " (--refuse-bad-rows refuses them)");
        report.badRowsSkipped = static_cast<int>(badLines.size());
    }
    // Runs before sorting and averaging, on single readings with their own line numbers. The raw
    // values go along beside the converted ones.
    checkPressureRange(file, mpa, raw, lines, unit.unit);
    report.rows = static_cast<int>(raw.size());

    // A block exported twice or out of order: sorted by time when asked
    // (stable: readings at one time keep their order).
    if (o.sort) {
        // `order[i]` is the reading that belongs at place i. The sort works on indices so that one
        // permutation can be applied to all four arrays.
        std::vector<std::size_t> order(mpa.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return times.hours[rowOf[a]] < times.hours[rowOf[b]]; });
        int moved = 0;
        std::vector<double> sortedRaw, sortedMpa;
        std::vector<int> sortedLines;
        std::vector<std::size_t> sortedRows;
        for (std::size_t i = 0; i < order.size(); ++i) {
            // Counts the readings whose place changes, not the blocks out of order: times 1, 2, 0
            // give the order 2, 0, 1, and moved is 3.
            moved += order[i] != i;
            sortedRaw.push_back(raw[order[i]]);
            sortedMpa.push_back(mpa[order[i]]);
            sortedLines.push_back(lines[order[i]]);
            sortedRows.push_back(rowOf[order[i]]);
        }
        // All four are replaced together; leaving one out would pair pressures with the wrong
        // times or line numbers.
        raw.swap(sortedRaw);
        mpa.swap(sortedMpa);
        lines.swap(sortedLines);
        rowOf.swap(sortedRows);
        report.rowsSorted = moved;
        if (moved > 0) report.notes.push_back(std::to_string(moved) + " row(s) of " + file + " were out of time order and sorted (--sort)");
    }

    // Time order; repeated times averaged into one point (or refused).
    const auto timeText = [&](std::size_t i) {
        const TextRow& row = table.rows[rowOf[i]];
        return times.stamps ? inQuotes(row.fields[t]) : row.fields[t] + " " + times.unit;
    };
    // Keeps data.time strictly increasing. A reading dropped or averaged has the same time as the
    // last point, so reading i - 1 always carries the time of data.time.back(), and lines[i - 1]
    // is the right line to name in the messages.
    for (std::size_t i = 0; i < mpa.size(); ++i) {
        const double time = times.hours[rowOf[i]];
        if (!data.time.empty() && time < data.time.back())
            throw ModelError(at(file, lines[i]), "the time " + timeText(i) + " comes before that of line " +
                                                     std::to_string(lines[i - 1]) + " (" + timeText(i - 1) +
                                                     "): the rows must be in time order (--sort sorts them)");
        if (!data.time.empty() && time == data.time.back()) {
            // The same reading again (a block exported twice): dropped when asked.
            const double first = data.firstReading.empty() ? data.pressure.back() : data.firstReading.back();
            // Compares with the first reading at this time, not with the running mean. For 30, 31,
            // 30 the mean is 30.5 after two readings, yet the third equals the first and is
            // dropped, leaving the count at 2. Since this comes before the refusal, giving both
            // options refuses just the repeats that differ.
            if (o.dropDuplicates && mpa[i] == first) {
                ++report.duplicatesDropped;
                continue;
            }
            if (o.refuseDuplicates)
                throw ModelError(at(file, lines[i]), "repeats the time of line " + std::to_string(lines[i - 1]) + " (" +
                                                         timeText(i) + "), and repeated times are refused");
            const int n = data.count.back();
            // Until the first averaging, each point's pressure is its first reading, so no second
            // list is needed. The copy has to be made before the next line overwrites the last
            // pressure with a mean.
            if (data.firstReading.empty()) data.firstReading = data.pressure;
            // Running mean weighted by the readings already in the point: 30 and 31 give 30.5,
            // then 32 gives (30.5 · 2 + 32) / 3 = 31.
            data.pressure.back() = (data.pressure.back() * n + mpa[i]) / (n + 1);
            ++data.count.back();
            ++report.duplicatesAveraged;
            continue;
        }
        data.time.push_back(time);
        data.pressure.push_back(mpa[i]);
        // Once it exists, firstReading must stay as long as pressure, because its last entry is
        // taken as belonging to the last point.
        if (!data.firstReading.empty()) data.firstReading.push_back(mpa[i]);
        // The line of the first reading at this time; later repeats do not change it.
        data.line.push_back(lines[i]);
        data.count.push_back(1);
    }
    // Counts points after merging, so a file with many rows at one single time is refused too.
    if (data.size() < 2) throw ModelError(file, "needs at least two points at different times");
    if (report.duplicatesDropped > 0)
        report.notes.push_back(std::to_string(report.duplicatesDropped) + " row(s) of " + file +
                               " repeat a reading already read, time and pressure, and were dropped (--drop-duplicates)");
    // Which column was read, in which unit: said every time, for a file
    // with several pressures is read on one of them.
    std::string read = "pressures of " + file + ": " + columnLabel(table, p) + " in " + unit.unit.name + " (" +
                       (unit.source == "assumed" ? std::string("assumed")
                        : unit.source == "option" ? std::string("from --pressure-unit")
                                                  : "from the " + unit.source) + ")";
    // Filled just when the column was chosen by default from several pressures; with
    // --pressure-column it is empty and the note stays short.
    if (!otherPressures.empty()) {
        read += ", the bottom-hole one; not read:";
        for (std::size_t i : otherPressures) read += " " + columnLabel(table, i);
        read += " (--pressure-column chooses)";
    }
    // Put in front so that the column and unit are read before any notes on sorted or dropped
    // rows.
    report.notes.insert(report.notes.begin(), read);
    // Looks at the merged points, so repeated readings at one time weigh as one value here.
    if (const std::string w = nearConstantWarning(data.pressure, file + " " + columnLabel(table, p)); !w.empty())
        report.warnings.push_back(w);
    if (unit.source == "assumed")
        report.notes.push_back("the pressures of " + file + " are taken as MPa (neither the header nor --pressure-unit gives a unit)");
    if (times.unitSource == "assumed")
        report.notes.push_back("the times of " + file + " are taken as hours (neither the header nor --time-unit gives a unit)");
    return data;
}

}  // namespace welltest::app
