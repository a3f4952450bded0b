/*
 * Binds the command-line options for measured data to one record and, once that record is filled,
 * checks that the rates have exactly one source. CLI11 keeps references to the fields handed to it
 * and writes them while parsing, so the record must outlive the parse, and an option that is not
 * given leaves its field at the value it had before. Most values are stored as the text typed;
 * their meaning, such as a unit or a date pattern, is not checked here. requireRateSource
 * therefore belongs after the parse, since before it the record still holds its defaults.
 */
#include "data/ImportOptions.h"

#include <CLI/CLI.hpp>

#include "model/ModelFile.h"

namespace welltest::app {

void addDataImportOptions(CLI::App& c, DataImportOptions& o) {
    GaugeImportOptions& g = o.gauge;
    const std::string gauge = "Gauge file";
    c.add_option("--delimiter", g.delimiter, "Field separator: comma, semicolon, tab, space or detect (default)")
        ->group(gauge);
    // Fills the gauge's field alone. Nothing here writes o.rates.decimalComma, so applying the
    // flag to the rate file, and letting --rate-decimal override it, is up to the code that uses
    // the record.
    c.add_flag("--decimal-comma", g.decimalComma, "Numbers are written with a decimal comma (30,125); for the rate file too")
        ->group(gauge);
    // The field is a std::optional, so "not given" (find the header) stays distinct from 0 (there
    // is none).
    c.add_option("--header-line", g.headerLine, "Line of the header (0: none; default: the line before the data)")
        ->group(gauge);
    c.add_option("--time-column", g.timeColumn, "Time column, by name or number from 1 (default: the first)")->group(gauge);
    c.add_option("--pressure-column", g.pressureColumn,
                 "Pressure column, by name or number from 1 (default: the header's pressure column, else the second)")
        ->group(gauge);
    c.add_option("--time-unit", g.timeUnit, "Unit of numeric times: h, min, s, d (default: from the header, else h)")
        ->group(gauge);
    c.add_option("--date-format", g.dateFormat,
                 "Date-time stamps: iso, dmy (dd/mm/yyyy), mdy (mm/dd/yyyy), serial (spreadsheet day numbers), a pattern "
                 "(\"%d.%m.%Y %H:%M:%S\") or detect (default; ambiguous dates are refused)")
        ->group(gauge);
    c.add_option("--pressure-unit", g.pressureUnit,
                 "Pressure unit: MPa, kPa, bar, psia, psig, MPa(a), bar(g) … (default: from the header, else MPa)")
        ->group(gauge);
    c.add_flag("--refuse-duplicates", g.refuseDuplicates, "Refuse repeated times instead of averaging their pressures")
        ->group(gauge);
    c.add_flag("--sort", g.sort, "Sort rows out of time order (a block exported twice) instead of refusing them")->group(gauge);
    c.add_flag("--drop-duplicates", g.dropDuplicates,
               "Drop a row that repeats a reading (its time and pressure) instead of averaging it in")
        ->group(gauge);
    c.add_flag("--refuse-bad-rows", g.refuseBadRows,
               "Refuse rows whose pressure is a word (a historian's \"Bad Input\") instead of skipping them with a count")
        ->group(gauge);

    const std::string rates = "Rates";
    // ExistingFile is tested during the parse, so a mistyped path fails as a command-line error
    // before any data is read.
    c.add_option("--rates-file", o.ratesFile,
                 "Rate history: the time each rate begins (or its duration) and the rate; a last row with no rate ends it")
        ->check(CLI::ExistingFile)
        ->group(rates);
    c.add_option("--rate-unit", o.rates.rateUnit, "Rate unit of the rate file: m3/d, bbl/d, Mscf/d … (default: from its header, else m3/d)")
        ->group(rates);
    c.add_option("--rate-delimiter", o.rates.delimiter,
                 "Field separator of the rate file: comma, semicolon, tab, space or detect (default)")
        ->group(rates);
    c.add_option("--rate-decimal", o.rateDecimal,
                 "Decimal mark of the rate file: point or comma (default: the gauge's, else a point when that fits)")
        ->group(rates);
    c.add_option("--rate-column", o.rates.rateColumn, "Rate column of the rate file, by name or number")->group(rates);
    c.add_option("--rate-kind-column", o.rates.kindColumn,
                 "Column of the rate file marking each period flow-after-flow, isochronal, modified isochronal, "
                 "extended or shut-in, by name or number (default: a column named Kind, Type or Test, if any)")
        ->group(rates);
    c.add_option("--rate-time-unit", o.rates.timeUnit, "Unit of the rate file's numeric times (default: from its header, else h)")
        ->group(rates);
    c.add_option("--rate-date-format", o.rates.dateFormat,
                 "Date-time stamps of the rate file, as --date-format (default: the gauge's --date-format, else detect)")
        ->group(rates);
    // Bound to a plain string, so "24,48" arrives whole and is split later; the same holds for
    // --rates.
    c.add_option("--durations", o.durations, "Flow period durations, h (24,48); instead of --rates-file")->group(rates);
    c.add_option("--rates", o.rateList, "Flow period rates, m3/d (50,0); with --durations")->group(rates);
    c.add_option("--time-zero", o.timeZero,
                 "When period 1 begins: a date-time, or hours on the gauge's clock (default: the rate file's first "
                 "rate, else the gauge's time 0)")
        ->group(rates);

    const std::string edits = "Edits";
    c.add_option("--time-shift", o.edits.timeShift, "Hours added to every gauge time (after the time zero)")->group(edits);
    c.add_flag("--drop-outliers", o.edits.dropOutliers,
               "Remove the spikes found (readings far off their period's local trend), with the count removed")
        ->group(edits);
    // One argument per --cut: a vector option would otherwise go on taking the arguments that
    // follow it. TakeAll then gathers the repeats, so --cut 1,2 --cut 5,6 gives the two entries
    // "1,2" and "5,6", with the commas kept.
    c.add_option("--cut", o.edits.cuts, "Remove the points from A to B h (A,B), or between two date-times; may be repeated")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->group(edits);
    c.add_option("--decimate", o.edits.decimatePerDecade,
                 "Average the points into this many log-spaced bins per decade of each period's elapsed time "
                 "(0: none; `data` averages a record of more than 5000 points into 30 a decade unless told)")
        ->group(edits);
}

// Either list alone counts as the list source, so --rates-file with just --rates is refused as
// "both". The last two tests name the missing partner: --rates 50,0 by itself reports --durations.
// Whether the two lists have equal lengths is not checked here.
void requireRateSource(const DataImportOptions& o) {
    const bool file = !o.ratesFile.empty(), lists = !o.durations.empty() || !o.rateList.empty();
    if (file && lists) throw ModelError("--rates-file", "give the rates either as a file or as --durations and --rates, not both");
    if (!file && !lists) throw ModelError("--durations", "the rates are needed: give --durations and --rates, or --rates-file");
    if (lists && o.durations.empty()) throw ModelError("--durations", "is needed with --rates");
    if (lists && o.rateList.empty()) throw ModelError("--rates", "is needed with --durations");
}

}  // namespace welltest::app
