// Model files in field units: a field model is its metric twin converted,
// so a run gives the same pressures, converted, and writes them saying psi;
// refusals quote the value and the range in the units the user wrote.
//
// The twins are written here with the exact factors of their definitions,
// independently of the program's tables:
//   psi = 6.894757293168e-3 MPa, ft = 0.3048 m, bbl = 0.158987294928 m³,
//   scf (60 °F, 14.696 psia) = 0.3048³ m³ · 293.15 K / 288.705556 K at the
//   program's standard conditions (20 °C, 0.101325 MPa), °F = °C · 9/5 + 32.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/ModelFile.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;
using nlohmann::json;
using namespace welltest::app;

namespace {

using welltest::testing::readFile;

// Each constant is the metric size of one field unit, so dividing a metric value by it gives the
// field value and multiplying a field value by it goes back.
constexpr double kPsi = 6.894757293168e-3;  // MPa
constexpr double kFt = 0.3048;              // m
constexpr double kBbl = 0.158987294928;     // m³
// 1000 ft³ is 28.3168 m³ at 60 °F. At equal pressure a gas volume grows with its kelvin
// temperature, here by 293.15 / 288.706 = 1.0154, which makes about 28.753 m³. A rate of 50000
// m³/d is thus about 1739 Mscf/d.
const double kMscf = 1e3 * kFt * kFt * kFt * 293.15 / (273.15 + (60.0 - 32.0) * 5.0 / 9.0);  // m³ at 20 °C

// The metric liquid case. It has no "units" key, and its summary is expected to say metric. The
// two periods of 5 h end at 10 h, the time looked for in the printed line.
json storageAndSkinWell() {
    return json::parse(R"({
      "reservoir": { "initialPressure": 30, "permeability": 50, "thickness": 10, "viscosity": 1.5,
                     "volumeFactor": 1.2, "porosity": 0.2, "totalCompressibility": 0.001 },
      "schedule": { "stepsPerDecade": 10 },
      "wells": [ { "name": "P1", "location": [0, 0], "radius": 0.1, "skin": 3, "storage": 0.05,
                   "flowPeriods": [ { "duration": 5, "rate": 80 }, { "duration": 5, "rate": 0 } ] } ],
      "barriers": [ { "start": [60, -200], "end": [60, 200], "width": 2 } ],
      "boundary": { "shape": "circle", "radius": 600, "condition": "constantPressure" }
    })");
}

// The metric gas case. It gives a composition and a temperature in place of viscosity, volume
// factor and compressibility, and has no barriers, so fieldTwin has to test for those keys before
// converting them.
json gasWell() {
    return json::parse(R"({
      "reservoir": { "initialPressure": 30, "permeability": 5, "thickness": 15, "porosity": 0.1 },
      "fluid": { "type": "gas", "temperature": 90,
                 "composition": { "methane": 85, "ethane": 5, "propane": 2, "H2S": 3, "CO2": 4, "N2": 1 } },
      "schedule": { "stepsPerDecade": 10 },
      "wells": [ { "name": "G1", "location": [0, 0], "radius": 0.1, "skin": 2, "storage": 0.5,
                   "flowPeriods": [ { "duration": 6, "rate": 50000 }, { "duration": 6, "rate": 0 } ] } ],
      "boundary": { "shape": "circle", "radius": 800 }
    })");
}

// Two numbers in braces become a JSON array, so [60, -200] in metres turns into about [196.85,
// -656.17] in feet.
json pointInFeet(const json& p) { return {p[0].get<double>() / kFt, p[1].get<double>() / kFt}; }

// The metric model written in field units.
json fieldTwin(json m) {
    // A "fluid" section marks a gas model. It decides whether a temperature is converted and
    // whether rates are divided by kMscf or kBbl.
    const bool gas = m.contains("fluid");
    // m is a copy, so the caller's metric model stays as it was. Quantities not touched below,
    // such as permeability, viscosity, porosity, skin and durations, keep the same numbers in both
    // systems.
    m["units"] = "field";
    json& r = m["reservoir"];
    r["initialPressure"] = r["initialPressure"].get<double>() / kPsi;
    r["thickness"] = r["thickness"].get<double>() / kFt;
    // Compressibility is per unit of pressure, so it is multiplied where a pressure is divided:
    // 0.001 1/MPa becomes about 6.8948e-06 1/psi. Without the test, operator[] would insert a null
    // into the gas model and get<double>() would throw on it.
    if (r.contains("totalCompressibility")) r["totalCompressibility"] = r["totalCompressibility"].get<double>() * kPsi;
    if (gas) m["fluid"]["temperature"] = m["fluid"]["temperature"].get<double>() * 9.0 / 5.0 + 32.0;
    for (json& w : m["wells"]) {
        w["location"] = pointInFeet(w["location"]);
        w["radius"] = w["radius"].get<double>() / kFt;
        // Storage is volume per pressure, so both factors apply: 0.05 m³/MPa · kPsi / kBbl is
        // about 0.002168 bbl/psi. Gas wells use the same bbl/psi, although their rates are in
        // Mscf/d.
        w["storage"] = w["storage"].get<double>() * kPsi / kBbl;
        for (json& p : w["flowPeriods"]) p["rate"] = p["rate"].get<double>() / (gas ? kMscf : kBbl);
    }
    if (m.contains("barriers"))
        for (json& b : m["barriers"]) {
            b["start"] = pointInFeet(b["start"]);
            b["end"] = pointInFeet(b["end"]);
            // A barrier must state its width here, because get<double>() throws on the null that
            // operator[] puts in for an absent key.
            b["width"] = b["width"].get<double>() / kFt;
        }
    // Works for circular boundaries only, which both metric models have; a polygon has no radius
    // to convert.
    m["boundary"]["radius"] = m["boundary"]["radius"].get<double>() / kFt;
    return m;
}

// A CSV file as numbers: the first line is kept as text, and an empty cell is stored as NaN so
// that later columns keep their index.
struct Table {
    std::string header;
    std::vector<std::vector<double>> rows;
};

Table readCsv(const fs::path& p) {
    std::ifstream in(p);
    Table t;
    std::getline(in, t.header);
    for (std::string line; std::getline(in, line);) {
        std::vector<double> row;
        std::stringstream fields(line);
        for (std::string f; std::getline(fields, f, ',');) row.push_back(f.empty() ? NAN : std::stod(f));
        if (!line.empty() && line.back() == ',') row.push_back(NAN);  // an empty last field
        t.rows.push_back(row);
    }
    return t;
}

class FieldUnits : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = fs::temp_directory_path() / ("welltest-units-" + std::to_string(::getpid()));
        // Clears what an earlier process with the same id may have left, so old results cannot
        // pass for new ones. A folder that does not exist is no error.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    // Runs `welltest run` on the model; returns the output folder and the
    // printed result in `printed`.
    static fs::path run(const json& model, const std::string& name, std::string* printed = nullptr) {
        const fs::path file = dir_ / (name + ".json"), out = dir_ / name;
        std::ofstream(file) << model.dump(2);
        const std::string command = std::string(WELLTEST_PROGRAM) + " run " + file.string() + " -o " + out.string() +
                                    " > " + (dir_ / "stdout.txt").string() + " 2> " + (dir_ / "stderr.txt").string();
        EXPECT_EQ(std::system(command.c_str()), 0) << readFile(dir_ / "stderr.txt");
        if (printed) *printed = readFile(dir_ / "stdout.txt");
        return out;
    }

    // The field run's pressures, changes and derivatives are the metric
    // run's divided by psi: row by row, to rounding (the inputs differ in
    // their last bits; derivatives, differences of pressures, magnify that
    // to about 1e-10; a factor wrong in its sixth digit is 1e-6).
    static void expectConverted(const Table& metric, const Table& field, const std::vector<int>& pressureColumns) {
        ASSERT_EQ(field.rows.size(), metric.rows.size());
        for (std::size_t i = 0; i < metric.rows.size(); ++i) {
            EXPECT_EQ(field.rows[i][0], metric.rows[i][0]) << "time, row " << i;
            ASSERT_EQ(field.rows[i].size(), metric.rows[i].size()) << "row " << i;
            for (int c : pressureColumns) {
                ASSERT_LT(static_cast<std::size_t>(c), metric.rows[i].size()) << "row " << i;
                const double m = metric.rows[i][c], f = field.rows[i][c] * kPsi;
                if (std::isnan(m)) continue;
                EXPECT_NEAR(f, m, 1e-8 * std::fabs(m) + 1e-12) << "row " << i << ", column " << c;
            }
        }
    }

    static fs::path dir_;
};

fs::path FieldUnits::dir_;

TEST_F(FieldUnits, StorageAndSkinWellGivesItsMetricTwinsPressuresInPsi) {
    std::string printed;
    const fs::path metric = run(storageAndSkinWell(), "liquid-metric");
    const fs::path field = run(fieldTwin(storageAndSkinWell()), "liquid-field", &printed);

    const Table mw = readCsv(metric / "wells.csv"), fw = readCsv(field / "wells.csv");
    EXPECT_EQ(mw.header, "time_h,P1");  // metric files as they always were
    EXPECT_EQ(fw.header, "time_h,P1 (psia)");
    expectConverted(mw, fw, {1});
    for (const char* file : {"loglog-P1-p1.csv", "loglog-P1-p2.csv"}) {
        SCOPED_TRACE(file);
        const Table ml = readCsv(metric / file), fl = readCsv(field / file);
        EXPECT_EQ(ml.header, "elapsed_h,pressure_change_MPa,derivative_MPa,pressure_MPa,superposition_time");
        EXPECT_EQ(fl.header, "elapsed_h,pressure_change_psi,derivative_psi,pressure_psia,superposition_time");
        expectConverted(ml, fl, {1, 2, 3});
    }

    const json s = json::parse(readFile(field / "summary.json"));
    EXPECT_EQ(s["units"]["system"], "field");
    EXPECT_EQ(s["units"]["pressure"], "psia");
    EXPECT_EQ(s["units"]["pressureChange"], "psi");
    EXPECT_EQ(s["units"]["rate"], "bbl/d");
    EXPECT_EQ(s["units"]["length"], "ft");
    EXPECT_EQ(s["units"]["storage"], "bbl/psi");
    // The model as understood reads back as the file: in its units.
    EXPECT_EQ(s["model"]["units"], "field");
    EXPECT_NEAR(s["model"]["reservoir"]["initialPressure"].get<double>(), 30 / kPsi, 1e-9);
    EXPECT_NEAR(s["model"]["barriers"][0]["start"][0].get<double>(), 60 / kFt, 1e-9);
    EXPECT_NEAR(s["wells"][0]["flowPeriods"][0]["rate"].get<double>(), 80 / kBbl, 1e-9);
    const json ms = json::parse(readFile(metric / "summary.json"));
    EXPECT_NEAR(s["wells"][0]["finalPressure"].get<double>() * kPsi, ms["wells"][0]["finalPressure"].get<double>(), 1e-9);
    EXPECT_EQ(ms["units"]["system"], "metric");
    EXPECT_EQ(ms["units"]["pressure"], "MPa");

    // The printed line.
    EXPECT_NE(printed.find("psia at 10 h (from 4351.13"), std::string::npos) << printed;
}

TEST_F(FieldUnits, GasWellGivesItsMetricTwinsPressuresInPsig) {
    const fs::path metric = run(gasWell(), "gas-metric");
    const fs::path field = run(fieldTwin(gasWell()), "gas-field");
    const Table mw = readCsv(metric / "wells.csv"), fw = readCsv(field / "wells.csv");
    EXPECT_EQ(fw.header, "time_h,G1 (psig)");
    expectConverted(mw, fw, {1});
    const Table ml = readCsv(metric / "loglog-G1-p2.csv"), fl = readCsv(field / "loglog-G1-p2.csv");
    EXPECT_EQ(fl.header, "elapsed_h,pressure_change_psi,derivative_psi,pressure_psig,superposition_time");
    expectConverted(ml, fl, {1, 2, 3});
    const json s = json::parse(readFile(field / "summary.json"));
    EXPECT_EQ(s["units"]["rate"], "Mscf/d");
    EXPECT_EQ(s["units"]["pressure"], "psig");
    EXPECT_NEAR(s["model"]["fluid"]["temperature"].get<double>(), 194.0, 1e-9);
}

// overlay of a field model and of its metric twin on the same gauge and
// rate files (in MPa and m³/d): the same overlay, in psi. The measured
// rates are converted once (twice would run the model at 0.159 × the
// rates and move every model pressure).
TEST_F(FieldUnits, OverlayGivesItsMetricTwinsOverlayInPsi) {
    const fs::path truth = run(storageAndSkinWell(), "overlay-truth");
    // The data: the model's pressures less 0.01 MPa, so that residuals are not nought.
    const Table wells = readCsv(truth / "wells.csv");
    std::string gauge = "time_h,P1 (MPa)\n";
    for (const auto& row : wells.rows) gauge += std::to_string(row[0]) + "," + std::to_string(row[1] - 0.01) + "\n";
    std::ofstream(dir_ / "overlay-gauge.csv") << gauge;
    std::ofstream(dir_ / "overlay-rates.csv") << "time_h,rate (m3/d)\n0,80\n5,0\n10,\n";
    const auto overlay = [&](const json& model, const std::string& name) {
        const fs::path file = dir_ / (name + ".json"), out = dir_ / name;
        std::ofstream(file) << model.dump(2);
        const std::string command = std::string(WELLTEST_PROGRAM) + " overlay " + file.string() + " --data " +
                                    (dir_ / "overlay-gauge.csv").string() + " --rates-file " +
                                    (dir_ / "overlay-rates.csv").string() + " --history -o " + out.string() + " > " +
                                    (dir_ / "stdout.txt").string() + " 2> " + (dir_ / "stderr.txt").string();
        EXPECT_EQ(std::system(command.c_str()), 0) << readFile(dir_ / "stderr.txt");
        return out;
    };
    const fs::path metric = overlay(storageAndSkinWell(), "overlay-metric");
    const fs::path field = overlay(fieldTwin(storageAndSkinWell()), "overlay-field");
    const std::string printed = readFile(dir_ / "stdout.txt");

    const Table mh = readCsv(metric / "overlay-history.csv"), fh = readCsv(field / "overlay-history.csv");
    EXPECT_EQ(mh.header, "time_h,data_MPa,model_MPa,residual_MPa");
    EXPECT_EQ(fh.header, "time_h,data_psia,model_psia,residual_psi");
    expectConverted(mh, fh, {1, 2, 3});
    const Table ml = readCsv(metric / "overlay-loglog-p2.csv"), fl = readCsv(field / "overlay-loglog-p2.csv");
    EXPECT_EQ(fl.header, "elapsed_h,data_change_psi,data_derivative_psi,model_change_psi,model_derivative_psi");
    expectConverted(ml, fl, {1, 2, 3, 4});

    const json mj = json::parse(readFile(metric / "overlay.json")), fj = json::parse(readFile(field / "overlay.json"));
    const double rms = mj["misfit"]["historyRmsMPa"].get<double>();
    EXPECT_NEAR(rms, 0.01, 1e-3);
    EXPECT_NEAR(fj["misfit"]["historyRmsPsi"].get<double>() * kPsi, rms, 1e-8 * rms);
    EXPECT_NEAR(fj["misfit"]["rmsPsi"].get<double>() * kPsi, mj["misfit"]["rmsMPa"].get<double>(), 1e-8 * rms);
    EXPECT_NE(printed.find(" psi\n"), std::string::npos) << printed;
}

// The example build-up's match model (its data named by an absolute path)
// and its field twin, whose bounds on C are its own (bbl/psi).
std::pair<json, json> buildUpMatchTwins() {
    const fs::path examples(WELLTEST_EXAMPLES_DIR);
    json metricModel = json::parse(readFile(examples / "match" / "build-up.json"));
    metricModel["match"]["data"] = (examples / "data" / "build-up.csv").string();
    json fieldModel = fieldTwin(metricModel);
    for (json& p : fieldModel["match"]["parameters"])
        if (p["path"] == "/wells/0/storage")
            p["min"] = p["min"].get<double>() * kPsi / kBbl, p["max"] = p["max"].get<double>() * kPsi / kBbl;
    return {metricModel, fieldModel};
}

// match of a field model and of its metric twin on the same gauge (the
// example build-up, by the analytical engine): the same fit, each value,
// bound and interval converted, to 1e-8 (the twins differ in their last
// bits, which the fit's path carries to about 1e-9). The field file's bounds on C are
// its own (bbl/psi); the fitted file keeps its layout and units.
TEST_F(FieldUnits, MatchGivesItsMetricTwinsFitInFieldUnits) {
    const fs::path examples(WELLTEST_EXAMPLES_DIR);
    const std::pair<json, json> twins = buildUpMatchTwins();
    const json &metricModel = twins.first, &fieldModel = twins.second;
    const auto match = [&](const json& model, const std::string& name) {
        const fs::path file = dir_ / (name + ".json"), out = dir_ / name;
        std::ofstream(file) << model.dump(2);
        const std::string command = std::string(WELLTEST_PROGRAM) + " match " + file.string() + " --rates-file " +
                                    (examples / "data" / "rates.csv").string() + " --engine analytic -o " +
                                    out.string() + " > " + (dir_ / "stdout.txt").string() + " 2> " +
                                    (dir_ / "stderr.txt").string();
        EXPECT_EQ(std::system(command.c_str()), 0) << readFile(dir_ / "stderr.txt");
        return out;
    };
    const fs::path metric = match(metricModel, "match-metric");
    const fs::path field = match(fieldModel, "match-field");
    const std::string printed = readFile(dir_ / "stdout.txt");
    const json mj = json::parse(readFile(metric / "match.json")), fj = json::parse(readFile(field / "match.json"));
    ASSERT_EQ(fj["parameters"].size(), mj["parameters"].size());
    ASSERT_EQ(mj["parameters"].size(), 4u);  // k, S, C and the initial pressure freed from the record
    const std::map<std::string, std::pair<double, std::string>> perFieldUnit = {
        {"k", {1.0, "mD"}}, {"S", {1.0, ""}}, {"C", {kBbl / kPsi, "bbl/psi"}}, {"pi", {kPsi, "psi"}}};
    for (std::size_t i = 0; i < mj["parameters"].size(); ++i) {
        const json &m = mj["parameters"][i], &f = fj["parameters"][i];
        const auto& [factor, unit] = perFieldUnit.at(m["label"].get<std::string>());
        EXPECT_EQ(f["unit"], unit) << f.dump();
        const double scale = factor;  // clang before 16 cannot capture a structured binding
        const auto same = [&](const json& fv, const json& mv, const char* what) {
            const double x = mv.get<double>();
            EXPECT_NEAR(fv.get<double>() * scale, x, 1e-8 * std::fabs(x)) << m["label"] << " " << what;
        };
        for (const char* key : {"value", "min", "max", "start"}) same(f[key], m[key], key);
        for (int end = 0; end < 2; ++end) same(f["ci95"][end], m["ci95"][end], "ci95");
    }
    EXPECT_EQ(fj["units"], "field");
    // The RMS is a difference of pressures near 30 MPa, which the twins'
    // last bits move the fit's path by: to 1e-8 of the build-up's 1 MPa.
    const double rms = mj["misfit"]["rmsMPa"].get<double>();
    EXPECT_NEAR(fj["misfit"]["rmsPsi"].get<double>() * kPsi, rms, 1e-8);
    EXPECT_NE(printed.find(" bbl/psi"), std::string::npos) << printed;
    EXPECT_NE(printed.find(" psi (start"), std::string::npos) << printed;

    // The fitted file: the field model as written, the fitted values in it.
    const json fitted = json::parse(readFile(field / "match-field-fitted.json"));
    const json metricFitted = json::parse(readFile(metric / "match-metric-fitted.json"));
    EXPECT_EQ(fitted["units"], "field");
    EXPECT_EQ(fitted["reservoir"]["thickness"], fieldModel["reservoir"]["thickness"]);
    const double c = metricFitted["wells"][0]["storage"].get<double>();
    EXPECT_NEAR(fitted["wells"][0]["storage"].get<double>() * kBbl / kPsi, c, 1e-8 * c);
    const double pi = metricFitted["reservoir"]["initialPressure"].get<double>();
    EXPECT_NEAR(fitted["reservoir"]["initialPressure"].get<double>() * kPsi, pi, 1e-8 * pi);
    EXPECT_NEAR(fitted["wells"][0]["flowPeriods"][0]["rate"].get<double>() * kBbl,
                metricFitted["wells"][0]["flowPeriods"][0]["rate"].get<double>(), 1e-8);
}

// A global stage's notes of a field match: each local fit's start in the
// file's units (C in bbl/psi, p_i in psi), none in metric ones.
TEST_F(FieldUnits, GlobalStageNotesAreInTheFilesUnits) {
    const fs::path examples(WELLTEST_EXAMPLES_DIR);
    const json fieldModel = buildUpMatchTwins().second;
    const fs::path file = dir_ / "global-field.json";
    std::ofstream(file) << fieldModel.dump(2);
    const std::string command = std::string(WELLTEST_PROGRAM) + " match " + file.string() + " --rates-file " +
                                (examples / "data" / "rates.csv").string() + " --engine analytic --global-stage on -o " +
                                (dir_ / "global-field").string() + " > " + (dir_ / "stdout.txt").string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << readFile(dir_ / "stdout.txt");
    const std::string printed = readFile(dir_ / "stdout.txt");
    std::istringstream lines(printed);
    int notes = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.find("local fit ") != std::string::npos && line.find(" from ") != std::string::npos) {
            ++notes;
            EXPECT_NE(line.find(" bbl/psi"), std::string::npos) << line;
            EXPECT_NE(line.find(" psi"), std::string::npos) << line;
            EXPECT_EQ(line.find("MPa"), std::string::npos) << line;
        }
    EXPECT_GE(notes, 1) << printed;
}

// Refusals of a field model: the value as written, the range in its units,
// rounded inwards so that every value shown as allowed is.
std::string refusal(const json& model) {
    // An empty result means the model was accepted. Only ModelError counts as a refusal; any other
    // exception escapes and fails the test.
    try {
        parseModel(model.dump());
    } catch (const ModelError& e) {
        return e.what();
    }
    return "";
}

// An accepted liquid model with its values in field units. Tests take a fresh copy and spoil or
// replace single values.
json fieldModel() {
    return json::parse(R"({
      "units": "field",
      "reservoir": { "initialPressure": 4350, "permeability": 20, "thickness": 33, "viscosity": 1,
                     "volumeFactor": 1.2, "porosity": 0.15, "totalCompressibility": 7e-6 },
      "wells": [ { "name": "W1", "location": [0, 0], "radius": 0.33, "storage": 0.002,
                   "flowPeriods": [ { "duration": 24, "rate": 300 }, { "duration": 24, "rate": 0 } ] } ],
      "boundary": { "shape": "circle", "radius": 3300 }
    })");
}

TEST(FieldUnitRefusals, QuoteTheValueAndTheRangeInFieldUnits) {
    struct Case {
        const char* pointer;
        json value;
        const char* message;
    };
    const Case cases[] = {
        {"/reservoir/initialPressure", 5, "reservoir.initialPressure: must be between 14.504 and 29007 psi (got 5)"},
        {"/wells/0/radius", 0.01, "wells[0].radius: must be between 0.032809 and 6.5616 ft (got 0.01)"},
        {"/reservoir/totalCompressibility", 1e-3,
         "reservoir.totalCompressibility: must be between 6.8948e-08 and 0.00068947 1/psi (got 0.001)"},
        {"/wells/0/storage", 1e3, "wells[0].storage: must be between 0 and 4.3366 bbl/psi (got 1000)"},
        {"/wells/0/flowPeriods/0/rate", 1e6,
         "wells[0].flowPeriods[0].rate: must be between -628980 and 628980 bbl/d (got 1000000)"},
        {"/boundary/radius", 20, "boundary.radius: must be between 32.809 and 65616 ft (got 20)"},
        {"/wells/0/location", json::array({4e5, 0}),
         "wells[0].location: coordinates must be between -328080 and 328080 ft (got [400000, 0]); give them from a "
         "local origin near the wells"},
    };
    for (const Case& c : cases) {
        json m = fieldModel();
        m[json::json_pointer(c.pointer)] = c.value;
        EXPECT_EQ(refusal(m), c.message);
    }
    // Between features, lengths in feet too.
    json m = fieldModel();
    m["barriers"] = json::array({{{"start", {100, 0}}, {"end", {100, 5}}, {"width", 6}, {"form", "strip"}}});
    EXPECT_EQ(refusal(m), "barriers[0]: is 5 ft long and 6 ft wide; a fault trace must be longer than its width");
    // A gas in °F.
    m = fieldModel();
    for (const char* k : {"viscosity", "volumeFactor", "totalCompressibility"}) m["reservoir"].erase(k);
    m["fluid"] = {{"type", "gas"}, {"temperature", 700}, {"composition", {{"methane", 100}}}};
    EXPECT_EQ(refusal(m), "fluid.temperature: must be between 32 and 662 °F (got 700)");
}

TEST(FieldUnitRefusals, TheBoundsShownAreAccepted) {
    json m = fieldModel();
    m["reservoir"]["initialPressure"] = 14.504;
    // 0.032809 ft is 0.01000018 m, just inside the limit of 0.01 m. Rounded to the nearest digit
    // it would read 0.032808 ft, or 0.00999988 m, and would be refused.
    m["wells"][0]["radius"] = 0.032809;
    m["wells"][0]["storage"] = 4.3366;
    m["wells"][0]["flowPeriods"][0]["rate"] = 628980;
    m["boundary"]["radius"] = 65616;
    EXPECT_EQ(refusal(m), "");
}

TEST(FieldUnitRefusals, UnknownSystemsAndNamesAreRefused) {
    json m = fieldModel();
    m["units"] = "imperial";
    EXPECT_EQ(refusal(m), "units: must be \"metric\" or \"field\" (got \"imperial\")");
    m["units"] = 1;
    EXPECT_EQ(refusal(m), "units: must be a string (got a number)");
    m.erase("units");
    // With "units" gone, 4350 would count as MPa, far above the limit of 29007 psi (about 200
    // MPa). The expected message names the unknown field instead, so that check has to come before
    // the ranges.
    m["unitSystem"] = "field";
    EXPECT_EQ(refusal(m), "unitSystem: unknown field");
}

// A rate file keeps the unit it states; one that states none is in the
// model's units.
TEST(FieldUnitRateFiles, KeepTheirOwnUnitsAndDefaultToTheModels) {
    // This test is outside the FieldUnits fixture, so it makes and removes a folder of its own
    // under another name.
    const fs::path dir = fs::temp_directory_path() / ("welltest-units-rates-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "stated.csv") << "time_h,rate_m3/d\n0,50\n24,0\n";
    std::ofstream(dir / "unstated.csv") << "time_h,rate\n0,50\n24,0\n";
    // The second value is what one unit of the file's rate is in m³/d: 1 where the header states
    // m3/d, and one barrel where it states nothing and the field model decides.
    for (const auto& [file, metresPerUnit] : {std::pair{"stated.csv", 1.0}, std::pair{"unstated.csv", kBbl}}) {
        json m = fieldModel();
        // An object naming the file takes the place of the list of periods. The last row has only
        // a start time, so its length is given by lastDuration. The bare file name is looked up in
        // the folder passed to parseModelRelativeTo.
        m["wells"][0]["flowPeriods"] = {{"rateFile", file}, {"lastDuration", 24}};
        const Model model = parseModelRelativeTo(m.dump(), dir);
        ASSERT_EQ(model.wells[0].flowPeriods.size(), 2u) << file;
        // The parsed model holds metric rates whatever the file used: 50 stays 50 m³/d when
        // stated, and becomes 50 · 0.158987 = 7.949 m³/d when taken as bbl/d.
        EXPECT_NEAR(model.wells[0].flowPeriods[0].rate, 50 * metresPerUnit, 1e-12) << file;
    }
    fs::remove_all(dir);
}

}  // namespace
