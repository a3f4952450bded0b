// welltest match and welltest overlay as a user calls them: the results
// they write, refusals before any run, and Ctrl-C.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "match/ForwardRuns.h"
#include "model/ModelFile.h"
#include "model/TimeNodes.h"

namespace fs = std::filesystem;
using nlohmann::json;

// POSIX leaves this declaration to the program. The interrupt test hands it to posix_spawn so that
// the child runs with the same environment as the tests.
extern char** environ;

namespace {

// Builds one well with a 12 h drawdown at rate 50 followed by a 12 h shut-in, in which only the
// permeability varies. The data come from k = 30 and the matches start from k = 15, so whatever
// differs between the two is the fit's to find.
json model(double k) {
    json m = json::parse(R"({
      "reservoir": { "initialPressure": 30, "thickness": 10, "viscosity": 1, "volumeFactor": 1.2,
                     "porosity": 0.15, "totalCompressibility": 0.001 },
      "schedule": { "stepsPerDecade": 8, "firstTime": 0.01 },
      "wells": [ { "name": "W1", "location": [0, 0], "skin": 2, "storage": 0.02,
                   "flowPeriods": [ { "duration": 12, "rate": 50 }, { "duration": 12, "rate": 0 } ] } ],
      "boundary": { "shape": "circle", "radius": 500 } })");
    // The literal above leaves permeability out, so this line has to add it before the model is
    // used.
    m["reservoir"]["permeability"] = k;
    return m;
}

// The input files are built once for the suite and shared, so a test must not change them. Each
// test runs the program as a separate process and writes to output folders of its own.
class MatchProgram : public testing::Test {
protected:
    // GoogleTest calls this once, before the first test of the suite. It makes one noise-free run
    // of the true model and derives from it the gauge files, then writes the model files that go
    // with them.
    static void SetUpTestSuite() {
        // The process id keeps test runs going on at the same time apart. A folder left under a
        // reused id is cleared first.
        dir_ = fs::temp_directory_path() / ("welltest-match-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The data: the model with k = 30 mD, with noise, as a gauge CSV
        // with a header.
        welltest::app::ForwardRunner runner(1, nullptr);
        const auto truth = runner.run({model(30.0)}, 0).at(0);
        ASSERT_TRUE(truth.ok) << truth.error;
        // The fixed seed gives the same noise on each run. Its standard deviation of 0.0005 MPa is
        // the figure the tests later expect back as the RMS misfit and the gauge scatter.
        std::mt19937 random(3);
        std::normal_distribution<double> noise(0.0, 0.0005);
        std::ofstream csv(dir_ / "gauge.csv");
        csv << "time_h,pressure_MPa\n";
        // The default of six significant digits would round a pressure near 30 MPa to 0.0001 MPa,
        // a fifth of the noise.
        csv.precision(10);
        const double first = welltest::app::reportedFirstTime(welltest::app::parseModel(model(30.0).dump()));
        for (const auto& p : truth.history) {
            // Time since the latest rate change: a point at 12.5 h counts as 0.5 h, while one at
            // exactly 12 h still belongs to the drawdown and counts as 12 h.
            const double elapsed = p.x > 12.0 ? p.x - 12.0 : p.x;
            // Time 0 is kept although it lies before the first reported time. The relative slack
            // of 1e-9 keeps a point that should fall exactly on that time but came out a little
            // lower through the subtraction of 12.
            if (p.x == 0.0 || elapsed >= first * (1.0 - 1e-9)) csv << p.x << "," << p.y + noise(random) << "\n";
        }
        // The temporary stream closes at the end of the statement, so the file is complete before
        // any program reads it.
        std::ofstream(dir_ / "truth.json") << model(30.0).dump(2);
        {
            // The same gauge started late: its first point 0.1 h into the drawdown.
            csv.close();
            // Reads back what was just written, which is why the writer is closed first: buffered
            // rows might otherwise be absent.
            std::ifstream all(dir_ / "gauge.csv");
            std::ofstream late(dir_ / "started-late.csv");
            std::string line;
            std::getline(all, line);
            late << line << "\n";
            // And one with a gap across the shut-in: its last drawdown point
            // at a clock time of 11.969444 h, none after it to 12.1 h.
            std::ofstream gap(dir_ / "gap.csv");
            gap << line << "\n";
            std::string lastPressure;
            while (std::getline(all, line)) {
                // stod stops at the comma, so it yields the time column alone.
                const double t = std::stod(line);
                if (t >= 0.1) late << line << "\n";
                // Runs once, at the first row at or after 12.1 h, and before that row is copied,
                // so the times stay in increasing order. Clearing the pressure prevents a second
                // insertion, since no later row has a time of 11.9 h or less to set it again.
                if (t >= 12.1 && !lastPressure.empty()) {
                    gap << "11.969444," << lastPressure << "\n";
                    lastPressure.clear();
                }
                if (t <= 11.9) lastPressure = line.substr(line.find(',') + 1);
                if (t <= 11.9 || t >= 12.1) gap << line << "\n";
            }
        }
        std::ofstream late(dir_ / "late.csv");  // a gauge whose clock starts 100 h too late
        late.precision(10);
        // The flow periods end at 24 h, so with 100 h added every point falls after them.
        for (const auto& p : truth.history) late << p.x + 100.0 << "," << p.y << "\n";
        json start = model(15.0);
        // The data file is named relative to the model, while the tests pass the model by its full
        // path.
        start["match"] = json::parse(R"({ "data": "gauge.csv",
            "parameters": [ { "path": "/reservoir/permeability", "min": 1, "max": 1000 } ] })");
        std::ofstream(dir_ / "start.json") << start.dump(2);
        // Changes the same object after start.json has been written, so the order matters:
        // start.json keeps 30 MPa, and offset.json differs from it in this value alone.
        start["reservoir"]["initialPressure"] = 30.2;  // 0.2 MPa above the gauge's static record, and held
        std::ofstream(dir_ / "offset.json") << start.dump(2);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    // Returns the raw wait status of std::system, not the exit code: exit 1 comes back as 256 and
    // exit 3 as 3 << 8 = 768. Each call overwrites stdout.txt and stderr.txt, so a test must read
    // them before its next call.
    static int welltest(const std::string& arguments) {
        const std::string command = std::string(WELLTEST_PROGRAM) + " " + arguments + " > " +
                                    (dir_ / "stdout.txt").string() + " 2> " + (dir_ / "stderr.txt").string();
        return std::system(command.c_str());
    }
    // A file that cannot be opened reads as an empty string, which lets the interrupt test poll
    // for text that is not there yet.
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static fs::path dir_;
};

// Static because the suite's set-up and tear-down run without a test object. It is empty until
// SetUpTestSuite assigns it.
fs::path MatchProgram::dir_;

TEST_F(MatchProgram, MatchWritesTheFittedModelItsReportAndTheOverlays) {
    const fs::path out = dir_ / "fit";
    ASSERT_EQ(welltest("match " + (dir_ / "start.json").string() + " -o " + out.string() + " -j 2"), 0)
        << read(dir_ / "stderr.txt");
    const std::string err = read(dir_ / "stderr.txt");
    EXPECT_NE(err.find("iteration 0: RMS"), std::string::npos) << "a line per iteration";
    // The model file says 15 mD; this message shows that the start was taken from the shut-in data
    // instead.
    EXPECT_NE(err.find("from the semilog line of period 2"), std::string::npos) << "k starts from the data: " << err;
    EXPECT_NE(read(dir_ / "stdout.txt").find("95 % ["), std::string::npos);

    const json report = json::parse(read(out / "match.json"));
    const json& k = report["parameters"][0];
    EXPECT_EQ(k["label"], "k");
    EXPECT_NEAR(k["value"].get<double>(), 30.0, 0.3);
    EXPECT_LT(k["ci95"][0].get<double>(), k["value"].get<double>());
    EXPECT_GT(k["ci95"][1].get<double>(), k["value"].get<double>());
    EXPECT_EQ(report["stop"], "converged");
    EXPECT_EQ(report["converged"], true);
    EXPECT_EQ(report["fit"]["reproducesData"], true) << report["fit"].dump();
    // With k recovered, only the noise should remain, so an RMS between 0.0003 and 0.0007 MPa
    // passes.
    EXPECT_NEAR(report["misfit"]["historyRmsMPa"].get<double>(), 0.0005, 0.0002);
    EXPECT_GT(report["forwardRuns"].get<int>(), 2);
    EXPECT_GE(report["wallTimeSeconds"].get<double>(), 0.0);
    EXPECT_EQ(report["correlation"]["matrix"][0][0], 1.0);
    for (const char* f : {"start-fitted.json", "overlay-history.csv", "overlay-history.png", "overlay-history.svg",
                          "overlay-loglog.png", "overlay-loglog.svg", "residuals.png", "residuals.svg",
                          "overlay-loglog-p1.csv", "overlay-loglog-p2.csv"})
        EXPECT_TRUE(fs::exists(out / f)) << f;

    // The fitted model is a model file like any other, its k the fit's.
    const welltest::app::Model fittedModel = welltest::app::readModelFile((out / "start-fitted.json").string());
    // Compared exactly, not within a tolerance, so both JSON files must carry k at full double
    // precision.
    EXPECT_EQ(fittedModel.reservoir.permeability, k["value"].get<double>());
}

TEST_F(MatchProgram, AHeldInitialPressureOffTheStaticRecordIsWarnedOfAndEndsAsNoFit) {
    const fs::path out = dir_ / "offset";
    // The held pressure is 0.2 MPa off, 400 times the noise, and k alone cannot make up for it.
    const int status =
        welltest("match " + (dir_ / "offset.json").string() + " --hold-initial-pressure -o " + out.string() + " -j 2");
    // WEXITSTATUS means something only after a normal exit, so this check has to come first and
    // end the test if it fails.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3) << "results written, but no fit: " << read(dir_ / "stderr.txt");
    const std::string err = read(dir_ / "stderr.txt");
    const std::size_t warned = err.find("the initial pressure is held at the model's 30.2 MPa");
    EXPECT_NE(warned, std::string::npos) << err;
    EXPECT_LT(warned, err.find("iteration 0")) << "before the fit: " << err;
    EXPECT_NE(err.find("warning: the model does not reproduce the data"), std::string::npos) << err;

    const json report = json::parse(read(out / "match.json"));
    EXPECT_EQ(report["stop"], "no fit");
    EXPECT_EQ(report["converged"], false);
    EXPECT_EQ(report["fit"]["reproducesData"], false);
    EXPECT_GT(report["fit"]["rmsOverScatter"].get<double>(), 3.0);
    // The scatter must stay near the noise although the fit is poor; a figure taken from the
    // misfit would grow with the offset.
    EXPECT_NEAR(report["fit"]["gaugeScatterMPa"].get<double>(), 0.0005, 0.0002) << "from the data";
    EXPECT_EQ(report["parameters"][0]["determined"], false);

    // By default the initial pressure is free from the static record, and
    // the same model recovers the truth.
    const fs::path freed = dir_ / "offset-freed";
    ASSERT_EQ(welltest("match " + (dir_ / "offset.json").string() + " -o " + freed.string() + " -j 2"), 0)
        << read(dir_ / "stderr.txt");
    EXPECT_NE(read(dir_ / "stderr.txt").find("pi is free, started from the data's static record"), std::string::npos);
    const json fit = json::parse(read(freed / "match.json"));
    EXPECT_EQ(fit["fit"]["reproducesData"], true);
    // Fatal, because the lines below index element 1, and an index out of range on a const json is
    // undefined behaviour.
    ASSERT_EQ(fit["parameters"].size(), 2u);
    EXPECT_EQ(fit["parameters"][1]["label"], "pi");
    EXPECT_NEAR(fit["parameters"][1]["value"].get<double>(), 30.0, 0.002);
    EXPECT_NEAR(fit["parameters"][0]["value"].get<double>(), 30.0, 0.3);
}

TEST_F(MatchProgram, TheEngineersStraightLinesGiveTheStart) {
    const fs::path out = dir_ / "ranges";
    // Exit code 3 is compared here in its raw form, 3 << 8, as the helper does not decode it.
    ASSERT_EQ(welltest("match " + (dir_ / "start.json").string() +
                       " --semilog-range 2,10 --unit-slope-range 0.01,0.03 --max-runs 4 -o " + out.string()),
              3 << 8)
        << "a cap of 4 runs stops it before converging: " << read(dir_ / "stderr.txt");
    const std::string err = read(dir_ / "stderr.txt");
    // The 2.37 h follows from the model's schedule: eight steps per decade from 0.01 h give 0.01 ×
    // 10^(19/8) = 2.37 h, the first node past the 2 h asked for. A change to the schedule changes
    // this text.
    EXPECT_NE(err.find("from the semilog line of period 2 (2.37 to 9.999 h, given)"), std::string::npos) << err;
    EXPECT_NE(err.find("from the unit slope of period 2 (0.01"), std::string::npos) << err;
    EXPECT_NE(err.find("warning: stopped at the cap of 4 forward runs"), std::string::npos) << err;
    const json report = json::parse(read(out / "match.json"));
    EXPECT_EQ(report["stop"], "run limit");
    EXPECT_EQ(report["converged"], false);
    EXPECT_NEAR(report["parameters"][0]["start"].get<double>(), 30.0, 1.5) << "k of the given line";
}

TEST_F(MatchProgram, AFitHeldByABoundIsAWarningNotAConvergence) {
    // k's upper bound 20 mD below the truth of 30: the misfit falls beyond it.
    const fs::path out = dir_ / "bound";
    // Starting from the model puts k at 15, inside the bounds of 1 to 20. Holding the initial
    // pressure leaves k as the only unknown, so nothing else can absorb the misfit.
    const int status = welltest("match " + (dir_ / "start.json").string() +
                                " --parameter /reservoir/permeability:1:20 --start-from-model --hold-initial-pressure -j 2 -o " +
                                out.string());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3) << read(dir_ / "stderr.txt");
    EXPECT_NE(read(dir_ / "stderr.txt").find("warning: stopped with k at its upper bound 20"), std::string::npos)
        << read(dir_ / "stderr.txt");
    const json report = json::parse(read(out / "match.json"));
    EXPECT_EQ(report["stop"], "at bound");
    EXPECT_EQ(report["parameters"][0]["atBound"], true);
}

TEST_F(MatchProgram, OverlayOfTheTrueModelMissesByTheNoise) {
    const fs::path out = dir_ / "overlay";
    ASSERT_EQ(welltest("overlay " + (dir_ / "truth.json").string() + " --data " + (dir_ / "gauge.csv").string() +
                       " --loglog 2 --history -o " + out.string()),
              0)
        << read(dir_ / "stderr.txt");
    const json report = json::parse(read(out / "overlay.json"));
    EXPECT_NEAR(report["misfit"]["historyRmsMPa"].get<double>(), 0.0005, 0.0002);
    EXPECT_TRUE(report["misfit"]["logLogChangeRms"].is_number());
    for (const char* f : {"overlay-loglog.png", "overlay-history.svg", "residuals.png", "overlay-loglog-p2.csv"})
        EXPECT_TRUE(fs::exists(out / f)) << f;
    EXPECT_FALSE(fs::exists(out / "overlay-loglog-p1.csv")) << "only the periods asked for";
}

TEST_F(MatchProgram, APeriodWhoseDataBeginAfterItsRateChangeIsDrawnFromItsFirstPointWithAWarning) {
    const fs::path out = dir_ / "started-late";
    ASSERT_EQ(welltest("overlay " + (dir_ / "truth.json").string() + " --data " +
                       (dir_ / "started-late.csv").string() + " -o " + out.string()),
              0)
        << read(dir_ / "stderr.txt");
    const std::string err = read(dir_ / "stderr.txt");
    EXPECT_NE(err.find("the data begin 0.1 h after its rate change at 0 h, with no gauge point before it"),
              std::string::npos)
        << err;
    // A gap across the shut-in: the time before it said in a few digits,
    // not as the raw difference of two clock times (0.030556000000000694 h).
    ASSERT_EQ(welltest("overlay " + (dir_ / "truth.json").string() + " --data " + (dir_ / "gap.csv").string() + " -o " +
                       (dir_ / "gap").string()),
              0)
        << read(dir_ / "stderr.txt");
    const std::string gapErr = read(dir_ / "stderr.txt");
    std::smatch said;
    // The match results point into gapErr, so the searched text must be a named string that
    // outlives them.
    ASSERT_TRUE(std::regex_search(gapErr, said, std::regex("no gauge point in the ([0-9.e+-]+) h before it"))) << gapErr;
    // The gap is 12 − 11.969444 = 0.030556 h, which is 0.0306 to three significant digits.
    EXPECT_EQ(said[1].str(), "0.0306");
    // Δp from the model's pressure at the rate change: on the true model
    // the data's Δp is the model's, to the noise.
    std::ifstream csv(out / "overlay-loglog-p1.csv");
    std::string line;
    std::getline(csv, line);
    int rows = 0;
    while (std::getline(csv, line)) {
        std::istringstream cells(line);
        std::string dt, dataChange, dataDerivative, modelChange;
        std::getline(cells, dt, ',');
        std::getline(cells, dataChange, ',');
        std::getline(cells, dataDerivative, ',');
        std::getline(cells, modelChange, ',');
        // Rows without a model value have nothing to compare and are not counted. The row count
        // checked after the loop keeps the test from passing on an empty comparison.
        if (modelChange.empty()) continue;
        EXPECT_NEAR(std::stod(dataChange), std::stod(modelChange), 0.003) << "at " << dt << " h";
        ++rows;
    }
    EXPECT_GT(rows, 10);
}

TEST_F(MatchProgram, BadSettingsAreRefusedBeforeAnyRunAndLeaveNoFolder) {
    struct Bad {
        std::string arguments;
        const char* says;
    };
    const std::string start = (dir_ / "start.json").string();
    const Bad cases[] = {
        {"--parameter /reservoir/permeability:40:100 --start-from-model", "exclude the start 15"},
        {"--parameter /wells/0/name", "/wells/0/name: is not a number"},
        {"--parameter /reservoir/permeability --data " + (dir_ / "late.csv").string(), "outside the flow periods"},
        {"--parameter /reservoir/permeability --loglog 5", "the well has 2 flow periods"},
        {"--semilog-range 10,2", "--semilog-range: the first time must be before the second"},
    };
    // The cases share one output folder name, and its absence is checked after each. The
    // expectations are non-fatal, so one failing case does not hide the others.
    for (const Bad& b : cases) {
        const fs::path out = dir_ / "refused";
        EXPECT_EQ(welltest("match " + start + " " + b.arguments + " -o " + out.string()), 256) << b.arguments;
        const std::string err = read(dir_ / "stderr.txt");
        EXPECT_NE(err.find(b.says), std::string::npos) << err;
        EXPECT_EQ(err.find("iteration"), std::string::npos) << "nothing was run: " << err;
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(MatchProgram, InterruptStopsAMatchCleanly) {
    const fs::path out = dir_ / "interrupted";
    const fs::path err = dir_ / "interrupt-stderr.txt";
    // Spawned directly, not through the helper, because the test needs the program's own process
    // id to signal it while it runs.
    std::vector<std::string> args = {WELLTEST_PROGRAM, "match", (dir_ / "start.json").string(), "--start-from-model",
                                     "-o", out.string()};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change or go away before the spawn.
    // The list ends with a null pointer, as exec requires.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Once the fit has begun.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Without the deadline a program that never reports an iteration would hang the suite. On a
    // timeout the signal is sent all the same, and the checks below decide.
    while (read(err).find("iteration 0") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The program must handle the signal and exit by itself; being killed by SIGINT would fail
    // here. The 130 expected next is the shell convention of 128 plus signal number 2.
    ASSERT_TRUE(WIFEXITED(status)) << read(err);
    EXPECT_EQ(WEXITSTATUS(status), 130) << read(err);
    EXPECT_NE(read(err).find("interrupted by SIGINT"), std::string::npos) << read(err);
    EXPECT_FALSE(fs::exists(out));
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().find(".interrupted."), std::string::npos) << entry.path();
    // Shared memory objects appear under this folder on Linux. Searching for the child's process
    // id keeps blocks of other running matches from failing the test.
    for (const auto& entry : fs::directory_iterator("/dev/shm"))
        EXPECT_EQ(entry.path().filename().string().find("match-" + std::to_string(pid)), std::string::npos)
            << "a block left: " << entry.path();
}

}  // namespace
