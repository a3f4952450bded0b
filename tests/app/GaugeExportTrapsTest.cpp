// Gauge and rate exports with the traps real ones hold (several pressure
// columns, units the program may not know, clocks in different zones,
// gaps and spikes, stamps without seconds, dense records), each made from
// one analytical build-up with known k, S and C. `welltest data` either
// recovers the three within 2 % and says on the console which column and
// unit it read, where time 0 lies and what it found in the data, or
// refuses with a message naming the line and the remedy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/AnalyticalSolutions.h"
#include "support/SyntheticGauge.h"

namespace fs = std::filesystem;
using nlohmann::json;
using namespace welltest;

namespace {

// The truth: 80 m³/d for 24 h from 12 March 2024 08:00, then 48 h shut in,
// after 2 h of static record.
constexpr double kPermeability = 50.0, kSkin = 3.0, kStorage = 0.05;
// The semilog line of this record has k 1.5 % low whatever the import (the
// storage hump's tail lies in its range), and S carries a slope's error
// about nine times over (S = ½ (b/m − …), b/m ≈ 19): 0.2 is what a 2 %
// error in k leaves in S.
constexpr double kSkinTolerance = 0.2;
const std::vector<double> kDurations{24.0, 48.0}, kRates{80.0, 0.0};
const std::string kProperties =
    " --thickness 10 --viscosity 1 --volume-factor 1.2 --porosity 0.15 --compressibility 0.001 --well-radius 0.1";
constexpr double kPsi = 0.006894757293168361;  // MPa

ReservoirParams reservoir() {
    // The documentation example's reservoir, at the permeability asked for.
    ReservoirParams r = synthetic::exampleReservoir();
    r.permeability = kPermeability;
    return r;
}

synthetic::GaugeRecord buildUp(const std::vector<double>& times) {
    const ReservoirParams res = reservoir();
    const analytic::VerticalWell well{0.1, kStorage, kSkin};
    return synthetic::record(times, kDurations, kRates, res.initialPressure,
                             [&](double t) { return analytic::verticalWellDrawdown(res, well, 1.0, t); }, 0.0005, 7);
}

const synthetic::GaugeRecord& smartGauge() {
    static const synthetic::GaugeRecord g = buildUp(synthetic::gaugeTimes(kDurations, 2.0));
    return g;
}

// The stamp `hours` after 12 March 2024 08:00 (plus `shiftHours` on the
// clock written), ISO or dd/mm/yyyy, with `suffix` (an offset) after it.
std::string stamp(double hours, const std::string& order = "iso", const std::string& suffix = "", double shiftHours = 0,
                  bool seconds = true) {
    long total = 8 * 3600 + std::lround((hours + shiftHours) * 3600);
    if (!seconds) total -= ((total % 60) + 60) % 60;
    const long day = 12 + static_cast<long>(std::floor(total / 86400.0));
    total -= (day - 12) * 86400;
    char buf[64];
    if (order == "iso")
        std::snprintf(buf, sizeof buf, "2024-03-%02ldT%02ld:%02ld", day, total / 3600, total / 60 % 60);
    else
        std::snprintf(buf, sizeof buf, "%02ld/03/2024 %02ld:%02ld", day, total / 3600, total / 60 % 60);
    std::string s = buf;
    if (seconds) {
        std::snprintf(buf, sizeof buf, ":%02ld", total % 60);
        s += buf;
    }
    return s + suffix;
}

std::string number(double v, int decimals = 6) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// A gauge file: the header, then one row per reading.
std::string gaugeFile(const synthetic::GaugeRecord& g, const std::string& header,
                      const std::function<std::string(double t, double p)>& row) {
    std::string s = header + "\n";
    for (std::size_t i = 0; i < g.time.size(); ++i) s += row(g.time[i], g.pressure[i]) + "\n";
    return s;
}

// "2024-03-12T14:05:00" as a 12-hour clock writes it: "03/12/2024 2:05:00 PM".
std::string twelveHour(const std::string& iso) {
    const int hour = std::stoi(iso.substr(11, 2));
    const int shown = hour % 12 == 0 ? 12 : hour % 12;
    return iso.substr(5, 2) + "/" + iso.substr(8, 2) + "/" + iso.substr(0, 4) + " " + std::to_string(shown) + iso.substr(13) +
           (hour < 12 ? " AM" : " PM");
}

// "2024-03-12T08:00:00" with the month's name, "12-Mar-2024 08:00:00", or a
// two-digit year, "12/03/24 08:00:00".
std::string monthName(const std::string& iso) { return iso.substr(8, 2) + "-Mar-" + iso.substr(0, 4) + " " + iso.substr(11); }
std::string shortYear(const std::string& iso) {
    return iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(2, 2) + " " + iso.substr(11);
}

const std::string kIsoRates =
    "Time,Rate (m3/d)\n2024-03-12T06:00:00,0\n2024-03-12T08:00:00,80\n2024-03-13T08:00:00,0\n2024-03-15T08:00:00,\n";

// Loaded with k, S and C within their tolerances; refused; or loaded with a
// warning that the results are not to be trusted.
enum class Outcome { truth, refused, warned };

struct Export {
    const char* trap;
    std::string gauge;                // the gauge file's text
    std::string rates;                // the rate file's text; empty: --durations and --rates
    std::string arguments;            // after the files
    std::vector<std::string> said;    // on the console (loaded) or in the refusal
    Outcome outcome = Outcome::truth;
    bool dense = false;               // decimated by default; the others with --decimate 30
    bool storage = true;              // the early time resolved: a unit slope to find
    std::string properties = kProperties;
};

std::vector<Export> exports() {
    const synthetic::GaugeRecord& g = smartGauge();
    std::vector<Export> out;
    out.push_back({"wellhead and bottom-hole pressures side by side",
                   gaugeFile(g, "Timestamp,WHP (psig),BHP (psig)",
                             [](double t, double p) { return stamp(t) + "," + number((p - 12) / kPsi, 3) + "," + number(p / kPsi, 4); }),
                   kIsoRates, "",
                   {"column 3 (\"BHP (psig)\") in psig", "not read: column 2 (\"WHP (psig)\")", "time 0: 2024-03-12T08:00:00"}});
    out.push_back({"kgf/cm² in the header",
                   gaugeFile(g, "Time (h),Pressure (kgf/cm²)",
                             [](double t, double p) { return number(t, 7) + "," + number(p / 0.0980665, 5); }),
                   "", "", {"column 2 (\"Pressure (kgf/cm²)\") in kgf/cm2 (from the header)", "time 0: hour 0"}});
    out.push_back({"psi a written apart",
                   gaugeFile(g, "Time (h),BHP (psi a)", [](double t, double p) { return number(t, 7) + "," + number(p / kPsi, 4); }),
                   "", "", {"in psia (from the header)"}});
    out.push_back({"a pressure unit the program does not know",
                   gaugeFile(g, "Time (h),Pressure (mmHg)", [](double t, double p) { return number(t, 7) + "," + number(p * 7500.6, 2); }),
                   "", "", {"gauge.csv:1", "\"mmHg\"", "kgf/cm2", "give the unit with --pressure-unit"}, Outcome::refused});
    out.push_back({"gauge stamps with UTC offsets, rate file without",
                   gaugeFile(g, "Timestamp,BHP (MPa)",
                             [](double t, double p) { return stamp(t, "iso", "+02:00", 2.0) + "," + number(p); }),
                   kIsoRates, "", {"rates.csv", "carry UTC offsets", "(+02:00, or Z for UTC)"}, Outcome::refused});
    out.push_back({"gauge in local time with its offset, rate file in UTC",
                   gaugeFile(g, "Timestamp,BHP (MPa)",
                             [](double t, double p) { return stamp(t, "iso", "+02:00", 2.0) + "," + number(p); }),
                   "Time,Rate (m3/d)\n2024-03-12T08:00:00Z,80\n2024-03-13T08:00:00Z,0\n2024-03-15T08:00:00Z,\n", "",
                   {"time 0: 2024-03-12T08:00:00Z"}});
    {
        // 1.5 h without readings in the build-up's five-minute logging, and
        // a +5 MPa spike after it.
        synthetic::GaugeRecord gapped;
        for (std::size_t i = 0; i < g.time.size(); ++i) {
            if (g.time[i] > 31.0 && g.time[i] < 32.5) continue;
            gapped.time.push_back(g.time[i]);
            gapped.pressure.push_back(g.pressure[i] + (std::fabs(g.time[i] - 40.0) < 1e-9 ? 5.0 : 0.0));
        }
        out.push_back({"a gap and a spike",
                       gaugeFile(gapped, "Timestamp,BHP (MPa)", [](double t, double p) { return stamp(t) + "," + number(p); }),
                       kIsoRates, "--drop-outliers",
                       {"gap of 1.5 h in the record, from 31 h", "spike dropped at 40 h", "outliers dropped 1 spike(s)"}});
    }
    out.push_back({"ISO time zero for dd/mm/yyyy stamps",
                   gaugeFile(g, "Date time,BHP (MPa)", [](double t, double p) { return stamp(t, "dmy") + "," + number(p); }), "",
                   "--time-zero 2024-03-12T08:00:00", {"time 0: 2024-03-12T08:00:00, --time-zero"}});
    out.push_back({"stamps without seconds",
                   gaugeFile(g, "Date time,BHP (MPa)",
                             [](double t, double p) { return stamp(t, "dmy", "", 0, false) + "," + number(p); }),
                   "", "--time-zero \"12/03/2024 08:00\"", {"stamps are whole minutes", "left out"}, Outcome::truth, false, false});
    {
        // Every 10 s for the whole test, and the smart gauge's readings too.
        std::vector<double> times = synthetic::gaugeTimes(kDurations, 2.0);
        for (long s = -7200 + 10; s < 72 * 3600; s += 10) times.push_back(s / 3600.0);
        std::sort(times.begin(), times.end());
        times.erase(std::unique(times.begin(), times.end(), [](double a, double b) { return std::fabs(a - b) < 1e-9; }),
                    times.end());
        out.push_back({"a dense record",
                       gaugeFile(buildUp(times), "Time (h),Pressure (MPa)",
                                 [](double t, double p) { return number(t, 7) + "," + number(p); }),
                       "", "", {"edit: decimation 30 log-spaced bins per decade of elapsed time, by default for a dense record", "(26797 → 334 points)"}, Outcome::truth, true});
    }
    {
        // A historian writes the quality of a reading in its place.
        std::string bad = "Timestamp,BHP (MPa)\n";
        for (std::size_t i = 0; i < g.time.size(); ++i)
            bad += stamp(g.time[i]) + "," + (i % 300 == 299 ? std::string("Bad Input") : number(g.pressure[i])) + "\n";
        out.push_back({"historian rows with a quality text", bad, kIsoRates, "",
                       {"6 row(s) of", "hold a word (\"Bad Input\") in place of a pressure reading and were skipped: lines 301, 601"}});
        out.push_back({"historian rows refused when asked", bad, kIsoRates, "--refuse-bad-rows",
                       {"gauge.csv:301: the pressure \"Bad Input\" is no reading, and --refuse-bad-rows refuses such rows"},
                       Outcome::refused});
    }
    out.push_back({"the unit in quoted metadata",
                   "\"Well\",\"W-1\"\n\"Units\",\"barg\"\n" +
                       gaugeFile(g, "Time (h),BHP", [](double t, double p) { return number(t, 7) + "," + number(p * 10, 5); }),
                   "", "", {"column 2 (\"BHP\") in bar(g) (from the metadata)"}});
    out.push_back({"a 12-hour clock",
                   gaugeFile(g, "Date time,BHP (MPa)", [](double t, double p) { return twelveHour(stamp(t)) + "," + number(p); }),
                   kIsoRates, "", {"time 0: 2024-03-12T08:00:00"}});
    out.push_back({"month names",
                   gaugeFile(g, "Date time,BHP (MPa)", [](double t, double p) { return monthName(stamp(t)) + "," + number(p); }),
                   "", "--time-zero 2024-03-12T08:00:00", {"time 0: 2024-03-12T08:00:00"}});
    out.push_back({"two-digit years",
                   gaugeFile(g, "Date time,BHP (MPa)", [](double t, double p) { return shortYear(stamp(t)) + "," + number(p); }),
                   "", "--date-format dmy --time-zero 2024-03-12T08:00:00", {"time 0: 2024-03-12T08:00:00"}});
    out.push_back({"a decimal-comma gauge beside a comma-separated rate file",
                   gaugeFile(g, "Timestamp;BHP (MPa)",
                             [](double t, double p) {
                                 std::string v = number(p);
                                 v[v.find('.')] = ',';
                                 return stamp(t) + ";" + v;
                             }),
                   "Time,Rate (m3/d)\n2024-03-12T06:00:00,0\n2024-03-12T08:00:00,80.0\n2024-03-13T08:00:00,0\n2024-03-15T08:00:00,\n",
                   "--decimal-comma", {"rates.csv is read with a decimal point"}});
    {
        // The block from 30 h to 40 h exported again after the end, and the
        // reading at 40 h cut out by its date-time.
        std::string twice = "Timestamp,BHP (MPa)\n", again;
        for (std::size_t i = 0; i < g.time.size(); ++i) {
            const std::string row = stamp(g.time[i]) + "," + number(g.pressure[i]) + "\n";
            twice += row;
            if (g.time[i] >= 30.0 && g.time[i] <= 40.0) again += row;
        }
        out.push_back({"a block exported twice, a reading cut by its date-time", twice + again, kIsoRates,
                       "--sort --drop-duplicates --cut 2024-03-13T23:59:00,2024-03-14T00:01:00",
                       {"row(s) of", "were out of time order and sorted (--sort)",
                        "repeat a reading already read, time and pressure, and were dropped (--drop-duplicates)",
                        "edit: cut 39.98", "(1921 → 1920 points)"}});
    }
    // c_t typed in 1/psi (7e-6 1/psi is 1e-3 1/MPa) with the rest metric:
    // a 145 times smaller c_t moves S by ½ ln 145 = 2.5, and is warned of.
    out.push_back({"a compressibility typed in 1/psi",
                   gaugeFile(g, "Time (h),Pressure (MPa)", [](double t, double p) { return number(t, 7) + "," + number(p); }),
                   "", "", {"--compressibility 6.895e-06 1/MPa lies outside what reservoirs have", "give --units field"},
                   Outcome::warned, false, true,
                   " --thickness 10 --viscosity 1 --volume-factor 1.2 --porosity 0.15 --compressibility 6.894757e-6 "
                   "--well-radius 0.1"});
    return out;
}

class GaugeExportTraps : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = fs::temp_directory_path() / ("welltest-traps-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static fs::path write(const fs::path& folder, const std::string& name, const std::string& text) {
        std::ofstream(folder / name, std::ios::binary) << text;
        return folder / name;
    }
    static fs::path dir_;
};

fs::path GaugeExportTraps::dir_;

}  // namespace

TEST_F(GaugeExportTraps, EachLoadsWithTheTruthOrIsRefusedNamingTheRemedy) {
    int k = 0;
    for (const Export& e : exports()) {
        SCOPED_TRACE(e.trap);
        const fs::path folder = dir_ / std::to_string(k++);
        fs::create_directories(folder);
        std::string command = std::string(WELLTEST_PROGRAM) + " data " + write(folder, "gauge.csv", e.gauge).string();
        command += e.rates.empty() ? " --durations 24,48 --rates 80,0"
                                   : " --rates-file " + write(folder, "rates.csv", e.rates).string();
        command += e.properties + " " + e.arguments + (e.dense ? "" : " --decimate 30") + " -o " + (folder / "out").string();
        const int status = std::system((command + " > " + (folder / "stdout").string() + " 2> " + (folder / "stderr").string()).c_str());
        const std::string console = read(folder / "stdout") + read(folder / "stderr");
        for (const std::string& s : e.said) EXPECT_NE(console.find(s), std::string::npos) << s << "\n" << console;
        if (e.outcome == Outcome::refused) {
            EXPECT_NE(status, 0) << console;
            EXPECT_FALSE(fs::exists(folder / "out"));
            continue;
        }
        if (e.outcome == Outcome::warned) {
            EXPECT_EQ(status, 0) << console;
            EXPECT_NE(console.find("warning: --"), std::string::npos) << console;
            continue;
        }
        ASSERT_EQ(status, 0) << console;
        if (std::getenv("TRAPS_SHOW")) std::cerr << console;
        EXPECT_NE(console.find("pressures of "), std::string::npos) << console;
        EXPECT_NE(console.find("time 0: "), std::string::npos) << console;
        // The lines of both periods: k and S from their semilog lines, C
        // from the drawdown's unit slope (the build-up's starts where the
        // gauge logs every second, past the pure storage).
        const json results = json::parse(read(folder / "out" / "results.json"));
        for (int period : {0, 1}) {
            std::map<std::string, json> lines;
            for (const json& l : results["periods"][period]["lines"]) lines[l["plot"]] = l["results"];
            ASSERT_TRUE(lines.count("semilog") && (lines.count("unitSlope") || !e.storage || period == 1)) << results.dump(1);
            EXPECT_NEAR(lines["semilog"]["permeability"]["value"].get<double>(), kPermeability, 0.02 * kPermeability);
            EXPECT_NEAR(lines["semilog"]["skin"]["value"].get<double>(), kSkin, kSkinTolerance);
            if (period == 0 && e.storage) {
                EXPECT_NEAR(lines["unitSlope"]["storage"]["value"].get<double>(), kStorage, 0.02 * kStorage);
            }
        }
        // The findings are in summary.json too.
        const json summary = json::parse(read(folder / "out" / "summary.json"));
        for (const json& f : summary["dataQuality"]["findings"])
            EXPECT_NE(console.find(f.get<std::string>()), std::string::npos) << f;
        // Zoned stamps are in UTC wherever they are written, and say so.
        if (console.find("Z, the first rate") != std::string::npos) {
            EXPECT_EQ(summary["timeZero"]["dateTime"], "2024-03-12T08:00:00Z");
            EXPECT_NE(read(folder / "out" / "data.csv").find("T08:00:00Z,"), std::string::npos);
        }
        // A smooth record has no spike: the trend's curvature is no outlier.
        if (e.arguments.find("--drop-outliers") == std::string::npos) {
            EXPECT_TRUE(summary["dataQuality"]["spikes"].empty()) << summary["dataQuality"].dump(1);
        }
    }
}

// A model whose well takes its flow periods from a rate file of date-times
// places the data as --rates-file does: time 0 at the file's first rate,
// two hours after the gauge's first stamp.
TEST_F(GaugeExportTraps, AModelsRateFilePlacesTheDataAsRatesFileDoes) {
    const fs::path folder = dir_ / "model-rates";
    fs::create_directories(folder);
    write(folder, "gauge.csv", gaugeFile(smartGauge(), "Timestamp,BHP (MPa)", [](double t, double p) {
              return stamp(t) + "," + number(p);
          }));
    write(folder, "rates.csv", kIsoRates);
    write(folder, "model.json", R"({
      "reservoir": { "initialPressure": 30, "permeability": 50, "thickness": 10, "viscosity": 1,
                     "volumeFactor": 1.2, "porosity": 0.15, "totalCompressibility": 0.001 },
      "schedule": { "stepsPerDecade": 8 },
      "wells": [ { "name": "W1", "location": [0, 0], "radius": 0.1, "skin": 3, "storage": 0.05,
                   "flowPeriods": { "rateFile": "rates.csv" } } ],
      "boundary": { "shape": "circle", "radius": 3000 }
    })");
    const auto overlay = [&](const std::string& name, const std::string& arguments) {
        const std::string command = std::string(WELLTEST_PROGRAM) + " overlay " + (folder / "model.json").string() +
                                    " --data " + (folder / "gauge.csv").string() + " --history " + arguments + " -o " +
                                    (folder / name).string() + " > " + (folder / "stdout").string() + " 2> " +
                                    (folder / "stderr").string();
        EXPECT_EQ(std::system(command.c_str()), 0) << read(folder / "stderr");
        return json::parse(read(folder / name / "overlay.json"));
    };
    const json own = overlay("own", "");
    EXPECT_NE(read(folder / "stderr").find("time 0 of " + (folder / "gauge.csv").string() + ": 2024-03-12T08:00:00"),
              std::string::npos)
        << read(folder / "stderr");
    const json given = overlay("given", "--rates-file " + (folder / "rates.csv").string());
    const double rms = given["misfit"]["historyRmsMPa"].get<double>();
    EXPECT_LT(rms, 0.01);  // the model is the truth: what is left is the noise and the mesh
    EXPECT_NEAR(own["misfit"]["historyRmsMPa"].get<double>(), rms, 1e-9);
}

// `data --units field` with the properties in ft, cp and 1/psi and the rates
// in bbl/d gives its metric twin's results, each converted (factors written
// here from their definitions: ft 0.3048 m, bbl 0.158987294928 m³).
TEST_F(GaugeExportTraps, FieldUnitsGiveTheMetricResultsConverted) {
    const fs::path folder = dir_ / "field";
    fs::create_directories(folder);
    const fs::path gauge = write(folder, "gauge.csv", gaugeFile(smartGauge(), "Time (h),BHP (psia)", [](double t, double p) {
                                     return number(t, 7) + "," + number(p / kPsi, 5);
                                 }));
    const double ft = 0.3048, bbl = 0.158987294928;
    const auto data = [&](const std::string& name, const std::string& arguments) {
        const std::string command = std::string(WELLTEST_PROGRAM) + " -q data " + gauge.string() + " --durations 24,48 " +
                                    arguments + " --decimate 30 -o " + (folder / name).string() + " 2> " +
                                    (folder / "stderr").string();
        EXPECT_EQ(std::system(command.c_str()), 0) << read(folder / "stderr");
        return json::parse(read(folder / name / "results.json"));
    };
    const json metric = data("metric", "--rates 80,0" + kProperties);
    const json field = data("field", "--units field --rates " + number(80 / bbl, 12) + ",0 --thickness " +
                                         number(10 / ft, 12) + " --viscosity 1 --volume-factor 1.2 --porosity 0.15 " +
                                         "--compressibility " + number(0.001 * kPsi, 15) + " --well-radius " +
                                         number(0.1 / ft, 12));
    EXPECT_EQ(field["units"], "field");
    // Field unit → metric factor.
    const std::map<std::string, double> factor{{"mD", 1.0},        {"", 1.0},          {"bbl/psi", bbl / kPsi},
                                               {"psi", kPsi},      {"mD·ft", ft},      {"psi per ln cycle", kPsi},
                                               {"psi per log cycle", kPsi}, {"bbl/d/psi", bbl / kPsi},
                                               {"h", 1.0},                {"ft", ft}};
    int compared = 0;
    for (int period : {0, 1})
        for (std::size_t l = 0; l < metric["periods"][period]["lines"].size(); ++l) {
            const json& m = metric["periods"][period]["lines"][l]["results"];
            const json& f = field["periods"][period]["lines"][l]["results"];
            for (const auto& [key, value] : m.items()) {
                SCOPED_TRACE(key);
                const std::string unit = f[key]["unit"];
                ASSERT_TRUE(factor.count(unit)) << unit;
                const double v = value["value"].get<double>();
                EXPECT_NEAR(f[key]["value"].get<double>() * factor.at(unit), v, 1e-8 * std::fabs(v));
                ++compared;
            }
        }
    EXPECT_GE(compared, 12);  // k, kh, S, ΔP_skin, slopes, C of both periods; p*, FE, PI, Horner's line of the build-up
}
