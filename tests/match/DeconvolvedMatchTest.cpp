// The deconvolved response of the example multi-rate test, as one
// drawdown, overlaid by the numerical engine (welltest overlay): the model
// of the true closed circle lies on its derivative; one of a circle 800 m
// across, which no build-up of the test could tell from it, does not. Two
// forward runs: labelled slow for the sanitizer pass.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>
#include "support/TestFiles.h"

namespace fs = std::filesystem;
using nlohmann::json;

using ::welltest::testing::readFile;

namespace {

const std::string kExample = std::string(WELLTEST_EXAMPLES_DIR) + "/data/";

int runProgram(const std::string& arguments, const fs::path& dir) {
    const std::string command =
        std::string(WELLTEST_PROGRAM) + " " + arguments + " > " + (dir / "out.txt").string() + " 2>&1";
    return std::system(command.c_str());
}

}  // namespace

TEST(DeconvolvedResponse, SlowTheEngineOfTheTrueReservoirLiesOnIt) {
    const fs::path dir = fs::temp_directory_path() / ("welltest-deconvolved-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path out = dir / "deconvolution";
    ASSERT_EQ(runProgram("deconvolve " + kExample + "multi-rate.csv --rates-file " + kExample +
                           "multi-rate-rates.csv --decimate 20 -q -o " + out.string(), dir),
              0)
        << readFile(dir / "out.txt");
    double misfit[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        const fs::path model = dir / ("circle" + std::to_string(k) + ".json");
        std::ofstream(model) << R"({"reservoir": {"initialPressure": 30, "permeability": 50, "thickness": 10, "viscosity": 1,
            "volumeFactor": 1.2, "porosity": 0.15, "totalCompressibility": 0.001},
          "schedule": {"stepsPerDecade": 10, "firstTime": 0.001},
          "wells": [{"name": "W1", "location": [0, 0], "radius": 0.1, "skin": 2, "storage": 0.01,
                     "flowPeriods": [{"duration": 132, "rate": 120}]}],
          "boundary": {"shape": "circle", "centre": [0, 0], "radius": )"
                             << (k == 0 ? 550 : 800) << R"(, "condition": "noFlow"}})";
        const fs::path overlay = dir / ("overlay" + std::to_string(k));
        ASSERT_EQ(runProgram("overlay " + model.string() + " --data " + (out / "drawdown.csv").string() +
                               " --durations 132 --rates 120 --loglog 1 -q -o " + overlay.string(), dir),
                  0)
            << readFile(dir / "out.txt");
        misfit[k] = json::parse(readFile(overlay / "overlay.json"))["misfit"]["logLogDerivativeRms"].get<double>();
    }
    std::printf("log-log derivative misfit of the engine: r_e 550 m %.4f, 800 m %.4f\n", misfit[0], misfit[1]);
    EXPECT_LT(misfit[0], 0.02);
    EXPECT_GT(misfit[1], 3 * misfit[0]);
    fs::remove_all(dir);
}
