// Nothing half-written and nothing of the user's lost: a full disk at any
// point of a run leaves no folder under the requested name and a non-zero
// exit; a re-run keeps what the user added to an earlier output folder;
// results that cannot be right are refused unless the user keeps them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include "support/TestFiles.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using welltest::testing::readFile;

class OutputSafety : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("welltest-output-safety-" + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A model that meshes and runs in a second or two.
    void writeModel(const fs::path& file, double rate = 80.0, double permeability = 50.0) {
        json m = json::parse(R"({
          "reservoir": { "initialPressure": 30, "permeability": 50, "thickness": 10, "viscosity": 1,
                         "volumeFactor": 1.2, "porosity": 0.2, "totalCompressibility": 0.001 },
          "schedule": { "stepsPerDecade": 4 },
          "wells": [ { "name": "P1", "location": [0, 0], "storage": 0.05,
                       "flowPeriods": [ { "duration": 2, "rate": 80 }, { "duration": 2, "rate": 0 } ] } ],
          "boundary": { "shape": "circle", "radius": 300 }
        })");
        m["wells"][0]["flowPeriods"][0]["rate"] = rate;
        m["reservoir"]["permeability"] = permeability;
        std::ofstream(file) << m.dump(2);
    }

    // Runs a shell command line; returns its exit status.
    static int shell(const std::string& line) {
        const int status = std::system(line.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    static std::string program() { return WELLTEST_PROGRAM; }

    fs::path dir_;
};

// Bytes a folder takes on a tmpfs: whole pages per file.
std::uintmax_t pagesOf(const fs::path& folder) {
    std::uintmax_t pages = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) pages += (e.file_size() + 4095) / 4096;
    return pages;
}

TEST_F(OutputSafety, AFullDiskAtAnyWriteLeavesNoFolderAndFails) {
    const fs::path mnt = dir_ / "disk";
    fs::create_directories(mnt);
    if (shell("unshare -m sh -c 'mount -t tmpfs -o size=64k tmpfs " + mnt.string() + "' 2>/dev/null") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (no private mount namespaces)";

    writeModel(dir_ / "model.json");
    struct Command {
        std::string arguments;
        fs::path reference;
        bool everyStage;  // or only the files written last
    };
    const Command commands[] = {{"run " + (dir_ / "model.json").string() + " --private-blocks", dir_ / "run", true},
                                {"mesh " + (dir_ / "model.json").string(), dir_ / "mesh", false}};
    for (const Command& c : commands) {
        // The whole output, written where there is room.
        ASSERT_EQ(shell("unshare -m sh -c 'mount -t tmpfs -o mode=1777 tmpfs /dev/shm && " + program() + " -q " +
                        c.arguments + " -o " + c.reference.string() + "'"),
                  0);
        const std::uintmax_t pages = pagesOf(c.reference);
        ASSERT_GT(pages, 8u);
        // Disks that fill at the first files, in the pictures, at the last
        // result (summary.json, geometry.in2d) and at the marker written on
        // commit.
        std::vector<std::uintmax_t> sizes = {pages - 2};
        if (c.everyStage) sizes.insert(sizes.end(), {1, pages / 2, pages - 1});
        for (const std::uintmax_t size : sizes) {
            SCOPED_TRACE(c.arguments + " on " + std::to_string(size) + " pages of " + std::to_string(pages));
            const fs::path err = dir_ / "stderr.txt", left = dir_ / "left.txt";
            const int status =
                shell("unshare -m sh -c 'mount -t tmpfs -o size=" + std::to_string(4 * size) + "k tmpfs " + mnt.string() +
                      " && mount -t tmpfs -o mode=1777 tmpfs /dev/shm && " + program() + " -q " + c.arguments + " -o " +
                      (mnt / "out").string() + " 2> " + err.string() + "; s=$?; ls -A " + mnt.string() + " > " +
                      left.string() + "; exit $s'");
            EXPECT_NE(status, 0);
            const std::string message = readFile(err);
            EXPECT_TRUE(message.find("No space left on device") != std::string::npos ||
                        message.find("the picture is incomplete") != std::string::npos ||
                        message.find("could not write the picture") != std::string::npos)
                << message;
            EXPECT_EQ(readFile(left), "") << "left on the disk";
        }
    }
}

TEST_F(OutputSafety, ARerunKeepsTheUsersFilesAndRefusesToReplaceOne) {
    {
        std::ofstream csv(dir_ / "history.csv");
        csv << "time_h,p_MPa\n0,30\n";
        for (int i = 1; i <= 72; ++i) csv << 0.1 * i * i / 7.2 << "," << 30.0 - (i <= 24 ? 0.01 * i : 0.24 - 0.005 * (i - 24)) << "\n";
    }
    const fs::path out = dir_ / "out";
    const std::string loglog = program() + " -q loglog " + (dir_ / "history.csv").string() +
                               " --durations 24,48 --rates 50,0 -o " + out.string();
    ASSERT_EQ(shell(loglog + " --period 1"), 0);
    std::ofstream(out / "analysis.txt") << "k = 20 mD from the plateau\n";
    fs::create_directories(out / "mywork");
    std::ofstream(out / "mywork" / "notes.txt") << "to do\n";

    ASSERT_EQ(shell(loglog), 0);
    EXPECT_EQ(readFile(out / "analysis.txt"), "k = 20 mD from the plateau\n");
    EXPECT_EQ(readFile(out / "mywork" / "notes.txt"), "to do\n");
    EXPECT_TRUE(fs::exists(out / "loglog-p2.csv")) << "the new results are in place";
    const std::string marker = readFile(out / ".welltest-output");
    EXPECT_NE(marker.find("\nloglog-p2.csv\t"), std::string::npos) << marker;
    EXPECT_EQ(marker.find("analysis.txt"), std::string::npos) << "the user's file is not the program's";

    // A file of the user's under the name of a new result stops the run
    // before anything is moved.
    fs::remove(out / "loglog-p2.csv");
    ASSERT_EQ(shell(loglog + " --period 1"), 0);
    std::ofstream(out / "loglog-p2.csv") << "mine\n";
    EXPECT_NE(shell(loglog + " 2> " + (dir_ / "stderr.txt").string()), 0);
    EXPECT_NE(readFile(dir_ / "stderr.txt").find("loglog-p2.csv is not welltest's"), std::string::npos)
        << readFile(dir_ / "stderr.txt");
    EXPECT_EQ(readFile(out / "loglog-p2.csv"), "mine\n");
    EXPECT_EQ(readFile(out / "analysis.txt"), "k = 20 mD from the plateau\n");
    int siblings = 0;
    for (const auto& e : fs::directory_iterator(dir_)) siblings += e.path().filename().string().rfind(".out.", 0) == 0;
    EXPECT_EQ(siblings, 0) << "a hidden folder was left";
}

TEST_F(OutputSafety, ImpossibleResultsAreRefusedUnlessKept) {
    // 10000 m³/d from 1 mD over 10 m: the pressure would fall thousands of
    // MPa below zero.
    writeModel(dir_ / "model.json", 10000.0, 1.0);
    const std::string run = "unshare -m sh -c 'mount -t tmpfs -o mode=1777 tmpfs /dev/shm && " + program() + " -q run " +
                            (dir_ / "model.json").string() + " --private-blocks -o " + (dir_ / "out").string();
    EXPECT_EQ(shell(run + " 2> " + (dir_ / "stderr.txt").string() + "'"), 1);
    const std::string message = readFile(dir_ / "stderr.txt");
    EXPECT_NE(message.find("P1: the pressure falls to -"), std::string::npos) << message;
    EXPECT_NE(message.find("below zero absolute"), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(dir_ / "out"));

    ASSERT_EQ(shell(run + " --keep-impossible'"), 0);
    const json summary = json::parse(readFile(dir_ / "out" / "summary.json"));
    ASSERT_EQ(summary["impossibleResults"].size(), 1u);
    EXPECT_EQ(summary["impossibleResults"][0].get<std::string>().rfind("P1: the pressure falls to -", 0), 0u);
}

}  // namespace
