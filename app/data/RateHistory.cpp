/*
 * Reads a table of times or durations and rates into a checked history, then turns that history
 * into the flow periods of a test. Reading settles the columns and the rate unit first, then goes
 * through the rows once, converting rates to m3/d and refusing rows out of order. The schedule
 * step relies on that order: it drops the rates of 0 before the first flow, takes each row's
 * length from the start of the next, and merges repeated rates. Problems are thrown as ModelError,
 * mostly with the file and line.
 */
#include "data/RateHistory.h"

#include <cmath>
#include <cstdio>

#include "data/DataUnits.h"
#include "data/DelimitedText.h"
#include "data/TimeColumn.h"
#include "output/NumberText.h"
#include "model/ModelFile.h"

namespace welltest::app {

namespace {

std::string number(double v) { return significant(v, 6); }

bool namesRate(const std::string& name) {
    if (rateUnitInName(name)) return true;
    std::string lower;
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A lone q must be the whole name or be followed by a space, underscore or bracket, so that a
    // name like "quality" is not taken for a rate.
    return lower.find("rate") != std::string::npos || lower == "q" || lower.compare(0, 2, "q ") == 0 ||
           lower.compare(0, 2, "q_") == 0 || lower.compare(0, 2, "q(") == 0 || lower.compare(0, 2, "q[") == 0;
}

bool namesKind(const std::string& name) {
    std::string lower;
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("kind") != std::string::npos || lower.find("type") != std::string::npos || lower == "test";
}

}  // namespace

// Returns a whole history or throws; loadMeasuredTest depends on this when it catches the error
// and reads the file again with a decimal point.
RateHistory readRateHistory(const std::string& file, const RateImportOptions& o) {
    TableLayout layout;
    const auto delimiter = delimiterNamed(o.delimiter);
    if (!delimiter) throw ModelError("--rate-delimiter", "must be comma, semicolon, tab, space or detect (got " + inQuotes(o.delimiter) + ")");
    layout.delimiter = *delimiter;
    layout.decimalComma = o.decimalComma;
    const auto dateFormat = dateFormatNamed(o.dateFormat);
    if (!dateFormat) throw ModelError("--rate-date-format", dateFormatChoices() + " (got " + inQuotes(o.dateFormat) + ")");
    if (*dateFormat == DateFormat::pattern)
        if (const std::string problem = datePatternProblem(o.dateFormat); !problem.empty())
            throw ModelError("--rate-date-format", inQuotes(o.dateFormat) + ": " + problem);

    TextTable table = readTable(file, layout);
    const std::size_t t = o.timeColumn.empty() ? 0 : columnIndex(table, o.timeColumn, "--rate-time-column");
    // The rate and kind columns are looked up only after this, in the table as joined.
    joinDateAndClock(table, t);
    // The column after the time is the fallback when no option is given and no header names a
    // rate.
    std::size_t r = t + 1;
    if (!o.rateColumn.empty()) {
        r = columnIndex(table, o.rateColumn, "--rate-column");
    } else {
        for (std::size_t i = 0; i < table.header.size(); ++i)
            if (i != t && namesRate(table.header[i])) {
                r = i;
                break;
            }
    }
    if (r == t) throw ModelError("--rate-column", "names the time column");
    std::optional<std::size_t> kindColumn;
    if (!o.kindColumn.empty()) {
        kindColumn = columnIndex(table, o.kindColumn, "--rate-kind-column");
        if (*kindColumn == t || *kindColumn == r) throw ModelError("--rate-kind-column", "names the time or the rate column");
    } else {
        // The first matching header wins. With none, kindColumn stays empty, h.kind gets no
        // entries, and the schedule leaves its kinds empty too.
        for (std::size_t i = 0; i < table.header.size(); ++i)
            if (i != t && i != r && namesKind(table.header[i])) {
                kindColumn = i;
                break;
            }
    }

    RateHistory h;
    h.file = file;
    const std::string rateName = r < table.header.size() ? table.header[r] : "";
    const std::string headerAt = table.headerLine ? at(file, *table.headerLine) : file;
    RateUnit unit{"m3/d", 1.0, false};
    // The rate unit is settled in rising order of authority: m3/d, the unit for unstated files,
    // the header, then --rate-unit. An unknown name here keeps m3/d, and the source remains
    // "assumed" in either case.
    if (!o.unstatedRateUnit.empty()) unit = rateUnitNamed(o.unstatedRateUnit).value_or(unit);
    h.rateUnitSource = "assumed";
    const auto fromHeader = rateName.empty() ? std::nullopt : rateUnitInName(rateName);
    if (!o.rateUnit.empty()) {
        const auto u = rateUnitNamed(o.rateUnit);
        if (!u) throw ModelError("--rate-unit", "must be one of " + rateUnitList() + " (got " + inQuotes(o.rateUnit) + ")");
        // Factors are compared, not names, so two spellings of one unit do not conflict.
        if (fromHeader && fromHeader->toCubicMetresPerDay != u->toCubicMetresPerDay)
            throw ModelError(headerAt, "the header gives the rates in " + fromHeader->name + ", but --rate-unit says " + u->name);
        unit = *u;
        h.rateUnitSource = "option";
    } else if (fromHeader) {
        unit = *fromHeader;
        h.rateUnitSource = "header";
    }
    h.rateUnit = unit.name;
    h.gas = unit.gas;
    h.durations = t < table.header.size() && namesDuration(table.header[t]);
    if (kindColumn) h.kindColumn = *kindColumn < table.header.size() ? table.header[*kindColumn] : "column " + std::to_string(*kindColumn + 1);

    // The last row may carry a time and no rate: the end of the last rate.
    bool endRow = false;
    // A row too short to reach the rate column counts the same as one with an empty rate cell.
    // Only the last row may be like this; an empty rate higher up fails as not a number.
    if (const TextRow& last = table.rows.back(); last.fields.size() <= r || last.fields[r].empty()) {
        if (table.rows.size() < 2) throw ModelError(at(file, last.line), "has a time but no rate");
        endRow = true;
    }
    TimeColumnOptions timeOptions;
    timeOptions.unit = o.timeUnit;
    timeOptions.dateFormat = *dateFormat;
    if (*dateFormat == DateFormat::pattern) timeOptions.datePattern = o.dateFormat;
    timeOptions.decimalComma = o.decimalComma;
    const TimeValues times = readTimeColumn(table, t, timeOptions);
    h.origin = times.origin;
    h.zoned = times.zoned;
    h.timeUnit = times.unit;
    if (h.durations && times.stamps) throw ModelError(headerAt, "a duration column holds date-times");
    if (h.durations && endRow) throw ModelError(at(file, table.rows.back().line), "has a duration but no rate");

    // Durations are summed into start times: 10 and 5 h give starts of 0 and 10 and an end of 15.
    double clock = 0.0;
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const TextRow& row = table.rows[i];
        const double time = times.hours[i];
        if (h.durations) {
            if (!(time > 0.0)) throw ModelError(at(file, row.line), "the duration " + inQuotes(row.fields[t]) + " must be positive");
        } else if (!h.start.empty() || (endRow && i + 1 == table.rows.size())) {
            const double previous = h.start.empty() ? -INFINITY : h.start.back();
            // Equal times are refused too, as the earlier row would last no time at all. The end
            // row goes through the same check.
            if (!(time > previous))
                throw ModelError(at(file, row.line), "the time " + inQuotes(row.fields[t]) + " is not after that of line " +
                                                         std::to_string(h.line.back()) + ": the rows must be in time order");
        }
        // The end row gives its time and nothing else, so the loop stops before reading its rate
        // or kind.
        if (endRow && i + 1 == table.rows.size()) {
            h.end = time;
            break;
        }
        const std::string& f = row.fields[r];
        const auto v = parseNumber(f, o.decimalComma);
        if (!v) {
            if (!o.decimalComma && looksLikeDecimalComma(f))
                throw ModelError(at(file, row.line), "the rate " + inQuotes(f) + " has a decimal comma: give --decimal-comma");
            throw ModelError(at(file, row.line), "the rate " + inQuotes(f) + " is not a number");
        }
        const double q = *v * unit.toCubicMetresPerDay;
        // The limit applies after conversion to m3/d, so it is the same for every unit; the
        // message shows the rate as the file has it.
        if (std::fabs(q) > kLargestRate)
            throw ModelError(at(file, row.line), "the rate " + number(*v) + " " + unit.name + " is beyond any well's (" +
                                                     number(kLargestRate) + " m3/d)");
        if (kindColumn) {
            const std::string cell = *kindColumn < row.fields.size() ? row.fields[*kindColumn] : std::string();
            // An empty or absent cell gives unmarked, not an error, so h.kind still gets one entry
            // for each rate.
            const auto kind = periodKindNamed(cell);
            if (!kind)
                throw ModelError(at(file, row.line), "the period kind " + inQuotes(cell) + " (column " + inQuotes(h.kindColumn) +
                                                         ") is not one of " + periodKindChoices());
            if (*kind == PeriodKind::shutIn && q != 0.0)
                throw ModelError(at(file, row.line), "marks a shut-in but its rate is " + number(*v) + " " + unit.name);
            if (isFlowKind(*kind) && q == 0.0)
                throw ModelError(at(file, row.line), std::string("marks a flow (") + periodKindName(*kind) + ") but its rate is 0");
            h.kind.push_back(*kind);
        }
        // Start, rate and line grow together, one entry a row; rateSchedule uses one index for all
        // of them.
        h.start.push_back(h.durations ? clock : time);
        h.rate.push_back(q);
        h.line.push_back(row.line);
        clock += time;
    }
    if (h.durations) h.end = clock;
    return h;
}

// The end is on the file's own clock, as h.start is, not counted from the first flow. Starts of 0,
// 5 and 15 h with rates 0, 50 and 0 and an end of 25 give zero = 5 and two periods of 10 h, at
// rates 50 and 0.
RateSchedule rateSchedule(const RateHistory& h, std::optional<double> end) {
    RateSchedule s;
    std::size_t first = 0;
    while (first < h.rate.size() && h.rate[first] == 0.0) ++first;
    if (first == h.rate.size()) throw ModelError(h.file, "has no rate other than 0: nothing flowed");
    if (first > 0)
        s.notes.push_back(std::to_string(first) + " row(s) of rate 0 before line " + std::to_string(h.line[first]) +
                          " are the static time before the test");
    s.zero = h.start[first];
    s.zeroLine = h.line[first];
    // An end stated by the file takes precedence over the caller's, which loadMeasuredTest passes
    // in as the gauge's last time.
    const std::optional<double> last = h.end ? h.end : end;
    if (!last)
        throw ModelError(h.file, "does not say when its last rate ends: add a last row with the end time and no rate");
    // With the starts already in rising order, this makes every period's duration positive.
    if (!(*last > h.start.back()))
        throw ModelError(h.file, "the end of the last rate (" + number(*last - s.zero) + " h) is not after its start (line " +
                                     std::to_string(h.line.back()) + ")");
    int merged = 0;
    for (std::size_t i = first; i < h.rate.size(); ++i) {
        const double until = i + 1 < h.rate.size() ? h.start[i + 1] : *last;
        const PeriodKind kind = h.kind.empty() ? PeriodKind::unmarked : h.kind[i];
        // Periods must differ in rate from the one before, since periodResponse refuses a rate
        // change of 0. Starts of 0, 4 and 10 h with rates 50, 50 and 0 and an end of 16 become 10
        // h at 50 and 6 h at 0.
        if (!s.periods.empty() && h.rate[i] == s.periods.back().rate) {
            s.periods.back().duration += until - h.start[i];
            // The first marked kind among the merged rows stands for the period; a later one only
            // fills in for unmarked.
            if (!s.kinds.empty() && s.kinds.back() == PeriodKind::unmarked) s.kinds.back() = kind;
            ++merged;
            continue;
        }
        s.periods.push_back({until - h.start[i], h.rate[i]});
        if (!h.kind.empty()) s.kinds.push_back(kind);
    }
    if (!h.kind.empty())
        s.notes.push_back("the periods' kinds of test from column " + inQuotes(h.kindColumn) + " of " + h.file);
    if (merged > 0) s.notes.push_back(std::to_string(merged) + " row(s) repeating the rate before them were merged into its period");
    // Counted after merging, so rows that repeat a rate do not use up the limit.
    if (s.periods.size() > static_cast<std::size_t>(kMaxFlowPeriods))
        throw ModelError(h.file, "has " + std::to_string(s.periods.size()) + " flow periods; at most " +
                                     std::to_string(kMaxFlowPeriods) + " are allowed");
    return s;
}

std::vector<FlowPeriod> flowPeriodsFromRateFile(const std::string& file, const RateImportOptions& options,
                                                std::optional<double> lastDuration, const std::string& field) {
    try {
        const RateHistory h = readRateHistory(file, options);
        if (h.end && lastDuration)
            throw ModelError(file, "ends its last rate on its own last row: leave lastDuration out");
        // lastDuration runs from the start of the last row, so it is added to that start to give
        // an end on the file's clock. Without it, a file with no end row is refused by
        // rateSchedule.
        const std::optional<double> end = lastDuration ? std::optional<double>(h.start.back() + *lastDuration) : std::nullopt;
        return rateSchedule(h, end).periods;
    } catch (const ModelError& e) {
        // The error is thrown again under the caller's field, with the first error's text kept as
        // its message.
        throw ModelError(field, e.what());
    }
}

}  // namespace welltest::app
