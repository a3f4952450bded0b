// welltest study end to end: the same table alone and under mpirun, failed
// cases recorded while the others go on, an interrupted or killed study
// resumed with only its missing cases, and the tornado and envelope of a
// study against the radial-flow derivative m' = 1.866 q μ B / (2 k h).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include "support/TestFiles.h"

namespace fs = std::filesystem;
using nlohmann::json;

// Runs the real welltest program on small studies in a scratch folder and judges it by what it
// leaves behind: exit code, log, CSV tables, plots and the result.json of each case. The Study
// fixture owns that folder; a test writes a study file into it, runs the program either to its end
// with welltest() or in the background with start(), and reads the output back with readCsv() and
// committed(). Simulated derivatives are compared with the analytic value from plateau(). Signals
// go only to programs begun with start(), which gives them their own process group.
extern char** environ;

namespace {

using welltest::testing::readFile;

// A small vertical well: 50 m³/d for 5 h, then 5 h shut in; a couple of
// seconds per run. Radial flow from about 1 h, the boundary far beyond 5 h.
json baseModel() {
    // plateau() below has the thickness 10, viscosity 1 and volume factor 1 of this model written
    // into it, so the two must change together. With the base permeability 20 and rate 50 it gives
    // 1.866 * 50 / (2 * 20 * 10) = 0.233.
    return json::parse(R"({
      "reservoir": { "initialPressure": 30, "permeability": 20, "thickness": 10, "viscosity": 1, "volumeFactor": 1,
                     "porosity": 0.2, "totalCompressibility": 0.001 },
      "schedule": { "stepsPerDecade": 8, "firstTime": 0.01 },
      "wells": [ { "name": "W", "location": [0, 0], "storage": 0.01,
                   "flowPeriods": [ { "duration": 5, "rate": 50 }, { "duration": 5, "rate": 0 } ] } ],
      "boundary": { "shape": "circle", "radius": 300, "condition": "noFlow" },
      "mesh": { "farSize": 100, "wellSize": 0.04 } })");
}

// m' of the model at permeability k and rate q.
double plateau(double k, double q) { return 1.866 * q * 1.0 * 1.0 / (2.0 * k * 10.0); }

using Row = std::map<std::string, std::string>;

// A CSV file as rows of named cells (quoted cells as RFC 4180 has them).
std::vector<Row> readCsv(const fs::path& file) {
    std::vector<std::vector<std::string>> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        // Starts with one empty cell so that there is always a last cell to append to; each comma
        // outside quotes opens another.
        std::vector<std::string> cells(1);
        bool quoted = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            // This case has to come before the plain quote: inside quotes a doubled quote is one
            // literal character, and the extra increment skips its twin. The text "a ""b"", c"
            // thus becomes the single cell a "b", c.
            if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') cells.back() += '"', ++i;
            else if (c == '"') quoted = !quoted;
            else if (c == ',' && !quoted) cells.emplace_back();
            else cells.back() += c;
        }
        lines.push_back(cells);
    }
    std::vector<Row> rows;
    // Row 0 is the header and supplies the keys. A missing or empty file has no lines, so the loop
    // does not run and the result is empty, which the callers' size checks then report.
    for (std::size_t r = 1; r < lines.size(); ++r) {
        Row row;
        // Stops at the shorter of header and row. A cell missing from a short row gets no key, so
        // at() throws for it instead of returning an empty text.
        for (std::size_t c = 0; c < lines[0].size() && c < lines[r].size(); ++c) row[lines[0][c]] = lines[r][c];
        rows.push_back(row);
    }
    return rows;
}

class Study : public testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time out of each
        // other's folders.
        dir_ = fs::temp_directory_path() /
               ("welltest-study-test-" + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a folder left by an aborted run could still be there and its
        // finished cases would be taken for this test's own.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "tmp");
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before a program reads it.
        std::ofstream(dir_ / "base.json") << baseModel().dump(2);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path writeStudy(const std::string& name, const json& fields) {
        json s = fields;
        // The model is named relative to the study file, which lies beside it. The program is not
        // started in this folder, so the name has to be resolved from the study file's place.
        s["model"] = "base.json";
        std::ofstream(dir_ / name) << s.dump(2);
        return dir_ / name;
    }

    // Runs a command line; standard output and error end up in log().
    int shell(const std::string& commandLine) {
        const std::string command = "TMPDIR=" + (dir_ / "tmp").string() + " " + commandLine + " > " +
                                    (dir_ / "log.txt").string() + " 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int welltest(const std::string& arguments) { return shell(std::string(WELLTEST_PROGRAM) + " " + arguments); }
    std::string log() const { return readFile(dir_ / "log.txt"); }

    // Starts the program in a process group of its own, output into log().
    pid_t start(const std::vector<std::string>& arguments) {
        // argv holds bare pointers into these strings, as envp does into env below, so both
        // vectors must be complete before the pointers are taken and must live until the spawn
        // call.
        std::vector<std::string> args = {WELLTEST_PROGRAM};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env;
        // Copies the environment without any inherited TMPDIR; with two entries of that name it
        // would be open which one the program sees.
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("TMPDIR=", 0) != 0) env.emplace_back(*e);
        env.push_back("TMPDIR=" + (dir_ / "tmp").string());
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Descriptor 1 is opened first and then duplicated to 2. In this order both share one file
        // position, so output and errors do not overwrite each other.
        posix_spawn_file_actions_addopen(&actions, 1, (dir_ / "log.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // Group 0 means a new group whose id is the child's own pid. This lets a test signal the
        // program and its children through -pid without hitting the test itself. The value takes
        // effect only with the flag set on the next line.
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        pid_t pid = 0;
        // An EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns a pid. The caller has to collect the process with waitpid.
        EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()), 0);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    // The committed cases of a study folder and their result.json.
    static std::map<std::string, std::string> committed(const fs::path& out) {
        std::map<std::string, std::string> found;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(out / "cases", ec))
            if (fs::exists(e.path() / "result.json")) found[e.path().filename().string()] = readFile(e.path() / "result.json");
        return found;
    }

    // Polls every 20 ms and returns false once the limit has passed. The condition is tested
    // before the clock, so one that already holds succeeds at once.
    static bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(300)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // No process of ours still runs a case out of the study's scratch space:
    // none names it on its command line (a case started as a program of its
    // own) or writes into it (a case forked from the study writes its log
    // there, under the study's command line).
    bool scratchInUse() const {
        const std::string tmp = (dir_ / "tmp").string();
        std::error_code ec;
        for (const auto& p : fs::directory_iterator("/proc", ec)) {
            const std::string cmdline = readFile(p.path() / "cmdline");
            if (cmdline.find(tmp) != std::string::npos && cmdline.find("run") != std::string::npos) return true;
            for (const auto& fd : fs::directory_iterator(p.path() / "fd", ec))
                if (fs::read_symlink(fd.path(), ec).string().rfind(tmp, 0) == 0) return true;
        }
        return false;
    }

    fs::path dir_;
};

TEST_F(Study, GridGivesTheSameTableAloneAndUnderMpirun) {
    const fs::path file = writeStudy("grid.json", json::parse(R"({
        "parameters": [ { "pointer": "/reservoir/permeability", "name": "k", "values": [10, 20, 40] },
                        { "pointer": "/wells/0/flowPeriods/0/rate", "name": "q",
                          "range": { "from": 25, "to": 100, "count": 3, "scale": "log" } } ],
        "design": "grid",
        "collect": [ { "what": "logLog", "times": [3] }, { "what": "pressure", "times": [2, 7] },
                     { "what": "finalPressure" } ] })"));
    ASSERT_EQ(welltest("study " + file.string() + " -o " + (dir_ / "alone").string() + " -j 3"), 0) << log();
    const std::vector<Row> alone = readCsv(dir_ / "alone" / "cases.csv");
    ASSERT_EQ(alone.size(), 9u);
    // Each column names its unit, as a gauge file's header does.
    const std::string table = readFile(dir_ / "alone" / "cases.csv");
    EXPECT_EQ(table.substr(0, table.find('\n')),
              "case,k (mD),q (m³/d),status,message,seconds,W:p1:dp@3h (MPa),W:p1:derivative@3h (MPa),W:p@2h (MPa),"
              "W:p@7h (MPa),W:pfinal (MPa)");
    // Every case carries its own values into its model: the radial-flow
    // derivative at 3 h follows q / k.
    for (const Row& r : alone) {
        EXPECT_EQ(r.at("status"), "ok") << r.at("case");
        const double k = std::stod(r.at("k (mD)")), q = std::stod(r.at("q (m³/d)"));
        EXPECT_NEAR(std::stod(r.at("W:p1:derivative@3h (MPa)")) / plateau(k, q), 1.0, 0.03) << r.at("case");
        EXPECT_LT(std::stod(r.at("W:p@2h (MPa)")), std::stod(r.at("W:p@7h (MPa)"))) << "the build-up follows the drawdown";
    }
    EXPECT_TRUE(fs::exists(dir_ / "alone" / "loglog-cases.png"));
    EXPECT_TRUE(fs::exists(dir_ / "alone" / "loglog-cases.svg"));

    if (shell("command -v mpirun") != 0) GTEST_SKIP() << "mpirun is not installed";
    const std::string mpirun = std::string("mpirun --oversubscribe ") + (getuid() == 0 ? "--allow-run-as-root " : "") +
                               "-n 3 " + WELLTEST_PROGRAM + " study " + file.string() + " -o " + (dir_ / "mpi").string();
    ASSERT_EQ(shell(mpirun), 0) << log();
    std::vector<Row> mpi = readCsv(dir_ / "mpi" / "cases.csv");
    ASSERT_EQ(mpi.size(), alone.size());
    for (std::size_t i = 0; i < mpi.size(); ++i) {
        Row a = alone[i], m = mpi[i];
        a.erase("seconds");
        m.erase("seconds");
        EXPECT_EQ(a, m) << a.at("case");
    }
    std::set<int> ranks;
    for (const auto& [name, result] : committed(dir_ / "mpi")) ranks.insert(json::parse(result)["rank"].get<int>());
    EXPECT_EQ(ranks, (std::set<int>{0, 1, 2})) << "every rank ran cases";
}

// `study --engine analytic`: every case run by the catalogue (the radial-
// flow derivative following 1/k), a case it cannot hold (an anisotropic
// reservoir) failed with the catalogue's reason while the others go on.
TEST_F(Study, AnalyticalEngineRunsEveryCaseOrSaysWhyNot) {
    json base = baseModel();
    base["reservoir"]["anisotropyRatio"] = 1;
    std::ofstream(dir_ / "base.json") << base.dump(2);
    const fs::path file = writeStudy("analytic.json", json::parse(R"({
        "parameters": [ { "pointer": "/reservoir/permeability", "name": "k", "values": [10, 40] },
                        { "pointer": "/reservoir/anisotropyRatio", "name": "a", "values": [1, 2] } ],
        "design": "grid",
        "collect": [ { "what": "logLog", "times": [3] } ] })"));
    EXPECT_NE(welltest("study " + file.string() + " --engine analytic -j 2 -o " + (dir_ / "out").string()), 0);
    const std::vector<Row> rows = readCsv(dir_ / "out" / "cases.csv");
    ASSERT_EQ(rows.size(), 4u) << log();
    for (const Row& r : rows) {
        if (r.at("a") == "1") {
            EXPECT_EQ(r.at("status"), "ok") << r.at("case");
            EXPECT_NEAR(std::stod(r.at("W:p1:derivative@3h (MPa)")) / plateau(std::stod(r.at("k (mD)")), 50.0), 1.0, 0.03);
        } else {
            EXPECT_EQ(r.at("status"), "failed") << r.at("case");
            EXPECT_NE(r.at("message").find("no analytical form"), std::string::npos) << r.at("message");
        }
    }
    // Its cases are not mixed with another engine's.
    EXPECT_EQ(welltest("study " + file.string() + " -j 2 -o " + (dir_ / "out").string()), 1);
    EXPECT_NE(log().find("run by the analytic engine; resume it with --engine analytic"), std::string::npos) << log();
}

TEST_F(Study, FailedCasesAreRecordedWithTheirMessagesAndTheOthersGoOn) {
    // A well outside the boundary cannot be meshed (the run fails); a
    // negative permeability is refused before any run.
    const fs::path file = writeStudy("failing.json", json::parse(R"({
        "parameters": [ { "pointer": "/wells/0/location/0", "name": "x", "values": [0, 1000] },
                        { "pointer": "/reservoir/permeability", "name": "k", "values": [20, -5] } ],
        "design": "grid", "collect": [ { "what": "finalPressure" } ] })"));
    EXPECT_EQ(welltest("study " + file.string() + " -o " + (dir_ / "out").string() + " -j 2"), 1) << log();
    EXPECT_NE(log().find("3 of 4 cases failed"), std::string::npos) << log();
    const std::vector<Row> rows = readCsv(dir_ / "out" / "cases.csv");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].at("status"), "ok");
    EXPECT_GT(std::stod(rows[0].at("W:pfinal (MPa)")), 29.0);
    for (int i : {1, 3}) {
        EXPECT_EQ(rows[i].at("status"), "failed");
        EXPECT_EQ(rows[i].at("message").rfind("reservoir.permeability: must be between 1e-06 and 100000 mD", 0), 0u) << rows[i].at("message");
        EXPECT_EQ(rows[i].at("W:pfinal (MPa)"), "");
    }
    EXPECT_EQ(rows[2].at("status"), "failed");
    EXPECT_EQ(rows[2].at("message"), "wells[0].location: lies outside the boundary");
    EXPECT_NE(readFile(dir_ / "out" / "cases" / "case-0003" / "log.txt").find("lies outside the boundary"), std::string::npos);
    // Every case keeps the model it ran, to run again by hand.
    EXPECT_EQ(json::parse(readFile(dir_ / "out" / "cases" / "case-0003" / "model.json"))["wells"][0]["location"][0], 1000);
}

TEST_F(Study, InterruptedAndKilledStudyRunsOnlyItsMissingCasesWhenStartedAgain) {
    const fs::path file = writeStudy("six.json", json::parse(R"({
        "parameters": [ { "pointer": "/reservoir/permeability", "name": "k", "values": [10, 15, 20, 30, 40, 60] } ],
        "design": "grid" })"));
    const fs::path out = dir_ / "out";
    const std::vector<std::string> args = {"study", file.string(), "-o", out.string(), "-j", "1"};

    // SIGTERM once a case is in: the running case is stopped, the study
    // ends with 143 and keeps what it finished, and no table appears.
    pid_t pid = start(args);
    ASSERT_TRUE(waitFor([&] { return !committed(out).empty(); })) << log();
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 143) << log();
    EXPECT_NE(log().find("interrupted by SIGTERM"), std::string::npos) << log();
    const std::size_t afterTerm = committed(out).size();
    ASSERT_LT(afterTerm, 5u);
    EXPECT_FALSE(fs::exists(out / "cases.csv"));
    EXPECT_FALSE(fs::exists(out / ".pending"));
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp")) << "the scratch folders are removed";
    EXPECT_FALSE(scratchInUse()) << "no case runs on";

    // SIGKILL of the whole job (as a batch system ends one) after one more
    // case: nothing can be cleaned up, and nothing half-written counts.
    pid = start(args);
    ASSERT_TRUE(waitFor([&] { return committed(out).size() > afterTerm; })) << log();
    kill(-pid, SIGKILL);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(waitFor([&] { return kill(-pid, 0) != 0; }, std::chrono::seconds(30)));
    const std::map<std::string, std::string> before = committed(out);
    ASSERT_LT(before.size(), 6u);

    ASSERT_EQ(welltest("study " + file.string() + " -o " + out.string() + " -j 3"), 0) << log();
    EXPECT_NE(log().find(std::to_string(before.size()) + " done before, " + std::to_string(6 - before.size()) + " to run"),
              std::string::npos)
        << log();
    const std::map<std::string, std::string> after = committed(out);
    for (const auto& [name, result] : before) EXPECT_EQ(after.at(name), result) << name << " ran again";
    const std::vector<Row> rows = readCsv(out / "cases.csv");
    ASSERT_EQ(rows.size(), 6u);
    for (const Row& r : rows) EXPECT_EQ(r.at("status"), "ok") << r.at("case");
    EXPECT_FALSE(fs::exists(out / ".pending"));
    EXPECT_EQ(json::parse(readFile(out / "study.json"))["state"], "complete");

    // Started again once complete, it runs nothing; another study is not
    // let into the folder.
    ASSERT_EQ(welltest("study " + file.string() + " -o " + out.string()), 0) << log();
    EXPECT_NE(log().find("6 done before, 0 to run"), std::string::npos) << log();
    const fs::path other = writeStudy("other.json", json::parse(R"({
        "parameters": [ { "pointer": "/reservoir/permeability", "values": [10, 15] } ], "design": "grid" })"));
    EXPECT_EQ(welltest("study " + other.string() + " -o " + out.string()), 1);
    EXPECT_NE(log().find("holds another study"), std::string::npos) << log();
    ASSERT_EQ(welltest("study " + other.string() + " -o " + out.string() + " --fresh -j 2"), 0) << log();
    EXPECT_EQ(committed(out).size(), 2u) << "--fresh discards the earlier cases";
}

TEST_F(Study, TornadoAndEnvelopeFollowTheRadialFlowDerivative) {
    // In radial flow the derivative is m' = 1.866 q μ B / (2 k h): it
    // depends on the permeability and not on the porosity.
    const fs::path oat = writeStudy("oat.json", json::parse(R"({
        "parameters": [ { "pointer": "/reservoir/porosity", "name": "phi", "values": [0.1, 0.3] },
                        { "pointer": "/reservoir/permeability", "name": "k", "values": [10, 40] } ],
        "design": "oneAtATime", "collect": [ { "what": "logLog", "times": [3] } ],
        "plots": { "tornado": "W:p1:derivative@3h" } })"));
    ASSERT_EQ(welltest("study " + oat.string() + " -o " + (dir_ / "oat").string() + " -j 5"), 0) << log();
    const std::vector<Row> bars = readCsv(dir_ / "oat" / "tornado.csv");
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].at("parameter"), "k") << "the widest bar comes first";
    EXPECT_NEAR(std::stod(bars[0].at("figure_at_low")) / plateau(10, 50), 1.0, 0.03);
    EXPECT_NEAR(std::stod(bars[0].at("figure_at_base")) / plateau(20, 50), 1.0, 0.03);
    EXPECT_NEAR(std::stod(bars[0].at("figure_at_high")) / plateau(40, 50), 1.0, 0.03);
    EXPECT_LT(std::stod(bars[1].at("swing")), 0.03 * std::stod(bars[0].at("swing")));
    EXPECT_TRUE(fs::exists(dir_ / "oat" / "tornado.png"));

    const fs::path lhs = writeStudy("lhs.json", json::parse(R"({
        "parameters": [ { "pointer": "/reservoir/permeability", "name": "k",
                          "distribution": { "type": "logNormal", "median": 20, "sigma": 0.5, "low": 5, "high": 80 } } ],
        "design": { "type": "latinHypercube", "samples": 6, "seed": 11 } })"));
    ASSERT_EQ(welltest("study " + lhs.string() + " -o " + (dir_ / "lhs").string() + " -j 6"), 0) << log();
    std::vector<double> expected;
    for (const Row& r : readCsv(dir_ / "lhs" / "cases.csv")) expected.push_back(plateau(std::stod(r.at("k (mD)")), 50));
    ASSERT_EQ(expected.size(), 6u);
    std::sort(expected.begin(), expected.end());
    // Percentiles of six values: P10 at rank 0.5, P50 at 2.5, P90 at 4.5.
    const double p10 = (expected[0] + expected[1]) / 2, p50 = (expected[2] + expected[3]) / 2,
                 p90 = (expected[4] + expected[5]) / 2;
    bool checked = false;
    for (const Row& r : readCsv(dir_ / "lhs" / "envelope.csv")) {
        const double t = std::stod(r.at("elapsed_h"));
        if (t < 2.0 || t > 4.0) continue;
        EXPECT_NEAR(std::stod(r.at("derivative_P10")) / p10, 1.0, 0.03) << t;
        EXPECT_NEAR(std::stod(r.at("derivative_P50")) / p50, 1.0, 0.03) << t;
        EXPECT_NEAR(std::stod(r.at("derivative_P90")) / p90, 1.0, 0.03) << t;
        checked = true;
    }
    EXPECT_TRUE(checked);
    EXPECT_TRUE(fs::exists(dir_ / "lhs" / "envelope.png"));
}

}  // namespace
