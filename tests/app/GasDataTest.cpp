// welltest data on a gas well: a test the program makes from the analytical
// solution in pseudo-pressure (storage, skin and non-Darcy skin, four
// increasing rates and a build-up, gauge noise) analysed as a user would,
// with the truth known; the pressure-squared analysis of the same data
// beside it; field units; and gas inputs that cannot be used refused by
// name.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "data/DataUnits.h"
#include "gasdata/NonDarcySkin.h"
#include "gasdata/PseudoPressureScale.h"
#include "support/GasCompositions.h"
#include "support/RadialGasReservoir.h"
#include "support/SyntheticGasGauge.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const std::string kComposition = std::string(WELLTEST_EXAMPLES_DIR) + "/gas-well.json";

class GasData : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = fs::temp_directory_path() / ("welltest-gas-data-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const auto c = welltest::synthetic::gasWellTestCase();
        std::ofstream(dir_ / "gas-test.csv", std::ios::binary) << welltest::synthetic::gasGaugeFile(c);
        std::ofstream(dir_ / "gas-rates.csv", std::ios::binary) << welltest::synthetic::gasRatesFile(c);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    static int welltest(const std::string& arguments, std::string* out = nullptr, std::string* err = nullptr) {
        const std::string command = std::string(WELLTEST_PROGRAM) + " " + arguments + " > " + (dir_ / "stdout.txt").string() +
                                    " 2> " + (dir_ / "stderr.txt").string();
        const int status = std::system(command.c_str());
        if (out) *out = read(dir_ / "stdout.txt");
        if (err) *err = read(dir_ / "stderr.txt");
        return status;
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::string data() {
        return "data " + (dir_ / "gas-test.csv").string() + " --rates-file " + (dir_ / "gas-rates.csv").string() +
               " --decimate 20";
    }
    static fs::path dir_;
};

fs::path GasData::dir_;

constexpr double kArea = 3.14159265e6;  // m², a circle of 1 km radius

}  // namespace

// The issue's acceptance case: k within 2 %, S within 0.3, D within 10 %,
// the stabilised AOF within 3 % of the model's own, on pseudo-pressure; the
// pressure-squared analysis of the same data, whose μZ is not constant at
// 30 MPa, visibly further off.
TEST_F(GasData, MultiRateTestGivesPermeabilitySkinNonDarcyAndOpenFlow) {
    const auto truth = welltest::synthetic::gasWellTestCase();
    const fs::path out = dir_ / "metric";
    std::string text;
    ASSERT_EQ(welltest(data() + " --gas " + kComposition +
                           " --temperature 90 --thickness 15 --porosity 0.1 --well-radius 0.1 --area 3.14159265e6 -o " +
                           out.string(),
                       &text),
              0)
        << read(dir_ / "stderr.txt");
    const json r = json::parse(read(out / "results.json"));
    const json& gas = r.at("gas");
    EXPECT_NEAR(gas.at("staticPressure").get<double>(), truth.initialPressure, 0.002);

    const json& m = gas.at("pseudoPressure");
    ASSERT_EQ(m.at("semilog").size(), 5u) << text;  // every period has its radial-flow line
    for (const json& l : m.at("semilog"))
        EXPECT_NEAR(l.at("permeability_mD").get<double>(), truth.permeability, 0.02 * truth.permeability) << l.dump();
    const double k = m.at("permeability_mD").get<double>();
    EXPECT_NEAR(k, truth.permeability, 0.02 * truth.permeability);
    const json& nd = m.at("nonDarcySkin");
    EXPECT_EQ(nd.at("points").size(), 5u);
    EXPECT_NEAR(nd.at("skin").get<double>(), truth.skin, 0.3);
    const double D = nd.at("nonDarcyCoefficient").get<double>();
    EXPECT_NEAR(D, truth.nonDarcy, 0.1 * truth.nonDarcy);
    EXPECT_GT(nd.at("nonDarcyCoefficientError").get<double>(), 0.0);
    EXPECT_GT(nd.at("r2").get<double>(), 0.99);

    const double aof = welltest::synthetic::stabilisedOpenFlow(truth, kArea);
    const json& del = m.at("deliverability");
    EXPECT_NE(del.at("test").get<std::string>().find("flow-after-flow"), std::string::npos);
    EXPECT_EQ(del.at("points").size(), 4u);
    const double stabilised = del.at("stabilisedLit").at("openFlow").get<double>();
    EXPECT_NEAR(stabilised, aof, 0.03 * aof);
    // The test's own points flowed 16 h each, not to stabilisation: their
    // lines promise more than the drainage area gives, and say how.
    const double n = del.at("backPressure").at("n").get<double>();
    EXPECT_GT(n, 0.5);
    EXPECT_LT(n, 1.0);
    EXPECT_GT(del.at("backPressure").at("openFlow").get<double>(), stabilised);
    EXPECT_GT(del.at("lit").at("openFlow").get<double>(), 0.9 * stabilised);
    // The IPR runs from the static pressure (no flow) to the AOF at 0.
    const json& ipr = del.at("ipr");
    ASSERT_EQ(ipr.size(), 21u);
    EXPECT_DOUBLE_EQ(ipr.front().at("rate").get<double>(), 0.0);
    EXPECT_NEAR(ipr.back().at("rate").get<double>(), stabilised, 1e-6 * stabilised);
    for (std::size_t i = 1; i < ipr.size(); ++i)
        EXPECT_GT(ipr[i].at("rate").get<double>(), ipr[i - 1].at("rate").get<double>());

    // Pressure squared on the same lines: k and the AOF off by several per
    // cent at 30 MPa, where pseudo-pressure is within one.
    const json& p2 = gas.at("pressureSquared");
    const double k2 = p2.at("permeability_mD").get<double>();
    EXPECT_GT(std::fabs(k2 - truth.permeability), 2.0 * std::fabs(k - truth.permeability));
    EXPECT_GT(std::fabs(k2 / truth.permeability - 1.0), 0.03);
    const double aof2 = p2.at("deliverability").at("stabilisedLit").at("openFlow").get<double>();
    EXPECT_GT(std::fabs(aof2 / aof - 1.0), 0.05);

    // Printed as well, with the log-log of Δm in pressure units.
    EXPECT_NE(text.find("non-Darcy skin from 5 periods"), std::string::npos) << text;
    EXPECT_NE(text.find("stabilised LIT"), std::string::npos);
    EXPECT_NE(text.find("Δm_n"), std::string::npos);
    EXPECT_TRUE(fs::exists(out / "loglog.png"));
    EXPECT_TRUE(fs::exists(out / "deliverability.png"));
}

// The same test in field units: the temperature in °F, the properties in
// feet, the results in psig, Mscf/d and per Mscf/d, the same numbers.
TEST_F(GasData, FieldUnitsGiveTheSameResultsInTheirUnits) {
    const fs::path metric = dir_ / "metric-field-pair", field = dir_ / "field";
    ASSERT_EQ(welltest(data() + " --gas " + kComposition +
                       " --temperature 90 --thickness 15 --porosity 0.1 --well-radius 0.1 --area 3.14159265e6 -o " +
                       metric.string()),
              0)
        << read(dir_ / "stderr.txt");
    const double ft = welltest::app::kMetresPerFoot;
    ASSERT_EQ(welltest(data() + " --units field --gas " + kComposition + " --temperature 194 --thickness " +
                       std::to_string(15 / ft) + " --porosity 0.1 --well-radius " + std::to_string(0.1 / ft) + " --area " +
                       std::to_string(kArea / (ft * ft)) + " -o " + field.string()),
              0)
        << read(dir_ / "stderr.txt");
    const json a = json::parse(read(metric / "results.json")).at("gas").at("pseudoPressure");
    const json b = json::parse(read(field / "results.json")).at("gas").at("pseudoPressure");
    const double mscf = 1000.0 * welltest::app::kStandardCubicMetresPerScf;
    EXPECT_NEAR(b.at("permeability_mD").get<double>(), a.at("permeability_mD").get<double>(), 1e-4);
    EXPECT_NEAR(b.at("nonDarcySkin").at("skin").get<double>(), a.at("nonDarcySkin").at("skin").get<double>(), 1e-3);
    EXPECT_NEAR(b.at("nonDarcySkin").at("nonDarcyCoefficient").get<double>() / mscf,
                a.at("nonDarcySkin").at("nonDarcyCoefficient").get<double>(), 1e-3 * a.at("nonDarcySkin").at("nonDarcyCoefficient").get<double>());
    const double aofMetric = a.at("deliverability").at("stabilisedLit").at("openFlow").get<double>();
    EXPECT_NEAR(b.at("deliverability").at("stabilisedLit").at("openFlow").get<double>() * mscf, aofMetric, 1e-3 * aofMetric);
    EXPECT_NEAR(b.at("deliverability").at("staticPressure").get<double>() * welltest::app::kMegapascalsPerPsi, 30.0, 0.002);
    EXPECT_EQ(b.at("deliverability").at("rateUnit"), "Mscf/d");
}

// A modified isochronal test (equal flows and shut-ins): recognised from
// its shut-ins, each flow referred to the pressure the shut-in before it
// reached; the points' LIT slope b is the non-Darcy term c T D / (k h),
// the same for every flow of one duration, so it gives D back.
TEST_F(GasData, ModifiedIsochronalTestGivesTheNonDarcyTermOfItsLitLine) {
    auto c = welltest::synthetic::gasWellTestCase();
    c.durations = {8, 8, 8, 8, 8, 8, 8, 24};
    c.rates = {100000, 0, 150000, 0, 200000, 0, 250000, 0};
    std::ofstream(dir_ / "isochronal.csv", std::ios::binary) << welltest::synthetic::gasGaugeFile(c);
    std::ofstream(dir_ / "isochronal-rates.csv", std::ios::binary) << welltest::synthetic::gasRatesFile(c);
    const fs::path out = dir_ / "isochronal";
    std::string text;
    ASSERT_EQ(welltest("data " + (dir_ / "isochronal.csv").string() + " --rates-file " +
                           (dir_ / "isochronal-rates.csv").string() + " --decimate 20 --gas " + kComposition +
                           " --temperature 90 --thickness 15 --porosity 0.1 --well-radius 0.1 -o " + out.string(),
                       &text),
              0)
        << read(dir_ / "stderr.txt");
    const json m = json::parse(read(out / "results.json")).at("gas").at("pseudoPressure");
    const json& del = m.at("deliverability");
    EXPECT_NE(del.at("test").get<std::string>().find("isochronal"), std::string::npos) << del.dump();
    ASSERT_EQ(del.at("points").size(), 4u);
    EXPECT_DOUBLE_EQ(del.at("points")[0].at("startPressure").get<double>(), del.at("staticPressure").get<double>());
    for (std::size_t i = 1; i < 4; ++i) {
        const double start = del.at("points")[i].at("startPressure").get<double>();
        EXPECT_LT(start, c.initialPressure);
        EXPECT_GT(start, c.initialPressure - 0.3);  // a shut-in's last reading: near p_i, far above p_wf
    }
    const double cT = 1.8664785 * 2.0 * 0.101325 / 293.15 * (c.temperatureC + 273.15);
    const double b = cT * c.nonDarcy / (c.permeability * c.thickness);
    EXPECT_NEAR(del.at("lit").at("b").get<double>(), b, 0.1 * b);
    // No --area: no stabilised line, and the IPR is the test's own, said so.
    EXPECT_TRUE(del.at("stabilisedLit").is_null());
    EXPECT_FALSE(del.at("ipr").empty());
    EXPECT_NE(text.find("no stabilised deliverability: it needs --area"), std::string::npos) << text;
}

// A modified isochronal test whose rate file marks its periods: four 8 h
// flows each followed by an 8 h shut-in, then a 48 h extended flow. The
// kinds name the test; the extended flow stays out of the transient
// points, and the stabilised LIT line through it takes their b: its a is
// the infinite reservoir's c T / (k h) (p_D(48 h) + S) within a few per
// cent (what the earlier flows leave), and it promises less than the 8 h
// flows' line.
TEST_F(GasData, MarkedIsochronalTestTakesItsExtendedFlowAsTheStabilisedPoint) {
    auto c = welltest::synthetic::gasWellTestCase();
    c.durations = {8, 8, 8, 8, 8, 8, 8, 8, 48, 12};
    c.rates = {100000, 0, 150000, 0, 200000, 0, 250000, 0, 200000, 0};
    std::ofstream(dir_ / "marked.csv", std::ios::binary) << welltest::synthetic::gasGaugeFile(c);
    {
        std::ofstream rates(dir_ / "marked-rates.csv", std::ios::binary);
        rates << "Time (h),Rate (Sm3/d),Kind\n";
        double t = 0.0;
        for (std::size_t i = 0; i < c.rates.size(); ++i) {
            rates << t << "," << c.rates[i] << ","
                  << (i == 8 ? "extended" : c.rates[i] > 0 ? "Modified Isochronal" : "shut-in") << "\n";
            t += c.durations[i];
        }
        rates << t << ",,\n";
    }
    const fs::path out = dir_ / "marked";
    std::string text, notes;
    ASSERT_EQ(welltest("data " + (dir_ / "marked.csv").string() + " --rates-file " + (dir_ / "marked-rates.csv").string() +
                           " --decimate 20 --gas " + kComposition +
                           " --temperature 90 --thickness 15 --porosity 0.1 --well-radius 0.1 -o " + out.string(),
                       &text, &notes),
              0)
        << read(dir_ / "stderr.txt");
    const json del = json::parse(read(out / "results.json")).at("gas").at("pseudoPressure").at("deliverability");
    EXPECT_EQ(del.at("test").get<std::string>().rfind("modified isochronal (marked in the rate file)", 0), 0u) << del.dump();
    ASSERT_EQ(del.at("points").size(), 4u);
    const json& e = del.at("extendedFlow");
    EXPECT_EQ(e.at("point").at("period"), 9);
    EXPECT_DOUBLE_EQ(e.at("point").at("startPressure").get<double>(), del.at("staticPressure").get<double>());
    const auto g = welltest::synthetic::initialGas(c);
    const double eta = c.permeability / (281.45833 * g.viscosity * c.porosity * g.compressibility);
    const double pD = 0.5 * (std::log(eta * 48.0 / (c.wellRadius * c.wellRadius)) + 0.8090787);
    const double cT = 1.8664785 * 2.0 * 0.101325 / 293.15 * (c.temperatureC + 273.15);
    const double a = cT / (c.permeability * c.thickness) * (pD + c.skin);
    std::printf("[ extended ] a %.4g (infinite reservoir at 48 h: %.4g), b %.4g; AOF %.4g Sm3/d (LIT of the 8 h flows %.4g), "
                "back-pressure %.4g (%.4g), n %.3g\n",
                e.at("lit").at("a").get<double>(), a, e.at("lit").at("b").get<double>(),
                e.at("lit").at("openFlow").get<double>(), del.at("lit").at("openFlow").get<double>(),
                e.at("backPressure").at("openFlow").get<double>(), del.at("backPressure").at("openFlow").get<double>(),
                del.at("backPressure").at("n").get<double>());
    EXPECT_NEAR(e.at("lit").at("a").get<double>(), a, 0.05 * a) << e.dump();
    EXPECT_DOUBLE_EQ(e.at("lit").at("b").get<double>(), del.at("lit").at("b").get<double>());
    EXPECT_LT(e.at("lit").at("openFlow").get<double>(), del.at("lit").at("openFlow").get<double>());
    EXPECT_LT(e.at("backPressure").at("openFlow").get<double>(), del.at("backPressure").at("openFlow").get<double>());
    // Without an area the IPR is the extended flow's line.
    EXPECT_NEAR(del.at("ipr").back().at("rate").get<double>(), e.at("lit").at("openFlow").get<double>(), 1e-6);
    EXPECT_NE(notes.find("the periods' kinds of test from column \"Kind\""), std::string::npos) << notes;
    EXPECT_NE(text.find("stabilised LIT (the extended flow"), std::string::npos) << text;
}

// A kind column is read row by row: a word it does not know, a shut-in
// with a rate and a flow without one are refused by file and line.
TEST_F(GasData, RateFileKindsAreCheckedRowByRow) {
    const struct {
        std::string rows, message;
    } cases[] = {
        {"0,100000,sideways\n8,0,shut-in\n16,,\n", "kinds.csv:2: the period kind \"sideways\" (column \"Kind\") is not one of"},
        {"0,100000,isochronal\n8,50000,shut-in\n16,,\n", "kinds.csv:3: marks a shut-in but its rate is 50000"},
        {"0,100000,isochronal\n8,0,extended\n16,,\n", "kinds.csv:3: marks a flow (extended) but its rate is 0"},
    };
    for (const auto& k : cases) {
        std::ofstream(dir_ / "kinds.csv", std::ios::binary) << "Time (h),Rate (Sm3/d),Kind\n" << k.rows;
        std::string err;
        EXPECT_NE(welltest("data " + (dir_ / "gas-test.csv").string() + " --rates-file " + (dir_ / "kinds.csv").string() +
                               " --gas " + kComposition + " --temperature 90 -o " + (dir_ / "kinds-out").string(),
                           nullptr, &err),
                  0);
        EXPECT_NE(err.find(k.message), std::string::npos) << err;
    }
}

// A build-up after a drawdown from 25 to 11 MPa, where μ c_g near the well
// is twice its value at p_i, made by a radial reservoir whose gas
// properties follow the pressure. Read against Δt, the build-up's
// derivative lies 3 to 5 % above the plateau of the gas frozen at p_i and
// its k is 4 % low; read against the pseudo-time Δt_a, k is within 1 % and
// the derivative's level over the last two decades nearer the plateau.
// The same reservoir with the properties frozen (as the program's runs
// freeze them) is read right against Δt: the error is the gas's, not the
// simulation's.
namespace {

struct BuildUpReading {
    double permeability = 0.0;                      // of the build-up's semilog line, mD
    std::vector<std::pair<double, double>> derivative;  // Δt (or Δt_a), derivative (MPa)
    std::string text;
};

// The derivative's mean absolute departure from `plateau` over the last two
// decades of the build-up.
double departure(const BuildUpReading& r, double plateau) {
    const double end = r.derivative.empty() ? 0.0 : r.derivative.back().first;
    double sum = 0.0;
    int n = 0;
    for (const auto& [t, d] : r.derivative)
        if (t > end / 100.0) sum += std::fabs(d / plateau - 1.0), ++n;
    return n > 0 ? sum / n : 1.0;
}

}  // namespace

TEST_F(GasData, PseudoTimeBringsTheBuildUpAfterALargeDrawdownBackToItsPermeability) {
    welltest::synthetic::RadialGasCase c;
    c.composition = welltest::test::sourGas();
    const auto reading = [&](const std::string& name, const welltest::synthetic::RadialGasCase& rc,
                             const std::string& options) {
        const fs::path gauge = dir_ / (name + ".csv"), rates = dir_ / (name + "-rates.csv"),
                       out = dir_ / (name + (options.empty() ? "-out" : "-pseudo-time"));
        if (!fs::exists(gauge)) {
            std::ofstream(gauge, std::ios::binary) << welltest::synthetic::radialGasGaugeFile(rc);
            std::ofstream(rates, std::ios::binary) << welltest::synthetic::radialGasRatesFile(rc);
        }
        BuildUpReading r;
        EXPECT_EQ(welltest("data " + gauge.string() + " --rates-file " + rates.string() + " --decimate 20 --gas " +
                               kComposition + " --temperature 90 --thickness 10 --porosity 0.15 --well-radius 0.1" +
                               options + " -o " + out.string(),
                           &r.text),
                  0)
            << read(dir_ / "stderr.txt");
        const json m = json::parse(read(out / "results.json")).at("gas").at("pseudoPressure");
        for (const json& l : m.at("semilog"))
            if (l.at("period") == 2 && l.at("permeability_mD").is_number()) r.permeability = l.at("permeability_mD").get<double>();
        std::istringstream csv(read(out / "loglog-p2.csv"));
        std::string line;
        std::getline(csv, line);
        while (std::getline(csv, line)) {
            double t = 0, dp = 0, d = 0;
            if (std::sscanf(line.c_str(), "%lf,%lf,%lf", &t, &dp, &d) == 3) r.derivative.emplace_back(t, d);
        }
        return r;
    };
    auto frozen = c;
    frozen.frozen = true;
    const BuildUpReading plain = reading("radial", c, ""), pseudo = reading("radial", c, " --pseudo-time"),
                         control = reading("radial-frozen", frozen, "");
    // The frozen gas's plateau: its derivative's mean over the last two decades.
    double plateau = 0.0;
    int n = 0;
    for (const auto& [t, d] : control.derivative)
        if (t > control.derivative.back().first / 100.0) plateau += d, ++n;
    plateau /= n;
    std::printf("[ build-up ] k %.4g mD against Δt, %.4g against Δt_a, %.4g frozen (truth %g); derivative off the "
                "plateau by %.2g %% against Δt, %.2g %% against Δt_a, %.2g %% frozen\n",
                plain.permeability, pseudo.permeability, control.permeability, c.permeability,
                100 * departure(plain, plateau), 100 * departure(pseudo, plateau), 100 * departure(control, plateau));
    EXPECT_NEAR(control.permeability, c.permeability, 0.005 * c.permeability);
    EXPECT_GT(std::fabs(plain.permeability / c.permeability - 1.0), 0.03) << "the test must show the gas's error";
    EXPECT_NEAR(pseudo.permeability, c.permeability, 0.015 * c.permeability);
    EXPECT_LT(departure(pseudo, plateau), 0.6 * departure(plain, plateau));
    EXPECT_NE(pseudo.text.find("read against the pseudo-time Δt_a"), std::string::npos) << pseudo.text;
    EXPECT_EQ(plain.text.find("pseudo-time"), std::string::npos);
}

// welltest deconvolve --gas: the multi-rate test without non-Darcy skin
// (a rate-dependent skin is no one response) deconvolved in the normalised
// pseudo-pressure, its derivative's plateau per Sm³/d giving k back as
// a μ_i B_gi / (2 h · plateau), and the rates and the response reproduce
// the data to their noise. The same data deconvolved in pressure, where
// the gas does not superpose, miss them by four times as much (k is
// near at 30 MPa either way: dp_n/dp is 1 at p_i).
TEST_F(GasData, DeconvolutionInPseudoPressureGivesThePermeability) {
    auto c = welltest::synthetic::gasWellTestCase();
    c.nonDarcy = 0.0;
    std::ofstream(dir_ / "darcy.csv", std::ios::binary) << welltest::synthetic::gasGaugeFile(c);
    std::ofstream(dir_ / "darcy-rates.csv", std::ios::binary) << welltest::synthetic::gasRatesFile(c);
    const auto g = welltest::synthetic::initialGas(c);
    const auto deconvolved = [&](const std::string& name, const std::string& options, double& rms) {
        const fs::path out = dir_ / name;
        std::string notes;
        EXPECT_EQ(welltest("deconvolve " + (dir_ / "darcy.csv").string() + " --rates-file " +
                               (dir_ / "darcy-rates.csv").string() + " --decimate 20" + options + " -o " + out.string(),
                           nullptr, &notes),
                  0)
            << notes;
        std::istringstream csv(read(out / "deconvolved.csv"));
        std::string line;
        std::getline(csv, line);
        double sum = 0.0;
        int n = 0;
        while (std::getline(csv, line)) {
            double t = 0, dp = 0, d = 0;
            if (std::sscanf(line.c_str(), "%lf,%lf,%lf", &t, &dp, &d) == 3 && t >= 3.0 && t <= 30.0) sum += d, ++n;
        }
        const json r = json::parse(read(out / "results.json"));
        rms = r.at("misfit").at("rms_MPa").get<double>();
        if (!options.empty()) {
            EXPECT_TRUE(r.contains("gas"));
        }
        return 1.8664785 * g.viscosity * g.volumeFactor / (2.0 * c.thickness * (sum / n));
    };
    double rmsGas = 0.0, rmsPressure = 0.0;
    const double kGas = deconvolved("deconvolved-gas", " --gas " + kComposition + " --temperature 90", rmsGas);
    const double kPressure = deconvolved("deconvolved-pressure", "", rmsPressure);
    std::printf("[ deconvolved ] k %.4g mD in pseudo-pressure (rms %.2g MPa), %.4g in pressure (rms %.2g MPa), truth %g\n",
                kGas, rmsGas, kPressure, rmsPressure, c.permeability);
    EXPECT_NEAR(kGas, c.permeability, 0.02 * c.permeability);
    EXPECT_LT(rmsGas, c.noise);
    EXPECT_GT(rmsPressure, 2.0 * rmsGas);
    const struct {
        std::string options, message;
    } refused[] = {
        {" --temperature 90", "--temperature: is the temperature of a gas: give the gas's composition with --gas"},
        {" --gas " + kComposition, "--temperature: a gas deconvolution (--gas) needs the reservoir temperature"},
    };
    for (const auto& r : refused) {
        std::string err;
        EXPECT_NE(welltest("deconvolve " + (dir_ / "darcy.csv").string() + " --rates-file " +
                               (dir_ / "darcy-rates.csv").string() + r.options + " -o " + (dir_ / "refused").string(),
                           nullptr, &err),
                  0);
        EXPECT_NE(err.find(r.message), std::string::npos) << err;
    }
}

// Gas inputs the analysis cannot use, each refused naming the option or the
// field, and no output folder left.
TEST_F(GasData, UnusableGasInputsAreRefusedByName) {
    std::ofstream(dir_ / "misspelt.json") << R"({"composition": {"methan": 90, "ethane": 10}})";
    std::ofstream(dir_ / "word.json") << R"({"composition": {"methane": 90, "ethane": "ten"}})";
    const std::string props = " --thickness 15 --porosity 0.1 --well-radius 0.1";
    const struct {
        std::string options, message;
    } cases[] = {
        {" --gas " + kComposition, "--temperature: a gas analysis (--gas) needs the reservoir temperature, in °C"},
        {" --temperature 90", "--temperature: is the temperature of a gas: give the gas's composition with --gas"},
        {" --pseudo-time", "--pseudo-time: is the pseudo-time of a gas: give the gas's composition with --gas"},
        {" --gas " + kComposition + " --temperature 400", "--temperature: must be between 0 and 350 °C (got 400)"},
        {" --gas " + kComposition + " --temperature 340", "at 340 °C this composition lies far above its pseudo-critical"},
        {" --gas " + kComposition + " --temperature 90 --viscosity 0.02", "--viscosity: comes from the gas correlations"},
        {" --gas " + (dir_ / "misspelt.json").string() + " --temperature 90", "misspelt.json: composition.methan: unknown gas component"},
        {" --gas " + (dir_ / "word.json").string() + " --temperature 90", "word.json: composition.ethane: must be a number"},
    };
    for (const auto& c : cases) {
        const fs::path out = dir_ / "refused";
        std::string err;
        EXPECT_NE(welltest(data() + props + c.options + " -o " + out.string(), nullptr, &err), 0) << c.options;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.options << "\n" << err;
        EXPECT_FALSE(fs::exists(out)) << c.options;
    }
}

// The normalised variables read as pressures near p_i: p_n(p_i) = p_i, a
// unit slope there, and the pressure back from each.
TEST(GasScale, NormalisedVariablesArePressuresAtTheStaticPressure) {
    using namespace welltest::app;
    const PseudoPressureScale s = makePseudoPressureScale(welltest::test::sourGas(), 90.0, 30.0, 31.0, {"c", "t", "p"});
    for (GasVariable v : {GasVariable::pseudoPressure, GasVariable::pressureSquared}) {
        EXPECT_NEAR(normalisedPressure(s, v, 30.0), 30.0, 1e-9);
        const double slope = (normalisedPressure(s, v, 30.01) - normalisedPressure(s, v, 29.99)) / 0.02;
        // Within 0.3 %: the library takes μ_i and Z_i at the gauge value of
        // p_i (its stored behaviour), the integral of m at the absolute one.
        EXPECT_NEAR(slope, 1.0, 4e-3) << gasVariableName(v);
        for (double p : {1.0, 12.5, 24.0, 30.5})
            EXPECT_NEAR(pressureOfNormalised(s, v, normalisedPressure(s, v, p)), p, 1e-4) << gasVariableName(v) << " " << p;
    }
    // Far from p_i the two part: at 10 MPa μZ is not that of 30 MPa.
    EXPECT_GT(std::fabs(normalisedPressure(s, GasVariable::pseudoPressure, 10.0) -
                        normalisedPressure(s, GasVariable::pressureSquared, 10.0)),
              0.5);
}

// S and D with their standard errors, worked by hand for three points:
// (1e5, 0), (2e5, 1), (3e5, 3) give D = 1.5e-5, S = −5/3, residuals
// 1/6, −1/3, 1/6, σ² = 1/6 over one degree of freedom.
TEST(GasScale, NonDarcyLineAndItsStandardErrors) {
    using namespace welltest::app;
    const auto f = fitNonDarcySkin({{1, 1e5, 0.0}, {2, 2e5, 1.0}, {3, 3e5, 3.0}});
    ASSERT_TRUE(f);
    EXPECT_NEAR(f->coefficient, 1.5e-5, 1e-15);
    EXPECT_NEAR(f->skin, -5.0 / 3.0, 1e-12);
    EXPECT_NEAR(*f->coefficientError, std::sqrt(1.0 / 6.0 / 2e10), 1e-15);
    EXPECT_NEAR(*f->skinError, std::sqrt(1.0 / 6.0 * (1.0 / 3.0 + 4e10 / 2e10)), 1e-12);
    // Two points: the line through both, no errors; one rate twice: no line.
    const auto two = fitNonDarcySkin({{1, 1e5, 3.0}, {2, 2e5, 4.0}});
    ASSERT_TRUE(two);
    EXPECT_NEAR(two->coefficient, 1e-5, 1e-15);
    EXPECT_FALSE(two->coefficientError);
    EXPECT_FALSE(fitNonDarcySkin({{1, 1e5, 3.0}, {5, 1e5, 3.1}}));
}
