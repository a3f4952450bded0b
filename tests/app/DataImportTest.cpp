// Gauge and rate files as gauges and spreadsheets export them: one series
// written in every supported layout, time form and unit reads back as the
// same series and the same flow periods.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "data/MeasuredTest.h"
#include "data/TimeStamps.h"
#include "model/ModelFile.h"
#include "support/AnalyticalSolutions.h"
#include "support/SyntheticGauge.h"

using namespace welltest;
using namespace welltest::app;
namespace fs = std::filesystem;

namespace {

// MPa in one psi. The layouts divide by it to write a pressure in psi: 30 MPa becomes about
// 4351.1.
constexpr double kPsi = 0.006894757293168361;  // MPa
constexpr double kBarrel = 0.158987294928;     // m³
// 24 h of flow at 80 m³/d, then 48 h shut in: the build-up begins at 24 h and ends at 72 h, which
// is 15 March at 08:00. The rate files below spell out the same two periods.
const std::vector<double> kDurations{24.0, 48.0}, kRates{80.0, 0.0};

// A build-up with 2 h of static record before period 1, which begins on
// 12 March 2024 at 08:00.
synthetic::GaugeRecord reference() {
    ReservoirParams res;
    res.initialPressure = 30.0;
    res.permeability = 50.0;
    res.thickness = 10.0;
    res.viscosity = 1.0;
    res.volumeFactor = 1.2;
    res.porosity = 0.15;
    res.totalCompressibility = 0.001;
    const analytic::VerticalWell well{0.1, 0.02, 3.0};
    // The times are hours with 0 at the start of period 1, so the static record before it has
    // times below 0. The layouts that count from the gauge's own start add 2 h to get there.
    return synthetic::record(synthetic::gaugeTimes(kDurations, 2.0), kDurations, kRates, res.initialPressure,
                             [&](double t) { return analytic::verticalWellDrawdown(res, well, 1.0, t); }, 0.0005, 1);
}

// The date and clock time s seconds after 12 March 2024 08:00, as
// "yyyy-mm-ddTHH:MM:SS" or with the day, month and year in `order`.
std::string stamp(double hours, const std::string& order = "iso", char sep = '/') {
    // Seconds since midnight of 12 March, rounded to a whole second; the argument itself is in
    // hours. Since the layouts test allows an error of 1e-7 h (0.36 ms), the reference times must
    // fall on whole seconds for the stamped layouts to pass.
    long total = 8 * 3600 + std::lround(hours * 3600);
    // The floor, rather than a cut towards zero, puts a time before midnight of the 12th on the
    // 11th. For 24.5 h the total is 117000 s, so the day is 13 and the 30600 s left over print as
    // 08:30:00. The month is fixed at 03, so the hours must stay within March.
    const long day = 12 + static_cast<long>(std::floor(total / 86400.0));
    total -= (day - 12) * 86400;
    char buf[64];
    // The separator plays no part in the ISO form. An order other than "iso" and "dmy" falls
    // through to the month first.
    if (order == "iso") std::snprintf(buf, sizeof buf, "2024-03-%02ldT%02ld:%02ld:%02ld", day, total / 3600, total / 60 % 60, total % 60);
    else if (order == "dmy") std::snprintf(buf, sizeof buf, "%02ld%c03%c2024 %02ld:%02ld:%02ld", day, sep, sep, total / 3600, total / 60 % 60, total % 60);
    else std::snprintf(buf, sizeof buf, "03%c%02ld%c2024 %02ld:%02ld:%02ld", sep, day, sep, total / 3600, total / 60 % 60, total % 60);
    return buf;
}

// Writes a fixed number of decimals, so that the rounding a layout puts into its file is known.
// With comma set, the decimal point becomes a comma: 4351.13 to one decimal is "4351,1".
std::string fixed(double v, int decimals, bool comma = false) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    if (comma)
        for (char& c : s)
            if (c == '.') c = ',';
    return s;
}

// One way of writing the reference record, with the options needed to read it back and the units
// the import should report. The files differ only in form: the test compares each with the same
// series and periods.
struct Layout {
    const char* name;
    std::function<std::string(const synthetic::GaugeRecord&)> gauge;  // the file's text
    std::string rates;                                                 // a rate file's text, or empty for the lists
    // Runs after the rates are set in the options, so a layout adds only what its files cannot say
    // themselves.
    std::function<void(DataImportOptions&)> options;
    const char* timeUnit;      // as the import reports it
    const char* pressureUnit;
    int repeats = 1;           // readings a point stands for
};

std::vector<Layout> layouts() {
    std::vector<Layout> out;
    // The simplest case sets no option: the units can only come from the header. Nine decimals of
    // an hour and seven of a MPa keep the rounding well inside the test's tolerances.
    out.push_back({"plain CSV, hours and MPa",
                   [](const synthetic::GaugeRecord& g) {
                       std::string s = "time_h,pressure_MPa\n";
                       for (std::size_t i = 0; i < g.time.size(); ++i) s += fixed(g.time[i], 9) + "," + fixed(g.pressure[i], 7) + "\n";
                       return s;
                   },
                   "", [](DataImportOptions&) {}, "h", "MPa"});
    // The file counts seconds from two hours before the flow, and the time zero of 2 moves hour 2
    // of that clock to 0: a row at 7200 s comes back as 0 h. The temperature stands between time
    // and pressure, so taking the second column would read 90.1 as the pressure.
    out.push_back({"TSV after metadata, seconds from the gauge's start, kPa and a temperature",
                   [](const synthetic::GaugeRecord& g) {
                       std::string s = "Well: W-7\nGauge: 12345\nStart: 12/03/2024 06:00:00\nInterval: variable\n";
                       s += "Elapsed (s)\tTemperature (degC)\tPressure [kPa]\n";
                       for (std::size_t i = 0; i < g.time.size(); ++i)
                           s += std::to_string(std::lround((g.time[i] + 2.0) * 3600)) + "\t90.1\t" + fixed(g.pressure[i] * 1e3, 4) + "\n";
                       return s;
                   },
                   "", [](DataImportOptions& o) { o.timeZero = "2"; }, "s", "kPa"});
    // With no header to name the units, both must be given as options. The rows begin with spaces
    // and separate the fields with several, which must not count as empty columns. "bara" is given
    // and "bar(a)" is what the report calls it.
    out.push_back({"whitespace without a header, minutes and bar(a)",
                   [](const synthetic::GaugeRecord& g) {
                       std::string s;
                       for (std::size_t i = 0; i < g.time.size(); ++i)
                           s += "  " + fixed(g.time[i] * 60, 6) + "    " + fixed(g.pressure[i] * 10, 6) + "\n";
                       return s;
                   },
                   "", [](DataImportOptions& o) { o.gauge.timeUnit = "min"; o.gauge.pressureUnit = "bara"; }, "min", "bar(a)"});
    // The rate file's first row, a rate of 0 from 06:00, covers the static record and must not
    // become a period of its own. No time zero is given, yet the times must come back with 0 at
    // 08:00, where the first rate other than 0 begins. The last row has no rate: it only ends the
    // build-up.
    out.push_back({"ISO 8601 stamps, psia, rate file of stamps in m3/d",
                   [](const synthetic::GaugeRecord& g) {
                       std::string s = "Timestamp,BHP (psia)\n";
                       for (std::size_t i = 0; i < g.time.size(); ++i) s += stamp(g.time[i]) + "," + fixed(g.pressure[i] / kPsi, 5) + "\n";
                       return s;
                   },
                   "Time,Rate (m3/d)\n2024-03-12T06:00:00,0\n2024-03-12T08:00:00,80\n2024-03-13T08:00:00,0\n2024-03-15T08:00:00,\n",
                   [](DataImportOptions&) {}, "ISO 8601", "psia"});
    // The rate file's hours count from 06:00, which is why the time zero names that moment: flow
    // starts at hour 2, stops at 26, and the record ends at 74. The series must still come back
    // with 0 at 08:00. The psig values are the reference divided by kPsi and are compared with
    // that same reference, so the import is expected to scale them without adding an atmosphere.
    out.push_back({"dd.mm.yyyy date and clock in two columns, semicolons, decimal comma, psig; rates in bbl/d by the hour",
                   [](const synthetic::GaugeRecord& g) {
                       std::string s = "Date;Time;Pressure (psig);Temperature (°C)\n";
                       for (std::size_t i = 0; i < g.time.size(); ++i) {
                           const std::string st = stamp(g.time[i], "dmy", '.');
                           // The date fills the first ten characters and the clock starts at the
                           // twelfth, after the space, which is dropped because the two go into
                           // separate columns.
                           s += st.substr(0, 10) + ";" + st.substr(11) + ";" + fixed(g.pressure[i] / kPsi, 5, true) + ";90,1\n";
                       }
                       return s;
                   },
                   "hours;rate (bbl/d)\n0;0\n2;" + fixed(80.0 / kBarrel, 6, true) + "\n26;0\n74;\n",
                   [](DataImportOptions& o) {
                       o.gauge.decimalComma = true;
                       o.timeZero = "12.03.2024 06:00:00";
                   },
                   "dd/mm/yyyy", "psig"});
    // A file of durations does not say when the first one starts, so the time zero has to. The
    // rate is divided by the m³ in a thousand cubic feet, scaled by the ratio of two absolute
    // temperatures: about 28.753 m³, which makes 80 m³/d about 2.782 Mscf/d.
    out.push_back({"mm/dd/yyyy stamps, repeated readings, durations in Mscf/d",
                   [](const synthetic::GaugeRecord& g) {
                       std::string s = "# exported twice a second, stamped to the second\nDateTime,P (MPa)\n";
                       for (std::size_t i = 0; i < g.time.size(); ++i) {
                           const std::string row = stamp(g.time[i], "mdy") + "," + fixed(g.pressure[i], 7) + "\n";
                           // Both rows carry the same stamp and pressure, and the import should
                           // merge them into one point with a count of 2.
                           s += row + row;
                       }
                       return s;
                   },
                   "Duration (h),Rate (Mscf/d)\n24," + fixed(80.0 / (28.316846592 * 293.15 / 288.7055556), 8) + "\n48,0\n",
                   [](DataImportOptions& o) { o.timeZero = "03/12/2024 08:00:00"; }, "mm/dd/yyyy", "MPa", 2});
    // The whole part is the day and the fraction the clock: 45363 is 12 March 2024, and 45363.25
    // is 06:00 on it. Ten decimals of a day keep the rounding near 1e-9 h.
    out.push_back({"spreadsheet day numbers in a Date column, rates by day numbers too",
                   [](const synthetic::GaugeRecord& g) {
                       std::string s = "Date,Pressure (MPa)\n";
                       for (std::size_t i = 0; i < g.time.size(); ++i)
                           s += fixed(45363.0 + (8.0 + g.time[i]) / 24.0, 10) + "," + fixed(g.pressure[i], 7) + "\n";
                       return s;
                   },
                   "Date,Rate (m3/d)\n45363.25,0\n" + fixed(45363.0 + 8.0 / 24, 10) + ",80\n" + fixed(45364.0 + 8.0 / 24, 10) +
                       ",0\n" + fixed(45366.0 + 8.0 / 24, 10) + ",\n",
                   [](DataImportOptions&) {}, "spreadsheet day numbers", "MPa"});
    // The time zero is in ISO form although the gauge's stamps follow the user's pattern, so the
    // two must be read independently. The report gives the pattern itself, in quotes, as the time
    // unit.
    out.push_back({"a date-time pattern of the user's, time zero in ISO 8601",
                   [](const synthetic::GaugeRecord& g) {
                       std::string s = "Stamp,Pressure (MPa)\n";
                       for (std::size_t i = 0; i < g.time.size(); ++i) {
                           std::string st = stamp(g.time[i]);  // 2024-03-12T08:00:00 → 20240312 080000
                           st = st.substr(0, 4) + st.substr(5, 2) + st.substr(8, 2) + " " + st.substr(11, 2) + st.substr(14, 2) +
                                st.substr(17, 2);
                           s += st + "," + fixed(g.pressure[i], 7) + "\n";
                       }
                       return s;
                   },
                   "", [](DataImportOptions& o) {
                       o.gauge.dateFormat = "%Y%m%d %H%M%S";
                       o.timeZero = "2024-03-12T08:00:00";
                   },
                   "\"%Y%m%d %H%M%S\"", "MPa"});
    return out;
}

// Gives the tests a folder that is made before and removed after each of them. The process number
// in its name keeps test programs running side by side out of each other's files.
class DataImport : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("welltest-import-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path write(const std::string& name, const std::string& text) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path goes to a reader. Binary mode keeps the line ends as the text has them.
        // An existing file of that name is replaced.
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return dir_ / name;
    }
    fs::path dir_;
};

}  // namespace

TEST_F(DataImport, EveryLayoutGivesTheSameSeriesAndPeriods) {
    const synthetic::GaugeRecord ref = reference();
    for (const Layout& l : layouts()) {
        SCOPED_TRACE(l.name);
        // Fresh options for each layout, so that a time zero or unit set for one cannot help the
        // next to pass.
        DataImportOptions o;
        if (l.rates.empty()) {
            o.durations = "24,48";
            o.rateList = "80,0";
        } else {
            o.ratesFile = write("rates.txt", l.rates).string();
        }
        l.options(o);
        const MeasuredTest t = loadMeasuredTest(write("gauge.txt", l.gauge(ref)).string(), o);
        EXPECT_EQ(t.gauge.report.timeUnit, l.timeUnit);
        EXPECT_EQ(t.gauge.report.pressureUnit, l.pressureUnit);
        // The loop below indexes both series together, so a difference in length has to stop the
        // test here.
        ASSERT_EQ(t.gauge.size(), ref.time.size());
        // Only the largest deviations are kept and checked once after the loop, so a wrong unit
        // gives one failure instead of one per point.
        double dt = 0, dp = 0;
        for (std::size_t i = 0; i < ref.time.size(); ++i) {
            dt = std::max(dt, std::fabs(t.gauge.time[i] - ref.time[i]));
            dp = std::max(dp, std::fabs(t.gauge.pressure[i] - ref.pressure[i]));
            ASSERT_EQ(t.gauge.count[i], l.repeats);
        }
        EXPECT_LT(dt, 1e-7);  // h
        EXPECT_LT(dp, 2e-6);  // MPa, the files' rounding
        ASSERT_EQ(t.periods.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_NEAR(t.periods[i].duration, kDurations[i], 1e-9);
            EXPECT_NEAR(t.periods[i].rate, kRates[i], 1e-5);
        }
    }
}

// The edits apply in their order — shift, then cuts on the shifted clock —
// and each is recorded.
TEST_F(DataImport, EditsShiftThenCutAndAreRecorded) {
    const synthetic::GaugeRecord ref = reference();
    std::string text = "time_h,pressure_MPa\n";
    for (std::size_t i = 0; i < ref.time.size(); ++i) text += fixed(ref.time[i], 9) + "," + fixed(ref.pressure[i], 7) + "\n";
    DataImportOptions o;
    o.durations = "24,48";
    o.rateList = "80,0";
    o.edits.timeShift = 0.25;
    // Both cuts are on the shifted clock: 10 to 11 h there is 9.75 to 10.75 h in the file. Cutting
    // before shifting would remove other points and fail the comparison below.
    o.edits.cuts = {"10,11", "30,30.5"};
    const MeasuredTest t = loadMeasuredTest(write("gauge.csv", text).string(), o);
    std::size_t kept = 0;
    // i walks the whole reference and j only the points expected to survive, so a point wrongly
    // kept or dropped puts the rest out of step. The cuts include both their ends.
    for (std::size_t i = 0, j = 0; i < ref.time.size(); ++i) {
        const double shifted = ref.time[i] + 0.25;
        if ((shifted >= 10 && shifted <= 11) || (shifted >= 30 && shifted <= 30.5)) continue;
        ASSERT_LT(j, t.gauge.size());
        EXPECT_NEAR(t.gauge.time[j++], shifted, 1e-9);
        ++kept;
    }
    EXPECT_EQ(t.gauge.size(), kept);
    // One entry for the shift and one for each cut, in the order applied. The points left after
    // the last entry must be those counted above.
    ASSERT_EQ(t.edits.size(), 3u);
    EXPECT_EQ(t.edits[0].edit + " " + t.edits[0].detail, "time shift +0.25 h");
    EXPECT_EQ(t.edits[1].edit + " " + t.edits[1].detail, "cut 10 to 11 h");
    EXPECT_EQ(t.edits[1].pointsBefore - t.edits[1].pointsAfter, 13);  // one every five minutes, both ends included
    EXPECT_EQ(t.edits[2].pointsAfter, static_cast<int>(kept));
}

// Stamps with an offset from UTC compare by the instant they name.
TEST(TimeStamps, FormatsOffsetsAndTheDayMonthOrder) {
    const auto iso = parseStamp("2024-03-12T08:00:00", DateFormat::iso);
    ASSERT_TRUE(iso);
    // 10:00 at two hours ahead of UTC is 08:00 UTC. That it equals the stamp without an offset
    // means such a stamp is read as UTC.
    EXPECT_EQ(parseStamp("2024-03-12 10:00:00+02:00", DateFormat::iso), iso);
    EXPECT_EQ(parseStamp("2024-03-12T08:00Z", DateFormat::iso), iso);
    EXPECT_EQ(parseStamp("12/03/2024 08:00:00", DateFormat::dayMonthYear), iso);
    EXPECT_EQ(parseStamp("03-12-2024 08:00", DateFormat::monthDayYear), iso);
    // Stamps count microseconds: a quarter of a second is 250000, and 1500000 prints as 1.5 s
    // without trailing zeros.
    EXPECT_EQ(*parseStamp("12.03.2024 08:00:00.25", DateFormat::dayMonthYear) - *iso, 250000);
    EXPECT_EQ(formatStamp(*iso + 1500000), "2024-03-12T08:00:01.5");
    // In turn: a day February lacks, an hour past 23, text left over after the stamp, and a month
    // 13 when the day comes first. The third character picks the form to try, since only the last
    // has a slash there.
    for (const char* bad : {"2024-02-30T08:00:00", "2024-03-12T25:00:00", "2024-03-12T08:00:00 junk", "12/13/2024 08:00"})
        EXPECT_FALSE(parseStamp(bad, bad[2] == '/' ? DateFormat::dayMonthYear : DateFormat::iso)) << bad;
    // The order follows from a day above 12, and is refused when nothing decides it.
    EXPECT_EQ(detectDateFormat({"11/03/2024 08:00", "13/03/2024 08:00"}, {5, 6}, "f"), DateFormat::dayMonthYear);
    EXPECT_EQ(detectDateFormat({"03/11/2024 08:00", "03/13/2024 08:00"}, {5, 6}, "f"), DateFormat::monthDayYear);
    EXPECT_THROW(detectDateFormat({"11/03/2024 08:00", "12/03/2024 08:00"}, {5, 6}, "f"), ModelError);
    // One date can only have the day first and the other only the month first, so no single order
    // reads both.
    EXPECT_THROW(detectDateFormat({"13/03/2024 08:00", "03/13/2024 08:00"}, {5, 6}, "f"), ModelError);
}

// Spreadsheet day numbers and patterns read the instants they name; a value
// that does not fit, a directive the program does not read and a pattern
// without a day are refused naming the line, the pattern or the directive.
TEST_F(DataImport, DayNumbersAndPatternsAndWhatTheyRefuse) {
    const auto iso = parseStamp("2024-03-12T08:00:00", DateFormat::iso);
    EXPECT_EQ(serialDayStamp(45363.0 + 1.0 / 3.0), iso);
    // Ten decimals fall short of a third of a day by about 3 microseconds, so equality holds only
    // if day numbers are rounded more coarsely than the stamps' own unit.
    EXPECT_EQ(parseStamp("45363.3333333333", DateFormat::serial), iso);
    EXPECT_EQ(parseStamp("12 Mar 2024 08:00:00 AM", DateFormat::pattern, "%d %b %Y %I:%M:%S %p"), iso);
    // January and February 2024 have 31 and 29 days, so day 72 is 12 March; 10:00 less the two
    // hours of the offset is 08:00.
    EXPECT_EQ(parseStamp("2024-072 10:00 +0200", DateFormat::pattern, "%Y-%j %H:%M %z"), iso);  // day 72 of a leap year
    EXPECT_FALSE(serialDayStamp(60.0));  // 1900's 29 February that was not
    EXPECT_FALSE(parseStamp("12 Mar 2024", DateFormat::pattern, "%d %b %Y %H:%M"));
    EXPECT_EQ(datePatternProblem("%d.%m.%Y %H:%M:%S"), "");
    EXPECT_NE(datePatternProblem("%d.%m.%Y %H:%M:%S.%f").find("%f is not a directive"), std::string::npos);
    EXPECT_NE(datePatternProblem("%m/%Y %H:%M").find("names no year, month and day"), std::string::npos);

    DataImportOptions o;
    o.durations = "24,48";
    o.rateList = "80,0";
    // Loads a file with the given date format and returns the error's text, or "accepted" if it
    // loads, so that an unexpected success fails the search for a message and shows up in it.
    const auto refusal = [&](const std::string& text, const std::string& format) {
        o.gauge.dateFormat = format;
        try {
            loadMeasuredTest(write("gauge.csv", text).string(), o);
        } catch (const ModelError& e) {
            return std::string(e.what());
        }
        return std::string("accepted");
    };
    const std::string off = refusal("Stamp,P (MPa)\n12.03.2024 08:00:00,30\n12.03.2024 08:00,29.9\n", "%d.%m.%Y %H:%M:%S");
    EXPECT_NE(off.find("gauge.csv:3: \"12.03.2024 08:00\" does not fit --date-format \"%d.%m.%Y %H:%M:%S\""),
              std::string::npos) << off;
    EXPECT_NE(refusal("Stamp,P (MPa)\n1,30\n", "%d.%m.%Q").find("--date-format: \"%d.%m.%Q\": %Q is not a directive"),
              std::string::npos);
    const std::string serial = refusal("Date,P (MPa)\n45363.25,30\n45363.26 x,29.9\n", "detect");
    EXPECT_NE(serial.find("gauge.csv:3: \"45363.26 x\" is no date-time of the form spreadsheet day numbers"),
              std::string::npos) << serial;
    EXPECT_NE(refusal("Stamp,P (MPa)\n20240312 080000,30\n20240312 080100,29.9\n", "detect")
                  .find("is not a number (a date-time of a form of its own? give --date-format its pattern"),
              std::string::npos);
    // Small numbers in a column named Date stay numbers of hours.
    EXPECT_EQ(refusal("Date,P (MPa)\n0,30\n1,29.9\n2,29.8\n", "detect"), "accepted");
}

// A model whose well takes its periods from a rate file gets the periods
// the file describes, the path taken from the model file's folder.
TEST_F(DataImport, ModelFileTakesItsFlowPeriodsFromARateFile) {
    // Four rows make two periods: the zero rate before the flow is dropped and the repeated 314.5
    // joins the row before it, giving one period from 08:00 to 20:00 the next day, 36 h. The last
    // row has no end in the file, so lastDuration supplies its 48 h.
    write("rates.csv", "Date Time,Rate (bbl/d)\n12/03/2024 06:00:00,0\n12/03/2024 08:00:00,314.5\n"
                       "13/03/2024 08:00:00,314.5\n13/03/2024 20:00:00,0\n");
    const std::string model = R"({
      "reservoir": { "initialPressure": 30, "permeability": 20, "thickness": 10, "viscosity": 1,
                     "volumeFactor": 1.2, "porosity": 0.15, "totalCompressibility": 0.001 },
      "wells": [ { "name": "W1", "location": [0, 0],
                   "flowPeriods": { "rateFile": "rates.csv", "dateFormat": "dmy", "lastDuration": 48 } } ],
      "boundary": { "shape": "circle", "radius": 1000 } })";
    const Model m = parseModelRelativeTo(model, dir_);
    ASSERT_EQ(m.wells[0].flowPeriods.size(), 2u);  // the repeated rate merged
    EXPECT_NEAR(m.wells[0].flowPeriods[0].duration, 36.0, 1e-9);
    EXPECT_NEAR(m.wells[0].flowPeriods[0].rate, 314.5 * kBarrel, 1e-9);
    EXPECT_NEAR(m.wells[0].flowPeriods[1].duration, 48.0, 1e-9);
    EXPECT_EQ(m.wells[0].flowPeriods[1].rate, 0.0);
    // Errors name the field, the file and its line.
    write("bad.csv", "Date Time,Rate (bbl/d)\n12/03/2024 08:00:00,314.5\n12/03/2024 07:00:00,0\n");
    try {
        std::string text = model;
        // The 9 is the length of "rates.csv"; the rest of the model stays as it was accepted
        // above, so only the rate file can cause the refusal.
        text.replace(text.find("rates.csv"), 9, "bad.csv");
        parseModelRelativeTo(text, dir_);
        FAIL() << "accepted rows out of order";
    } catch (const ModelError& e) {
        EXPECT_EQ(std::string(e.what()), "wells[0].flowPeriods.rateFile: " + (dir_ / "bad.csv").string() +
                                             ":3: the time \"12/03/2024 07:00:00\" is not after that of line 2: the rows "
                                             "must be in time order");
    }
}
