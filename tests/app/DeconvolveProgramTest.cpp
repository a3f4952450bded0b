// welltest deconvolve as a user calls it: the example multi-rate test
// deconvolved end to end, and inputs it cannot use refused with a message
// and no output folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/SyntheticGauge.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using welltest::testing::readFile;

const std::string kExample = std::string(WELLTEST_EXAMPLES_DIR) + "/data/";
const std::string kGauge = kExample + "multi-rate.csv", kRates = " --rates-file " + kExample + "multi-rate-rates.csv";
// 20 points a decade of each period (about 450 in all): the same response,
// and pictures drawn quickly under the sanitizers too.
const std::string kDecimate = " --decimate 20";

class DeconvolveProgram : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("welltest-deconvolve-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    int welltest(const std::string& arguments, std::string* out = nullptr, std::string* err = nullptr) const {
        const std::string command = std::string(WELLTEST_PROGRAM) + " " + arguments + " > " + (dir_ / "stdout.txt").string() +
                                    " 2> " + (dir_ / "stderr.txt").string();
        const int status = std::system(command.c_str());
        if (out) *out = readFile(dir_ / "stdout.txt");
        if (err) *err = readFile(dir_ / "stderr.txt");
        return status;
    }
    fs::path dir_;
};

}  // namespace

TEST_F(DeconvolveProgram, ExampleTestToTheUnitRateResponse) {
    EXPECT_EQ(readFile(kGauge), welltest::synthetic::multiRateGaugeFile());
    EXPECT_EQ(readFile(kExample + "multi-rate-rates.csv"), welltest::synthetic::multiRateRatesFile());

    const fs::path out = dir_ / "deconvolution";
    std::string text;
    ASSERT_EQ(welltest("deconvolve " + kGauge + kRates + kDecimate + " -o " + out.string(), &text), 0)
        << readFile(dir_ / "stderr.txt");
    for (const char* f : {"deconvolved.csv", "drawdown.csv", "pressure-match.csv", "rates.csv", "results.json", "loglog.png",
                          "loglog.svg", "pressure-match.png", "residuals.svg"})
        EXPECT_TRUE(fs::exists(out / f)) << f;
    EXPECT_NE(text.find("regularisation λ = "), std::string::npos) << text;
    const json r = json::parse(readFile(out / "results.json"));
    EXPECT_EQ(r["periodsFitted"], json({1, 2, 3, 4, 5}));
    EXPECT_TRUE(r["initialPressure"]["fitted"].get<bool>());
    EXPECT_NEAR(r["initialPressure"]["value_MPa"].get<double>(), 30.0, 0.01);
    // The decimated points are averages of the readings: less noise.
    EXPECT_LT(r["misfit"]["rms_MPa"].get<double>(), 0.0005);
    EXPECT_GE(r["regularisation"]["trials"].size(), 3u);
    EXPECT_TRUE(r["warnings"].empty());
    // The response as one drawdown at the largest rate, for match --data.
    EXPECT_EQ(r["drawdown"]["rate_m3d"], 120.0);
    EXPECT_EQ(r["drawdown"]["duration_h"], 132.0);
    EXPECT_NE(text.find("--data " + (out / "drawdown.csv").string() + " --durations 132 --rates 120"), std::string::npos)
        << text;

    // The response per unit rate: radial flow at 1.866 μ B / (2 k h) per
    // m³/d, then the closed circle's rise, twice that by the end.
    std::ifstream csv(out / "deconvolved.csv");
    std::string line;
    std::getline(csv, line);
    EXPECT_EQ(line, "time_h,unit_change_MPa_per_m3d,unit_derivative_MPa_per_m3d");
    const double radial = 1.866 * 1.2 / (2 * 50.0 * 10.0);
    double at10 = NAN, last = NAN;
    while (std::getline(csv, line)) {
        std::istringstream s(line);
        double t, dp, d;
        char c;
        s >> t >> c >> dp >> c >> d;
        if (std::isnan(at10) && t >= 10.0) at10 = d;
        last = d;
    }
    EXPECT_NEAR(at10 / radial, 1.0, 0.02);
    EXPECT_GT(last / radial, 2.0);
}

TEST_F(DeconvolveProgram, RefusesWhatItCannotUse) {
    const struct {
        std::string arguments, message;
    } cases[] = {
        {kGauge + kRates + " --periods 2,7", "--periods: period 7 does not exist"},
        {kGauge + " --durations 24,24 --rates 100,0", "the rates end at 48 h but the gauge runs to 132 h"},
        {kGauge + " --durations 140 --rates 100", "two flow periods or more"},
        {kGauge + kRates + " --regularisation none", "--regularisation: must be auto or a number above 0"},
        {kGauge + kRates + " --initial-pressure 30 --free-initial-pressure", "excludes"},
    };
    for (const auto& c : cases) {
        const fs::path out = dir_ / "refused";
        std::string err;
        EXPECT_NE(welltest("deconvolve " + c.arguments + " -o " + out.string(), nullptr, &err), 0) << c.arguments;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.arguments << ": " << err;
        EXPECT_FALSE(fs::exists(out)) << c.arguments;
    }
}
