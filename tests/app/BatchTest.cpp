// welltest batch: cases side by side, each equal to its lone run, a failing
// case recorded without stopping the others.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

using welltest::testing::readFile;

// Hands one line to the shell, so arguments is a space-separated string and not a list. The return
// value is the raw status of std::system, which on POSIX is a wait status and not the plain exit
// code, so the tests only compare it with 0. Both output streams go to log, which each call
// overwrites.
int welltest(const std::string& arguments, const fs::path& log) {
    const std::string command = std::string(WELLTEST_PROGRAM) + " " + arguments + " > " + log.string() + " 2>&1";
    return std::system(command.c_str());
}

// A small vertical well: a few seconds per run.
std::string model(double rate, double permeability) {
    // The stream splices the two numbers into raw JSON text. The well flows at rate for the first
    // period and is shut in at rate 0 for the second.
    std::ostringstream m;
    m << R"({ "reservoir": { "initialPressure": 30, "permeability": )" << permeability
      << R"(, "thickness": 10, "viscosity": 1, "volumeFactor": 1, "porosity": 0.2, "totalCompressibility": 0.001 },
          "schedule": { "stepsPerDecade": 8, "firstTime": 0.01 },
          "wells": [ { "name": "W", "location": [0, 0], "storage": 0.01,
                       "flowPeriods": [ { "duration": 5, "rate": )"
      << rate << R"( }, { "duration": 5, "rate": 0 } ] } ],
          "boundary": { "shape": "circle", "radius": 300, "condition": "noFlow" } })";
    return m.str();
}

TEST(Batch, FourCasesSideBySideEqualTheirLoneRunsAndAFailureIsRecorded) {
    // The process id keeps concurrent test processes apart. Clearing the directory first matters
    // because a failed ASSERT returns before the clean-up at the end.
    const fs::path dir = fs::temp_directory_path() / ("welltest-batch-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "models");
    // Rates run 40, 60, 80, 100 and permeabilities 10, 20, 30, 40, so results swapped between
    // cases would show up. Each temporary stream closes at the end of its statement, which puts
    // the file on disk before the batch starts.
    for (int i = 0; i < 4; ++i)
        std::ofstream(dir / "models" / ("case" + std::to_string(i) + ".json")) << model(40.0 + 20.0 * i, 10.0 * (i + 1));
    // Well-formed JSON, but with text where the permeability needs a number.
    std::ofstream(dir / "models" / "broken.json") << R"({ "reservoir": { "permeability": "high" } })";
    fs::copy_file(fs::path(WELLTEST_EXAMPLES_DIR) / "field-units.json", dir / "models" / "field-units.json");

    // Six models share four jobs, and the one broken case must make the whole batch exit non-zero.
    ASSERT_NE(welltest("batch " + (dir / "models").string() + " -j 4 -o " + (dir / "batch").string(), dir / "log.txt"),
              0) << readFile(dir / "log.txt");
    const std::string table = readFile(dir / "batch" / "batch.csv");
    EXPECT_NE(table.find("broken,"), std::string::npos) << table;
    EXPECT_NE(table.find("reservoir"), std::string::npos) << "the failing case's message names the field:\n" << table;
    // Each row names the unit of its pressures: a field-units case's are psia.
    EXPECT_EQ(table.substr(0, table.find('\n')), "case,model,status,seconds,nodes,timeNodes,finalPressures,pressureUnit");
    // The leading newline ties the match to the start of a row, [^\n]* keeps it within that row,
    // and the final newline makes the unit the last column.
    EXPECT_TRUE(std::regex_search(table, std::regex("\nfield-units,[^\n]*,ok,[^\n]*,psia\n"))) << table;
    EXPECT_TRUE(std::regex_search(table, std::regex("\ncase0,[^\n]*,MPa\n"))) << table;

    for (int i = 0; i < 4; ++i) {
        const std::string name = "case" + std::to_string(i);
        EXPECT_NE(table.find(name + "," + (dir / "models" / (name + ".json")).string() + ",ok,"), std::string::npos)
            << table;
        const fs::path alone = dir / ("alone-" + name);
        ASSERT_EQ(welltest("-q run " + (dir / "models" / (name + ".json")).string() + " -o " + alone.string() +
                               " --private-blocks",
                           dir / "alone.txt"),
                  0)
            << readFile(dir / "alone.txt");
        const std::string lone = readFile(alone / "wells.csv");
        // Two empty strings would compare equal, so this keeps the next check from passing on no
        // output.
        ASSERT_FALSE(lone.empty());
        // Compared as text, so running side by side may not change even one digit.
        EXPECT_EQ(readFile(dir / "batch" / name / "wells.csv"), lone) << name;
    }
    fs::remove_all(dir);
}

// `batch --engine analytic` hands the engine to every run: each case's
// summary names it and its wells.csv equals the lone analytical run's.
TEST(Batch, EngineReachesEveryRun) {
    // A prefix of its own, since both tests may run in one process and share its id.
    const fs::path dir = fs::temp_directory_path() / ("welltest-batch-engine-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "models");
    for (int i = 0; i < 2; ++i)
        std::ofstream(dir / "models" / ("case" + std::to_string(i) + ".json")) << model(50.0, 10.0 * (i + 1));
    // No broken model here, so the batch must exit with 0.
    ASSERT_EQ(welltest("batch " + (dir / "models").string() + " --engine analytic -j 2 -o " + (dir / "batch").string(),
                       dir / "log.txt"),
              0) << readFile(dir / "log.txt");
    for (int i = 0; i < 2; ++i) {
        const std::string name = "case" + std::to_string(i);
        EXPECT_NE(readFile(dir / "batch" / name / "summary.json").find("\"analytic\""), std::string::npos) << name;
        const fs::path alone = dir / ("alone-" + name);
        ASSERT_EQ(welltest("-q run " + (dir / "models" / (name + ".json")).string() + " --engine analytic -o " +
                               alone.string(),
                           dir / "alone.txt"),
                  0) << readFile(dir / "alone.txt");
        EXPECT_EQ(readFile(dir / "batch" / name / "wells.csv"), readFile(alone / "wells.csv")) << name;
    }
    fs::remove_all(dir);
}

}  // namespace
