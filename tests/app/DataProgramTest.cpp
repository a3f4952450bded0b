// welltest data and loglog on measured data, as a user calls them: the
// example gauge export analysed end to end, and bad data files refused
// with a message that names the line and what is wrong, leaving no output
// folder behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>

#include <nlohmann/json.hpp>

#include "support/SyntheticGauge.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// WELLTEST_EXAMPLES_DIR, like WELLTEST_PROGRAM below, is a macro that the build must define as a
// string.
const std::string kExample = std::string(WELLTEST_EXAMPLES_DIR) + "/data/";
// Begins with a space so that it can be appended straight to a command. The values are metric; the
// field units test converts the same ones.
const std::string kProperties =
    " --thickness 10 --viscosity 1 --volume-factor 1.2 --porosity 0.15 --compressibility 0.001 --well-radius 0.1";

// Runs the built program in a folder shared by the whole suite. Because files stay until the last
// test has finished, tests that expect an output folder to be absent need a name that no
// successful run uses.
class DataProgram : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = fs::temp_directory_path() / ("welltest-data-" + std::to_string(::getpid()));
        // Clears what an earlier process with the same number may have left, since a stale output
        // folder would upset the checks that none exists.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    // Runs the program through the shell and returns the status of std::system, which the tests
    // compare only with 0 because its other values depend on the platform. The arguments reach the
    // shell as they are, so a value with a space in it needs quotes of its own, as the time zero
    // below has.
    static int welltest(const std::string& arguments, std::string* out = nullptr, std::string* err = nullptr) {
        // Both streams go to files that the next call overwrites. A failure message that reads
        // stderr.txt therefore shows the latest run, and must be built before another one starts.
        const std::string command = std::string(WELLTEST_PROGRAM) + " " + arguments + " > " + (dir_ / "stdout.txt").string() +
                                    " 2> " + (dir_ / "stderr.txt").string();
        const int status = std::system(command.c_str());
        if (out) *out = read(dir_ / "stdout.txt");
        if (err) *err = read(dir_ / "stderr.txt");
        return status;
    }
    // A file that cannot be opened gives an empty text rather than an error here; parsing it as
    // JSON then throws, which fails the test.
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static fs::path write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return dir_ / name;
    }
    static fs::path dir_;
};

// A static data member that is not inline needs this one definition outside the class, in the same
// unnamed namespace.
fs::path DataProgram::dir_;

// A drawdown of 50 m³/d from 0 h: n points every 0.1 h of a pressure
// falling from 30 MPa, with static data before.
std::string drawdown(int n = 20, const std::string& header = "time_h,pressure_MPa\n") {
    std::string s = header + "-0.5,30\n0,30\n";
    for (int i = 1; i <= n; ++i) s += std::to_string(0.1 * i) + "," + std::to_string(30 - 0.5 - 0.1 * std::log(i)) + "\n";
    return s;
}

// Fifteen significant digits, as a model file writes a property in its units.
std::string significant15(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

}  // namespace

TEST_F(DataProgram, ExampleGaugeExportToPermeabilitySkinAndStorage) {
    const fs::path out = dir_ / "example";
    std::string text;
    // The cut takes half an hour out of the build-up, and decimation then thins what is left. The
    // edits are checked in that order further down.
    ASSERT_EQ(welltest("data " + kExample + "build-up.csv --rates-file " + kExample + "rates.csv" + kProperties +
                           " --cut 30,30.5 --decimate 30 -o " + out.string(),
                       &text),
              0)
        << read(dir_ / "stderr.txt");
    for (const char* f : {"data.csv", "loglog-p1.csv", "loglog-p2.csv", "loglog.png", "loglog.svg", "loglog-normalised.png",
                          "history.png", "history.svg", "semilog-p1.png", "semilog-p2.svg", "results.json", "summary.json"})
        EXPECT_TRUE(fs::exists(out / f)) << f;
    // The build-up's lines, with their ranges and fits, printed and in results.json.
    EXPECT_NE(text.find("period 2 (build-up)"), std::string::npos) << text;
    EXPECT_NE(text.find("semilog "), std::string::npos) << text;
    const json results = json::parse(read(out / "results.json"));
    EXPECT_TRUE(results.contains("programVersion"));
    // Periods are numbered from 1 but the array from 0, so index 1 is period 2, the build-up.
    const json& buildUp = results["periods"][1];
    EXPECT_EQ(buildUp["period"], 2);
    // Lines are looked up by the plot they belong to, so the checks do not depend on their order
    // in the file.
    std::map<std::string, json> lines;
    for (const json& l : buildUp["lines"]) lines[l["plot"]] = l;
    // Both names must be present before the lookups below, because operator[] on a map would
    // quietly insert an empty entry for a missing one.
    ASSERT_TRUE(lines.count("semilog") && lines.count("unitSlope")) << buildUp.dump(1);
    const json& semilog = lines["semilog"];
    EXPECT_EQ(semilog["range"]["source"], "flat derivative");
    EXPECT_GT(semilog["fit"]["r2"].get<double>(), 0.999);
    // The example was made with a permeability of 50 mD, a skin of 2 and a storage of 0.05 m³/MPa,
    // so these checks compare the straight lines with known answers. The tolerances allow 2 % on
    // the permeability and 5 % on the storage.
    EXPECT_NEAR(semilog["results"]["permeability"]["value"].get<double>(), 50.0, 1.0);
    EXPECT_NEAR(semilog["results"]["skin"]["value"].get<double>(), 2.0, 0.2);
    EXPECT_NEAR(semilog["results"]["pStar"]["value"].get<double>(), 30.0, 0.01);
    EXPECT_NEAR(lines["unitSlope"]["results"]["storage"]["value"].get<double>(), 0.05, 0.0025);
    // How the file was read and edited.
    const json summary = json::parse(read(out / "summary.json"));
    EXPECT_TRUE(summary.contains("programVersion"));
    EXPECT_EQ(summary["gauge"]["pressureUnit"], "psia");
    EXPECT_EQ(summary["gauge"]["pressureUnitFrom"], "header");
    EXPECT_EQ(summary["gauge"]["timeUnit"], "dd/mm/yyyy");
    // These seven lines and the header are the eight that the next test skips when it rewrites
    // this file.
    EXPECT_EQ(summary["gauge"]["metadataLines"], 7);
    EXPECT_EQ(summary["timeZero"]["dateTime"], "2024-03-12T08:00:00");
    ASSERT_EQ(summary["edits"].size(), 2u);
    EXPECT_EQ(summary["edits"][0]["edit"], "cut");
    EXPECT_EQ(summary["edits"][1]["edit"], "decimation");
    EXPECT_LT(summary["edits"][1]["pointsAfter"].get<int>(), summary["edits"][1]["pointsBefore"].get<int>() / 3);
    // The counts of the decimated points add up to the rows kept.
    std::ifstream csv(out / "data.csv");
    std::string line;
    std::getline(csv, line);
    EXPECT_EQ(line, "time_h,date_time,pressure_MPa,count,line");
    // The count is the last column but one, so the search goes back from the last comma to the one
    // before it. For a row ending in ",4,17" the text cut out is "4,17", and stoi stops at the
    // comma and returns 4.
    int readings = 0;
    while (std::getline(csv, line)) readings += std::stoi(line.substr(line.rfind(',', line.rfind(',') - 1) + 1));
    // Decimation may merge readings but not lose them: the counts must add up to the points that
    // the cut, the first edit, left over.
    EXPECT_EQ(readings, summary["edits"][0]["pointsAfter"].get<int>());
}

// The example data are the project's own: made by welltest_example_data
// from the analytical solution with noise.
// One interpretation as one thing: the model file --write-model writes
// carries a gauge export that needs five import options, its flow periods
// and time zero, the properties and the lines' k, S and C, so that match
// and overlay take it alone and the match recovers the example's truth
// (k 50 mD, S 2, C 0.05 m³/MPa). Without the properties it is refused
// naming them.
TEST_F(DataProgram, WriteModelCarriesTheInterpretationToAMatch) {
    // Rewrites the example in a form that cannot be read without options: semicolons, dots in the
    // dates, decimal commas and a header that names no unit. The readings stay the same, so the
    // match can still be held against the known truth.
    std::istringstream example(read(kExample + "build-up.csv"));
    std::string text = "Zeit;Druck\n", line;
    for (int n = 1; std::getline(example, line); ++n) {
        if (n <= 8) continue;  // the metadata and the header
        // Only the first two fields, date and pressure, are carried over. If there were no second
        // comma, the pressure would run to the end of the line.
        const auto comma = line.find(','), second = line.find(',', comma + 1);
        std::string day = line.substr(0, comma), pressure = line.substr(comma + 1, second - comma - 1);
        for (char& c : day) c = c == '/' ? '.' : c;
        for (char& c : pressure) c = c == '.' ? ',' : c;
        text += day + ";" + pressure + "\n";
    }
    // The model goes into a subfolder so that its path to the data has to be worked out relative
    // to the model file: "../export.txt" rather than the path given on the command line.
    const fs::path gauge = write("export.txt", text), model = dir_ / "interpretation" / "test.json";
    fs::create_directories(model.parent_path());
    // The time zero holds a space and so carries its own quotes for the shell.
    const std::string options = " --delimiter semicolon --decimal-comma --pressure-unit psia --date-format dmy"
                                " --durations 24,48 --rates 80,0 --time-zero \"12.03.2024 08:00:00\" --cut 30,30.5";
    std::string out;
    ASSERT_EQ(welltest("data " + gauge.string() + options + kProperties + " --write-model " + model.string() + " -o " +
                           (dir_ / "wm-data").string(),
                       &out),
              0)
        << read(dir_ / "stderr.txt");
    EXPECT_NE(out.find("wrote " + model.string()), std::string::npos) << out;
    const json written = json::parse(read(model));
    EXPECT_EQ(written["match"]["data"], "../export.txt");
    // The import section holds the options needed to read and edit the gauge file. The durations
    // and rates are not among them, because they become the well's flow periods, checked next.
    EXPECT_EQ(written["match"]["import"],
              json::parse(R"({"delimiter": "semicolon", "decimalComma": true, "dateFormat": "dmy", "pressureUnit": "psia",
                              "timeZero": "12.03.2024 08:00:00", "cuts": ["30,30.5"]})"));
    EXPECT_EQ(written["wells"][0]["flowPeriods"], json::parse(R"([{"duration": 24, "rate": 80}, {"duration": 48, "rate": 0}])"));

    // Neither the gauge file nor an import option is given: the match has to find everything
    // through the model.
    ASSERT_EQ(welltest("match " + model.string() + " --engine analytic -o " + (dir_ / "wm-match").string()), 0)
        << read(dir_ / "stderr.txt");
    const json fit = json::parse(read(dir_ / "wm-match" / "match.json"));
    // Parameters are found by label, not by position. The ranges for S and C are narrower than
    // those the straight lines have to meet in the test of the example.
    for (const auto& [label, truth, tolerance] : {std::tuple{"k", 50.0, 1.0}, std::tuple{"S", 2.0, 0.1},
                                                  std::tuple{"C", 0.05, 0.001}}) {
        const json* p = nullptr;
        for (const json& q : fit["parameters"])
            if (q["label"] == label) p = &q;
        // Stops before the null pointer is used if the match has no parameter of this label.
        ASSERT_NE(p, nullptr) << label;
        EXPECT_NEAR((*p)["value"].get<double>(), truth, tolerance) << label;
    }
    // The range, 0.0003 to 0.0007 MPa, turns away a misfit that is too small as well as one too
    // large: a match of the true parameters should leave about the noise of the data.
    EXPECT_NEAR(fit["misfit"]["historyRmsMPa"].get<double>(), 0.0005, 0.0002);
    EXPECT_EQ(welltest("overlay " + model.string() + " --engine analytic -o " + (dir_ / "wm-overlay").string()), 0)
        << read(dir_ / "stderr.txt");

    std::string err;
    // Only the thickness is given, so the message must list the five other properties and not that
    // one. The model file already exists from the run above, so the check for leftovers looks at
    // the output folder.
    EXPECT_NE(welltest("data " + gauge.string() + options + " --thickness 10 --write-model " + model.string() + " -o " +
                           (dir_ / "wm-refused").string(),
                       nullptr, &err),
              0);
    EXPECT_NE(err.find("--write-model: a model needs the formation and fluid: give --viscosity, --volume-factor, --porosity, "
                       "--compressibility, --well-radius"),
              std::string::npos)
        << err;
    EXPECT_FALSE(fs::exists(dir_ / "wm-refused"));
}

// The same interpretation written with --units field: the properties,
// start and bounds in ft, cp, 1/psi, psi and bbl/psi, and a match of it that
// fits what the metric file's match fits, values converted.
TEST_F(DataProgram, WriteModelInFieldUnitsMatchesAsTheMetricOne) {
    constexpr double kPsi = 6.894757293168361e-3;  // MPa
    constexpr double kFt = 0.3048;                 // m
    constexpr double kBbl = 0.158987294928;        // m³
    // Seventeen significant digits are enough to read back the same double, so the properties
    // typed on the command line add no rounding of their own to the comparison.
    const auto typed = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", v);
        return std::string(text);
    };
    const std::string data = "data " + kExample + "build-up.csv --rates-file " + kExample + "rates.csv --cut 30,30.5 --decimate 30";
    // Lengths are divided by the metres in a foot: 10 m is about 32.81 ft. Compressibility is
    // multiplied by kPsi instead, being per unit of pressure: 0.001 per MPa is about 6.895e-6 per
    // psi.
    const std::string field = " --units field --thickness " + typed(10.0 / kFt) + " --viscosity 1 --volume-factor 1.2"
                              " --porosity 0.15 --compressibility " + typed(0.001 * kPsi) + " --well-radius " + typed(0.1 / kFt);
    const fs::path metricModel = dir_ / "twins" / "metric.json", fieldModel = dir_ / "twins" / "field.json";
    fs::create_directories(metricModel.parent_path());
    // Both runs read the same data with the same edits and differ only in the units of the
    // properties. The model's file name without its extension, metric or field, goes into the
    // output folders' names, by which the results are read back below.
    for (const auto& [properties, model] : {std::pair{kProperties, metricModel}, std::pair{field, fieldModel}}) {
        ASSERT_EQ(welltest(data + properties + " --write-model " + model.string() + " -o " +
                           (dir_ / ("twins-data-" + model.stem().string())).string()),
                  0)
            << read(dir_ / "stderr.txt");
        ASSERT_EQ(welltest("match " + model.string() + " --engine analytic -o " +
                           (dir_ / ("twins-match-" + model.stem().string())).string()),
                  0)
            << read(dir_ / "stderr.txt");
    }
    const json m = json::parse(read(metricModel)), f = json::parse(read(fieldModel));
    EXPECT_FALSE(m.contains("units"));
    EXPECT_EQ(f["units"], "field");
    // Exact equality works because both sides have been through the same fifteen digits: the model
    // file writes the thickness that way, and the expected value is rounded by significant15
    // before it is parsed.
    EXPECT_EQ(f["reservoir"]["thickness"].get<double>(), std::stod(significant15(10.0 / kFt)));
    EXPECT_NEAR(f["reservoir"]["totalCompressibility"].get<double>(), 0.001 * kPsi, 1e-12 * 0.001 * kPsi);
    // Values in psi and ft are multiplied back to MPa and m before they are compared, the reverse
    // of the conversion made for the command line.
    EXPECT_NEAR(f["reservoir"]["initialPressure"].get<double>() * kPsi, m["reservoir"]["initialPressure"].get<double>(), 1e-9);
    EXPECT_NEAR(f["boundary"]["radius"].get<double>() * kFt, m["boundary"]["radius"].get<double>(), 1e-8);
    EXPECT_EQ(f["wells"][0]["flowPeriods"], m["wells"][0]["flowPeriods"]);  // the rate file states m³/d
    // The free parameters' start and bounds, C in bbl/psi.
    const json& mc = m["match"]["parameters"][2];
    // A storage in bbl/psi times kBbl / kPsi, about 23.06, is in m³/MPa, so 0.05 m³/MPa is about
    // 0.00217 bbl/psi.
    const json& fc = f["match"]["parameters"][2];
    for (const char* key : {"min", "max"})
        EXPECT_NEAR(fc[key].get<double>() * kBbl / kPsi, mc[key].get<double>(), 1e-10 * mc[key].get<double>()) << key;

    const json mFit = json::parse(read(dir_ / "twins-match-metric" / "match.json"));
    const json fFit = json::parse(read(dir_ / "twins-match-field" / "match.json"));
    // The second value turns the field result into the metric one. It is 1 for k and S, which are
    // compared as they stand, and only C needs converting.
    for (const auto& [name, perMetric] : {std::pair{"k", 1.0}, std::pair{"S", 1.0}, std::pair{"C", kBbl / kPsi}}) {
        const std::string label = name;  // clang before 16 cannot capture a structured binding
        // A lambda that returns a value cannot use ASSERT or FAIL, which return nothing. A missing
        // label is therefore recorded with ADD_FAILURE, and the 0 returned only lets the test go
        // on.
        const auto value = [&](const json& fit) {
            for (const json& q : fit["parameters"])
                if (q["label"] == label) return q["value"].get<double>();
            ADD_FAILURE() << label << " not in " << fit["parameters"].dump();
            return 0.0;
        };
        const double metric = value(mFit);
        // The tolerance is relative to the metric value: for a k of 50 it is 5e-7.
        EXPECT_NEAR(value(fFit) * perMetric, metric, 1e-8 * std::abs(metric)) << label;
    }
    // Agreement between the two fits does not show that either is right, so one of them is also
    // held against the truth.
    EXPECT_NEAR(mFit["parameters"][0]["value"].get<double>(), 50.0, 1.0);
    // The RMS, 0.0003 MPa, is a difference of pressures near 30 MPa whose
    // last bits the twins' conversions move: to 1e-8 MPa.
    const double rms = mFit["misfit"]["historyRmsMPa"].get<double>();
    EXPECT_NEAR(fFit["misfit"]["historyRmsPsi"].get<double>() * kPsi, rms, 1e-8);
}

TEST_F(DataProgram, ExampleDataAreWhatTheGeneratorWrites) {
    // Compares the stored examples with the generator's text byte for byte, so a change to the
    // generator has to come with freshly written example files. The other tests rely on the truth
    // these files were made from.
    EXPECT_EQ(read(kExample + "build-up.csv"), welltest::synthetic::exampleGaugeFile());
    EXPECT_EQ(read(kExample + "rates.csv"), welltest::synthetic::exampleRatesFile());
}

// loglog reads gauge exports through the same import options.
TEST_F(DataProgram, LogLogReadsAGaugeExportWithARateFile) {
    // None of the formation or fluid properties are passed here, unlike in the data runs above:
    // the gauge export, its rate file and the period are enough for this plot.
    ASSERT_EQ(welltest("-q loglog " + kExample + "build-up.csv --rates-file " + kExample + "rates.csv --period 2 -o " +
                       (dir_ / "ll").string()),
              0)
        << read(dir_ / "stderr.txt");
    std::ifstream in(dir_ / "ll" / "loglog-p2.csv");
    std::string header, first;
    std::getline(in, header);
    std::getline(in, first);
    // stod stops at the first comma, so this is the time column of the first row. It shows that
    // the plot's times count from the start of the build-up and not from the start of the flow.
    EXPECT_NEAR(std::stod(first), 1.0 / 3600.0, 1e-9);  // the first reading, 1 s into the build-up
}

// One refused input. The message is compared whole, so a change to the program's wording has to be
// made here too.
struct BadData {
    const char* name;
    std::string file;          // the gauge file's text
    std::string arguments;     // after the file
    std::string message;       // the whole error, FILE standing for the gauge file's path
};

TEST_F(DataProgram, BadDataAreRefusedNamingTheLineAndTheProblem) {
    // The rate lists are sound and shared by nearly all cases, so that the refusal comes from the
    // gauge file or from the option added after them.
    const std::string lists = " --durations 24,48 --rates 50,0";
    const std::vector<BadData> cases = {
        {"dates that read both ways", "Date Time,P (MPa)\n01/03/2024 08:00:00,30\n02/03/2024 08:00:00,29\n03/03/2024 08:00:00,28\n",
         lists,
         "FILE: the dates of lines 2 to 4 read as dd/mm/yyyy and as mm/dd/yyyy alike (no day above 12): give --date-format dmy or mdy"},
        {"a date that does not exist", "Date Time,P (MPa)\n28/02/2024 08:00:00,30\n29/02/2024 08:00:00,29\n30/02/2024 08:00:00,28\n",
         lists + " --date-format dmy", "FILE:4: \"30/02/2024 08:00:00\" is no date-time of the form dd/mm/yyyy HH:MM:SS"},
        {"no static data before the flow", "time_h,pressure_MPa\n0.5,29.5\n0.6,29.4\n0.7,29.3\n", " --durations 24 --rates 50",
         "FILE: period 1 (rate 50 m3/d) begins at 0 h, but the first point (line 2) is at 0.5 h: there is no pressure at its start"},
        {"a temperature column chosen", "Time (h),Temperature (degC),Pressure (MPa)\n0,90,30\n1,90.1,29\n2,90.2,28.5\n",
         lists + " --pressure-column 2",
         "FILE:1: column 2 (\"Temperature (degC)\") holds temperatures, not pressures: choose the pressure column with "
         "--pressure-column"},
        {"a temperature where the pressure was expected", "0,90.00,30\n0.5,90.05,29\n1,90.10,28.5\n1.5,90.12,28.3\n", lists,
         "FILE: period 1 (rate 50 m3/d): the pressure rises by 0.12 MPa (lines 1 to 4) where the rate change of 50 m3/d "
         "drives it the other way, and most of its points have nothing to plot: is the column a pressure, and are the "
         "rates' signs right?"},
        {"psi taken as MPa", "time,pressure\n0,4351.1\n1,4300.2\n2,4290.7\n", lists,
         "FILE:2: the pressure 4351.1 MPa is above what any well reads (300 MPa); the values fit psia or psig, kPa: give "
         "--pressure-unit"},
        {"a unit that contradicts the header", "time,Pressure (psia)\n0,4351.1\n1,4300.2\n2,4290.7\n", lists + " --pressure-unit MPa",
         "FILE:1: the header gives the pressures of column 2 (\"Pressure (psia)\") in psia, but --pressure-unit says MPa"},
        {"psi without absolute or gauge", "time,Pressure (psi)\n0,4351.1\n1,4300.2\n2,4290.7\n", lists,
         "FILE:1: the header gives column 2 (\"Pressure (psi)\") in psi, which does not say absolute or gauge: give "
         "--pressure-unit psia or psig"},
        {"a decimal comma", "time;pressure\n0;30,125\n1;29,5\n2;29,25\n", lists,
         "FILE:2: the pressure \"30,125\" has a decimal comma: give --decimal-comma"},
        {"times out of order", "time_h,pressure_MPa\n0,30\n0.1,29.9\n0.3,29.8\n0.2,29.7\n", lists,
         "FILE:5: the time 0.2 h comes before that of line 4 (0.3 h): the rows must be in time order (--sort sorts them)"},
        {"repeated times refused", "time_h,pressure_MPa\n0,30\n0.1,29.9\n0.1,29.8\n0.2,29.7\n", lists + " --refuse-duplicates",
         "FILE:4: repeats the time of line 3 (0.1 h), and repeated times are refused"},
        {"a pressure that is no number", "time_h,pressure_MPa\n0,30\n0.1,29.9\n0.2,29.8.1\n0.3,29.7\n", lists,
         "FILE:4: the pressure \"29.8.1\" is not a number"},  // a word in its place ("n/a") is a row skipped
        {"a broken row among the first", "time_h,pressure_MPa\n0,30\n0.1;29.9\n0.2,29.8\n0.3,29.7\n", lists,
         "FILE:3: the time \"0.1;29.9\" is not a number"},
        {"a row of data above the header", "0,30\ntime_h,pressure_MPa\n0.1,29.9\n0.2,29.8\n", lists,
         "FILE:2: \"time_h,pressure_MPa\" is no row of data, but rows of data stand before it (line 1) and after it"},
        {"metadata and no data", "Well: A-1\nGauge: 17\nNo readings\n", lists,
         "FILE: has no rows of data (a time and a number on each line, separated by a whitespace)"},
        {"a clock that lost its date", "Date Time,P (MPa)\n01/01/0000 00:00:00,30\n14/03/2024 08:00:00,29\n15/03/2024 08:00:00,28\n",
         lists + " --date-format dmy",
         "FILE:2: \"01/01/0000 00:00:00\" is in the year 0, outside 1900 to 2200: a gauge's clock that lost its date? Cut "
         "the row or correct it"},
        {"a pressure column the header lacks", drawdown(), lists + " --pressure-column BHP",
         "FILE:1: the header has no column \"BHP\" (--pressure-column; the columns are \"time_h\", \"pressure_MPa\")"},
    };
    for (const BadData& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path gauge = write("bad.csv", c.file), out = dir_ / "bad-out";
        std::string message = c.message;
        // Replaces each FILE with the path, searching again from the start after every
        // replacement. The loop therefore relies on the path itself not containing FILE.
        for (std::size_t at; (at = message.find("FILE")) != std::string::npos;) message.replace(at, 4, gauge.string());
        std::string err;
        EXPECT_NE(welltest("data " + gauge.string() + c.arguments + " -o " + out.string(), nullptr, &err), 0);
        // Comparing the whole of stderr also shows that no warning or second message came with the
        // error.
        EXPECT_EQ(err, "welltest: error: " + message + "\n");
        // The same folder name serves all the cases. As each refusal has to leave it absent, a
        // folder left by one case would fail the later ones too.
        EXPECT_FALSE(fs::exists(out));
        for (const auto& e : fs::directory_iterator(dir_))  // no hidden partial folder either
            EXPECT_EQ(e.path().filename().string().find(".bad-out"), std::string::npos) << e.path();
    }
}

// A column that barely moves under a rate change is analysed, with a warning
// that it may be no pressure.
TEST_F(DataProgram, ANearlyConstantColumnIsWarnedAbout) {
    // The last value is 90.1 less 0.004 times ln 31, a change of 0.0137 or 0.0152 % of 90.1, as
    // the warning says. The thirty points reach 3 h, the duration given, and 90.1 is below the 300
    // MPa at which the column would be refused.
    std::string text = "time_h,value\n-0.5,90.1\n0,90.1\n";
    for (int i = 1; i <= 30; ++i) text += std::to_string(0.1 * i) + "," + std::to_string(90.1 - 0.004 * std::log(1 + i)) + "\n";
    std::string err;
    ASSERT_EQ(welltest("data " + write("flat.csv", text).string() + " --durations 3 --rates 50 -o " + (dir_ / "flat").string(),
                       nullptr, &err),
              0)
        << err;
    EXPECT_NE(err.find("welltest: warning: " + (dir_ / "flat.csv").string() +
                       " column 2 (\"value\") changes by only 0.0137 MPa (0.0152 %) over the whole record: a pressure would "
                       "answer the rate changes; is it a temperature?"),
              std::string::npos)
        << err;
    const json summary = json::parse(read(dir_ / "flat" / "summary.json"));
    // The warning must be in the summary as well as on stderr, and must be the only one.
    EXPECT_EQ(summary["warnings"].size(), 1u);
}

// A row wider than the others (a second export pasted on) is read for its
// time and pressure, and said.
TEST_F(DataProgram, RowsWithMoreFieldsAreWarnedAbout) {
    std::string text = drawdown();
    std::size_t end = 0;  // the end of line 10 (the header and nine rows)
    for (int line = 0; line < 10; ++line) end = text.find('\n', end) + 1;
    text.insert(end - 1, ",7,extra");
    std::string err;
    ASSERT_EQ(welltest("data " + write("wide.csv", text).string() + " --durations 24,48 --rates 50,0 -o " +
                           (dir_ / "wide").string(),
                       nullptr, &err),
              0)
        << err;
    EXPECT_NE(err.find("welltest: warning: 1 row(s) of " + (dir_ / "wide.csv").string() +
                       " have more fields than the first row of data (2): line 10; only its time and pressure columns were read"),
              std::string::npos)
        << err;
}

// Rates given as lists are read strictly, by data and loglog alike.
TEST_F(DataProgram, RateListsMustBeFiniteNumbersInRange) {
    // A sound gauge file, so that only the lists can be at fault.
    const fs::path gauge = write("drawdown.csv", drawdown());
    // The empty entry in "24,,48" comes with three rates, so the counts would agree if it were
    // counted; it must be refused for being empty. Equal rates in neighbouring periods are refused
    // here, whereas a rate file's repeated rate is merged.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"--durations 24,48 --rates nan,0", "--rates: entry 1, \"nan\", is not a finite number"},
        {"--durations 24,48 --rates inf,0", "--rates: entry 1, \"inf\", is not a finite number"},
        {"--durations 1e-308,48 --rates 50,0",
         "--durations: entry 1 must be between 1 s (0.0002777777777777778 h) and 876000 h (got 1e-308)"},
        {"--durations 24,,48 --rates 50,0,20", "--durations: entry 2 is empty (in \"24,,48\")"},
        {"--durations 24,48 --rates 50", "--rates: needs one rate per duration (2 durations, 1 rates)"},
        {"--durations 24,48 --rates 50,50", "--rates: period 2 has the rate of the period before; merge them"},
        {"--durations 24,48 --rates 1e9,0", "--rates: entry 1 is beyond any well's rate, 1e+08 m3/d (got 1e+09)"},
        {"--rates 50,0", "--durations: is needed with --rates"},
        {"", "--durations: the rates are needed: give --durations and --rates, or --rates-file"},
    };
    // Both commands must give the same text for the same mistake, so the expected message does not
    // depend on the command.
    for (const char* command : {"data", "loglog"})
        for (const auto& [arguments, message] : cases) {
            SCOPED_TRACE(std::string(command) + " " + arguments);
            std::string err;
            const fs::path out = dir_ / "rates-out";
            EXPECT_NE(welltest(std::string(command) + " " + gauge.string() + " " + arguments + " -o " + out.string(), nullptr, &err), 0);
            EXPECT_EQ(err, "welltest: error: " + message + "\n");
            EXPECT_FALSE(fs::exists(out));
        }
}

// A rate file's mistakes name its line.
TEST_F(DataProgram, BadRateFilesNameTheirLine) {
    const fs::path gauge = write("drawdown.csv", drawdown());
    // RATES and GAUGE stand for the two files' paths. The gauge file is in hours, which is why a
    // rate file of date-times cannot be placed on its clock.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"time,rate\n0,50\n2,abc\n", "RATES:3: the rate \"abc\" is not a number"},
        {"time,rate\n0,50\n2,0\n1,20\n", "RATES:4: the time \"1\" is not after that of line 3: the rows must be in time order"},
        {"time,rate (m3/d)\n0,50\n", "RATES:1: the header gives the rates in m3/d, but --rate-unit says bbl/d"},
        {"time,rate\n2024-03-12T08:00:00,50\n", "RATES: gives date-times but GAUGE gives hours from a start: both need "
                                               "date-times, or both hours on one clock"},
        {"time,rate\n0,0\n5,0\n", "RATES: has no rate other than 0: nothing flowed"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        const fs::path rates = write("rates.csv", text);
        std::string expected = message;
        // Each message starts with RATES, as replace needs: it throws if the search finds nothing.
        // GAUGE occurs in only one message, so it is looked for before it is replaced.
        expected.replace(expected.find("RATES"), 5, rates.string());
        if (const auto at = expected.find("GAUGE"); at != std::string::npos) expected.replace(at, 5, gauge.string());
        std::string err;
        // The unit option is added only for the case whose header states m3/d, to make the two
        // contradict each other. The other headers give no unit and are refused for other reasons.
        const std::string unit = text.find("(m3/d)") != std::string::npos ? " --rate-unit bbl/d" : "";
        EXPECT_NE(welltest("data " + gauge.string() + " --rates-file " + rates.string() + unit + " -o " +
                           (dir_ / "rf-out").string(), nullptr, &err), 0);
        EXPECT_EQ(err, "welltest: error: " + expected + "\n");
        EXPECT_FALSE(fs::exists(dir_ / "rf-out"));
    }
}
