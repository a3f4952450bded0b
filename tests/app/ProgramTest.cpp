// The program end to end: run, mesh, loglog and gas as a user calls them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <map>
#include <vector>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

class Program : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = fs::temp_directory_path() / ("welltest-program-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const json model = json::parse(R"({
          "reservoir": { "initialPressure": 30, "permeability": 50, "thickness": 10, "viscosity": 1,
                         "volumeFactor": 1.2, "porosity": 0.2, "totalCompressibility": 0.001 },
          "schedule": { "stepsPerDecade": 10 },
          "wells": [
            { "name": "P1", "location": [0, 0], "skin": 2, "storage": 0.05,
              "flowPeriods": [ { "duration": 5, "rate": 80 }, { "duration": 5, "rate": 0 } ] },
            { "name": "OBS", "location": [80, 0], "flowPeriods": [ { "duration": 10, "rate": 0 } ] } ],
          "boundary": { "shape": "circle", "radius": 600, "condition": "constantPressure" }
        })");
        std::ofstream(dir_ / "model.json") << model.dump(2);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    // Runs the program; returns its exit status, standard output in `out`.
    static int welltest(const std::string& arguments, std::string* out = nullptr) {
        const fs::path stdoutFile = dir_ / "stdout.txt";
        const std::string command = std::string(WELLTEST_PROGRAM) + " " + arguments + " > " + stdoutFile.string() +
                                    " 2> " + (dir_ / "stderr.txt").string();
        const int status = std::system(command.c_str());
        if (out) *out = read(stdoutFile);
        return status;
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static fs::path dir_;
};

fs::path Program::dir_;

TEST_F(Program, RunWritesEveryResult) {
    const fs::path out = dir_ / "run";
    // --field: the former name of --vtk, still understood.
    ASSERT_EQ(welltest("run " + (dir_ / "model.json").string() + " -o " + out.string() + " --field"), 0)
        << read(dir_ / "stderr.txt");
    // wells.csv: time and one column per well, one row per time node.
    std::ifstream wells(out / "wells.csv");
    std::string header;
    std::getline(wells, header);
    EXPECT_EQ(header, "time_h,P1,OBS");
    int rows = 0;
    std::vector<double> times;
    for (std::string line; std::getline(wells, line);) {
        ++rows;
        times.push_back(std::stod(line));
    }
    // Time 0, then from the first time asked for: the library started a
    // decade earlier, and those start-up nodes are not reported.
    ASSERT_GE(times.size(), 2u);
    EXPECT_EQ(times[0], 0.0);
    EXPECT_NEAR(times[1], 0.001, 1e-12);

    const json summary = json::parse(read(out / "summary.json"));
    // The summary names the program that wrote it, as --version does.
    std::string version;
    ASSERT_EQ(welltest("--version", &version), 0);
    EXPECT_EQ("welltest " + summary.value("programVersion", std::string("none")) + "\n", version);
    const int timeNodes = summary["schedule"]["timeNodes"].get<int>();
    EXPECT_EQ(rows, timeNodes);
    EXPECT_LT(timeNodes, summary["schedule"]["computedTimeNodes"].get<int>());
    EXPECT_EQ(summary["mesh"]["wells"][0]["productionNodes"].get<int>(), summary["wells"][0]["productionNodes"].get<int>());
    EXPECT_GT(summary["wells"][0]["productionNodes"].get<int>(), 16);
    EXPECT_LT(summary["wells"][0]["minimumPressure"].get<double>(), 30.0);
    // The observation well is analysed against the producer's two periods.
    EXPECT_EQ(summary["wells"][1]["logLogAgainstPeriodsOf"], "P1");
    EXPECT_EQ(summary["solver"]["linearSolver"], "cholesky");
    EXPECT_EQ(summary["solver"]["timeScheme"], "bdf2");
    EXPECT_EQ(summary["solver"]["threads"].get<int>(), 1);
    EXPECT_FALSE(summary["solver"]["blas"].get<std::string>().empty());
    EXPECT_EQ(summary["solver"]["steps"].get<int>() + 1, summary["schedule"]["computedTimeNodes"].get<int>());
    EXPECT_GE(summary["solver"]["factorisations"].get<int>(), 1);
    for (const char* f : {"loglog-P1-p1.csv", "loglog-P1-p2.csv", "loglog-OBS-p1.csv", "loglog-OBS-p2.csv",
                          "loglog-P1.png", "loglog-P1.svg", "loglog-OBS.png", "history.png", "history.svg", "mesh.png",
                          "mesh.svg", "mesh-P1.png", "mesh-OBS.png", "field/pressure.pvd"})
        EXPECT_TRUE(fs::exists(out / f)) << f;
    int vtu = 0;
    for (const auto& e : fs::directory_iterator(out / "field")) vtu += e.path().extension() == ".vtu";
    EXPECT_EQ(vtu, timeNodes);
    // The library's banner and Netgen's chatter stay off standard output.
    EXPECT_EQ(read(dir_ / "stdout.txt").find("singlePhaseSolverNgMesh"), std::string::npos);
    EXPECT_EQ(read(dir_ / "stdout.txt").find("Meshing"), std::string::npos);
}

// A well 40 m from a sealing fault: --field-png draws the field at the
// nearest time nodes, from the values of the CSV beside each picture, which
// show the fault: lowest at the well, the side of the well drawn down more
// than the mirror point away from the fault, and the far side barely moved.
TEST_F(Program, FieldPicturesShowTheDrawdownStoppedByAFault) {
    const json model = json::parse(R"({
      "reservoir": { "initialPressure": 30, "permeability": 50, "thickness": 10, "viscosity": 1,
                     "volumeFactor": 1.2, "porosity": 0.2, "totalCompressibility": 0.001 },
      "schedule": { "stepsPerDecade": 5 },
      "wells": [ { "name": "W1", "location": [0, 0], "radius": 0.1,
                   "flowPeriods": [ { "duration": 20, "rate": 100 } ] } ],
      "boundary": { "shape": "circle", "radius": 500 },
      "barriers": [ { "name": "fault", "start": [40, -600], "end": [40, 600] } ]
    })");
    std::ofstream(dir_ / "fault.json") << model.dump(2);
    const fs::path out = dir_ / "field-png";
    ASSERT_EQ(welltest("run " + (dir_ / "fault.json").string() + " -o " + out.string() + " --field-png 1,10"), 0)
        << read(dir_ / "stderr.txt");
    const std::string console = read(dir_ / "stderr.txt");  // the notes
    EXPECT_NE(console.find("--field-png 10 h: the pressure field of the nearest time node, 10 h"), std::string::npos)
        << console;
    for (const char* stem : {"field-1h", "field-10h"}) {
        SCOPED_TRACE(stem);
        // Sound PNGs: the signature first, the IEND chunk last.
        for (const std::string& picture : {std::string(stem) + ".png", std::string(stem) + "-W1.png"}) {
            const std::string png = read(out / picture);
            ASSERT_GT(png.size(), 1000u) << picture;
            EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << picture;
            EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND") << picture;
        }
        std::ifstream csv(out / (std::string(stem) + ".csv"));
        std::string header;
        std::getline(csv, header);
        EXPECT_EQ(header, "x (m),y (m),pressure (MPa)");
        struct Node { double x, y, p; };
        std::vector<Node> nodes;
        for (std::string line; std::getline(csv, line);) {
            Node n{};
            ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf", &n.x, &n.y, &n.p), 3) << line;
            nodes.push_back(n);
        }
        ASSERT_GT(nodes.size(), 500u);
        auto nearest = [&](double x, double y) {
            const Node* best = &nodes[0];
            for (const Node& n : nodes)
                if (std::hypot(n.x - x, n.y - y) < std::hypot(best->x - x, best->y - y)) best = &n;
            return *best;
        };
        const Node lowest = *std::min_element(nodes.begin(), nodes.end(), [](auto& a, auto& b) { return a.p < b.p; });
        EXPECT_LT(std::hypot(lowest.x, lowest.y), 0.2) << "the lowest pressure is at the well";
        EXPECT_LT(lowest.p, 29.0);
        const double besideFault = nearest(30, 0).p, mirror = nearest(-30, 0).p, across = nearest(50, 0).p;
        EXPECT_LT(besideFault, mirror) << "the fault holds the drawdown on the well's side";
        EXPECT_GT(across, mirror) << "across the fault the pressure is higher";
        EXPECT_GT(across, 29.99);
    }

    // A time past the run's end is refused, named, before anything is run.
    EXPECT_NE(welltest("run " + (dir_ / "fault.json").string() + " -o " + (dir_ / "field-late").string() +
                       " --field-png 10,25"), 0);
    EXPECT_NE(read(dir_ / "stderr.txt").find("--field-png 25: outside the run"), std::string::npos)
        << read(dir_ / "stderr.txt");
    EXPECT_FALSE(fs::exists(dir_ / "field-late"));
}

TEST_F(Program, VersionAndEveryCommandsHelp) {
    std::string out;
    ASSERT_EQ(welltest("--version", &out), 0);
    EXPECT_TRUE(std::regex_match(out, std::regex("welltest [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << out;
    // The options of every command are listed with each command's own.
    for (const char* command : {"run", "mesh", "loglog", "gas", "batch"}) {
        ASSERT_EQ(welltest(std::string(command) + " --help", &out), 0) << command;
        EXPECT_NE(out.find("-q,--quiet"), std::string::npos) << command << ":\n" << out;
        EXPECT_NE(out.find("-v,--verbose"), std::string::npos) << command << ":\n" << out;
    }
    ASSERT_EQ(welltest("run --help", &out), 0);
    EXPECT_NE(out.find("--vtk,--field"), std::string::npos) << out;
}

// Every wrong command line ends with status 2 and a message in the program's
// words that names what was wrong; none of CLI11's own texts or statuses.
TEST_F(Program, UsageErrorsHaveOneStatusAndPlainMessages) {
    const std::string model = (dir_ / "model.json").string();
    const struct {
        std::string arguments, message;
    } cases[] = {
        {"frobnicate", "unknown command frobnicate\nthe commands: run, batch, study, check, mesh, loglog, data, "
                       "deconvolve, match, overlay, gas"},
        {"-q mathc " + model, "unknown command mathc; did you mean match?"},
        {"", "no command given; the commands: run, batch"},
        {"run", "missing model (welltest run --help lists its arguments)"},
        {"run " + model + " -o a -o b", "--output takes 1 value but was given 2; give it once"},
        {"run " + model + " extra", "unexpected argument extra (welltest run --help"},
        {"run " + model + " --frob", "unexpected argument --frob"},
        {"run " + model + " --vtk=3", "--vtk is a switch and takes no value"},
        {"run " + (dir_ / "none.json").string(), "model: no such file"},
        {"batch " + model + " -j 0", "--jobs: 0 is out of its range"},
        {"gas " + model + " --temperature warm --pressure 10", "--temperature: \"warm\" is not a value it takes"},
        {"gas " + model + " --temperature 20", "missing --pressure"},
    };
    for (const auto& c : cases) {
        const int status = welltest(c.arguments);
        const std::string err = read(dir_ / "stderr.txt");
        ASSERT_TRUE(WIFEXITED(status)) << c.arguments;
        EXPECT_EQ(WEXITSTATUS(status), 2) << c.arguments << ": " << err;
        EXPECT_EQ(err.rfind("welltest: error: ", 0), 0u) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.arguments << ": " << err;
        for (const char* raw : {"required but received", "not expected", "Could not convert", "is required", "override"})
            EXPECT_EQ(err.find(raw), std::string::npos) << c.arguments << ": " << err;
    }
    // Help and version still end well.
    EXPECT_EQ(welltest("match --help"), 0);
}

TEST_F(Program, QuietRunPrintsNothing) {
    std::string out;
    ASSERT_EQ(welltest("-q run " + (dir_ / "model.json").string() + " -o " + (dir_ / "quiet").string(), &out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(read(dir_ / "stderr.txt"), "");
    // The flag may also follow the command.
    ASSERT_EQ(welltest("run " + (dir_ / "model.json").string() + " -o " + (dir_ / "quiet2").string() + " -q", &out), 0)
        << read(dir_ / "stderr.txt");
    EXPECT_EQ(out, "");
}

// --solver exact: the reference engine's LU, recorded in the summary, with
// the well pressures of the fast default to 1e-10; anything else refused.
TEST_F(Program, ExactSolverGivesTheWellsOfTheFastOne) {
    std::vector<std::vector<double>> wells;
    for (const std::string solver : {"cholesky", "exact"}) {
        const fs::path out = dir_ / ("solver-" + solver);
        ASSERT_EQ(welltest("-q run " + (dir_ / "model.json").string() + " -o " + out.string() + " --solver " + solver), 0)
            << read(dir_ / "stderr.txt");
        EXPECT_EQ(json::parse(read(out / "summary.json"))["solver"]["linearSolver"], solver);
        std::ifstream csv(out / "wells.csv");
        std::vector<double> values;
        std::string line;
        std::getline(csv, line);
        while (std::getline(csv, line)) {
            std::istringstream row(line);
            for (std::string cell; std::getline(row, cell, ',');) values.push_back(std::stod(cell));
        }
        wells.push_back(values);
    }
    ASSERT_EQ(wells[0].size(), wells[1].size());
    ASSERT_GT(wells[0].size(), 40u);
    for (std::size_t k = 0; k < wells[0].size(); ++k)
        ASSERT_NEAR(wells[0][k], wells[1][k], 1e-10 * std::max(1.0, std::fabs(wells[1][k]))) << "value " << k;

    EXPECT_NE(welltest("run " + (dir_ / "model.json").string() + " --solver lu"), 0);
    EXPECT_NE(read(dir_ / "stderr.txt").find("--solver: lu is not one of cholesky, exact"), std::string::npos)
        << read(dir_ / "stderr.txt");
}

TEST_F(Program, LogLogOfAWellsCsvMatchesTheRun) {
    const fs::path run = dir_ / "for-loglog";
    ASSERT_EQ(welltest("-q run " + (dir_ / "model.json").string() + " -o " + run.string()), 0);
    ASSERT_EQ(welltest("-q loglog " + (run / "wells.csv").string() + " --well P1 --durations 5,5 --rates 80,0 --period 2 -o " +
                       (dir_ / "ll").string()),
              0)
        << read(dir_ / "stderr.txt");
    // The same records from the first time reported on; the run's derivative
    // is the five-point one, the command's (for measured data) the library's.
    // Where the derivative falls steeply after the storage hump the two part
    // by up to 1.3 % at 10 steps per decade (second-order time stepping
    // makes the hump sharper than backward Euler's, which kept them within
    // 1 %).
    const auto rowsOf = [](const std::string& text) {
        std::map<std::string, std::pair<double, double>> rows;  // elapsed text → change, derivative
        std::istringstream in(text);
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream cells(line);
            std::string t, dp, d;
            std::getline(cells, t, ',');
            std::getline(cells, dp, ',');
            std::getline(cells, d, ',');
            rows[t] = {std::stod(dp), d.empty() ? NAN : std::stod(d)};
        }
        return rows;
    };
    const auto command = rowsOf(read(dir_ / "ll" / "loglog-p2.csv")), ran = rowsOf(read(run / "loglog-P1-p2.csv"));
    ASSERT_GT(ran.size(), 20u);
    int compared = 0;
    for (const auto& [t, values] : ran) {
        const auto it = command.find(t);
        ASSERT_NE(it, command.end()) << t;
        EXPECT_DOUBLE_EQ(values.first, it->second.first) << t;
        if (std::isfinite(it->second.second) && std::stod(t) > 0.01 && std::stod(t) < 4.0) {
            EXPECT_NEAR(values.second, it->second.second, 0.02 * std::fabs(values.second)) << t;
            ++compared;
        }
    }
    EXPECT_GT(compared, 20);
    EXPECT_TRUE(fs::exists(dir_ / "ll" / "loglog.png"));
    // A period the schedule does not have.
    EXPECT_NE(welltest("loglog " + (run / "wells.csv").string() + " --durations 5,5 --rates 80,0 --period 3"), 0);
    EXPECT_EQ(read(dir_ / "stderr.txt"), "welltest: error: --period: must be between 1 and 2\n");
}

TEST_F(Program, MeshShowsTheMeshBeforeARun) {
    std::string out;
    ASSERT_EQ(welltest("mesh " + (dir_ / "model.json").string() + " -o " + (dir_ / "mesh").string(), &out), 0);
    EXPECT_NE(out.find("well P1"), std::string::npos) << out;
    const json stats = json::parse(read(dir_ / "mesh" / "mesh.json"));
    EXPECT_GT(stats["mesh"]["nodes"].get<int>(), 100);
    EXPECT_TRUE(fs::exists(dir_ / "mesh" / "mesh.png"));
}

TEST_F(Program, GasPropertiesOfAComposition) {
    std::ofstream(dir_ / "gas.json") << R"({ "methane": 85, "ethane": 5, "propane": 2, "H2S": 3, "CO2": 4, "N2": 1 })";
    std::string out;
    ASSERT_EQ(welltest("gas " + (dir_ / "gas.json").string() + " --temperature 90 --pressure 30", &out), 0);
    // The published values for this gas at 30 MPa and 90 °C.
    EXPECT_NE(out.find("viscosity         0.0247"), std::string::npos) << out;
    EXPECT_NE(out.find("volume factor     0.0039"), std::string::npos) << out;
    EXPECT_NE(out.find("compressibility   0.0245"), std::string::npos) << out;
    EXPECT_NE(out.find("pseudo-pressure   4977"), std::string::npos) << out;
    ASSERT_EQ(welltest("gas " + (dir_ / "gas.json").string() + " --temperature 90 --pressure 30 --table", &out), 0);
    EXPECT_NE(out.find("\n30,49775"), std::string::npos);
}

// Outside the correlations' ranges the gas command refuses, instead of
// printing a negative viscosity, a negative Z factor or "-nan".
TEST_F(Program, GasRefusesStatesTheCorrelationsDoNotCover) {
    std::ofstream(dir_ / "methane.json") << R"({ "methane": 100 })";
    std::ofstream(dir_ / "water.json") << R"({ "water": 100 })";
    std::ofstream(dir_ / "docosane.json") << R"({ "n-docosane": 100 })";
    struct Case {
        std::string arguments, message;
    };
    const Case cases[] = {
        {"methane.json --temperature -200 --pressure 30", "--temperature: must be between 0 and 350 °C (got -200)"},
        {"methane.json --temperature 1e6 --pressure 30", "--temperature: must be between 0 and 350 °C (got 1000000)"},
        {"methane.json --temperature 90 --pressure 0", "--pressure: must be above 0 and below 79 MPa (gauge) (got 0)"},
        {"water.json --temperature 90 --pressure 30", "water.json: at 90 °C this composition lies below its pseudo-critical"},
        {"docosane.json --temperature 90 --pressure 30", "docosane.json: has a gravity of 10.72 (air = 1)"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(welltest("gas " + (dir_ / c.arguments).string(), &out), 256) << c.arguments;
        EXPECT_EQ(out, "");
        const std::string err = read(dir_ / "stderr.txt");
        EXPECT_EQ(err.rfind("welltest: error: ", 0), 0u) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

}  // namespace
