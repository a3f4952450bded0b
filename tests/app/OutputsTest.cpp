// Output folders appear whole or not at all; the library's lines, the VTK
// field and the pictures are written as the tools that read them expect.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "output/OutputFolder.h"
#include "output/VtkField.h"
#include "plot/HistoryPlot.h"
#include "plot/LogLogPlot.h"
#include "run/ProgressBar.h"
#include "run/StdoutCapture.h"

using namespace welltest::app;
namespace fs = std::filesystem;

namespace {

// Gives each test an empty directory of its own, named after the process and the test so that runs
// side by side do not collide. The aliases below reuse it under separate suite names.
class TempDir : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("welltest-outputs-" + std::to_string(::getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Counts direct children, hidden ones included, so a working folder left beside the result
    // would show up here.
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }
    // A file that cannot be opened reads as an empty string, so a missing file shows up as a
    // failed comparison and not as an exception.
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir_;
};

using OutputFolderTest = TempDir;

TEST_F(OutputFolderTest, ResultsAppearOnlyWhenCommitted) {
    {
        OutputFolder out(dir_ / "run");
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before commit() or the destructor runs.
        std::ofstream(out.file("wells.csv")) << "time_h\n";
        EXPECT_FALSE(fs::exists(dir_ / "run"));
    }  // abandoned, as when a run fails halfway
    EXPECT_EQ(entries(), 0u) << "an abandoned folder was left behind";
    {
        OutputFolder out(dir_ / "run");
        std::ofstream(out.file("wells.csv")) << "time_h\n";
        out.commit();
    }
    EXPECT_TRUE(fs::exists(dir_ / "run" / "wells.csv"));
    EXPECT_EQ(entries(), 1u);
}

TEST_F(OutputFolderTest, ReplacesItsOwnEarlierOutputButNoOtherFolder) {
    {
        OutputFolder out(dir_ / "run");
        std::ofstream(out.file("old.csv")) << "1\n";
        out.commit();
    }
    {
        OutputFolder out(dir_ / "run");
        std::ofstream(out.file("new.csv")) << "2\n";
        out.commit();
    }
    // A second commit replaces the folder as a whole and does not merge into it, so a result of
    // the earlier run cannot pass for one of the new run.
    EXPECT_FALSE(fs::exists(dir_ / "run" / "old.csv"));
    EXPECT_TRUE(fs::exists(dir_ / "run" / "new.csv"));
    EXPECT_EQ(entries(), 1u);

    fs::create_directories(dir_ / "mine");
    std::ofstream(dir_ / "mine" / "thesis.tex") << "precious\n";
    // The refusal comes from the constructor, before any result can be written.
    EXPECT_THROW(OutputFolder(dir_ / "mine"), std::runtime_error);
    EXPECT_EQ(read(dir_ / "mine" / "thesis.tex"), "precious\n");
}

TEST(LibraryLines, ChineseMessagesAreShownAsUtf8) {
    // "所需的计算时间节点大于1000，请修正时间间隔" in GBK, as the library writes it.
    const std::string gbk =
        "\xcb\xf9\xd0\xe8\xb5\xc4\xbc\xc6\xcb\xe3\xca\xb1\xbc\xe4\xbd\xda\xb5\xe3\xb4\xf3\xd3\xda"
        "1000\xa3\xac\xc7\xeb\xd0\xde\xd5\xfd\xca\xb1\xbc\xe4\xbc\xe4\xb8\xf4\n";
    // The ASCII line must come through the conversion unchanged, and the final newline must not
    // add an empty third line.
    const auto lines = libraryLines("singlePhaseSolverNgMesh\n" + gbk);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "singlePhaseSolverNgMesh");
    EXPECT_EQ(lines[1], "所需的计算时间节点大于1000，请修正时间间隔");
}

TEST(LibraryLines, CaptureTakesWhatIsWrittenToStandardOutput) {
    StdoutCapture capture;
    std::printf("from C\n");
    // Both writers flush, here and through std::endl, so that their text has left the buffers, in
    // order, before finish() collects it.
    std::fflush(stdout);
    std::cout << "from C++" << std::endl;
    EXPECT_EQ(capture.finish(), "from C\nfrom C++\n");
}

TEST(ProgressBarLine, ShowsPercentStepsAndTimes) {
    // 45 of 90 steps fill 15 of the 30 cells; 30 s for 45 steps leaves another 30 s for the
    // remaining 45.
    EXPECT_EQ(ProgressBar::line(45, 90, 30.0),
              "[###############...............]  50%  step 45/90  0:30 elapsed, 0:30 left");
    // With no step done there is no pace to extend, so the time left is omitted.
    EXPECT_EQ(ProgressBar::line(0, 90, 0.4), "[..............................]   0%  step 0/90  0:00 elapsed");
}

using VtkTest = TempDir;

TEST_F(VtkTest, EveryTimeNodeIsAGridListedInTheIndex) {
    MeshData mesh;
    mesh.nodes = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    // Triangles name their nodes counting from 1, so {2, 4, 3} ends at the last of the four nodes.
    mesh.triangles = {{1, 2, 3}, {2, 4, 3}};
    mesh.subdomains = {1, 2};
    std::vector<welltest::TimeSlice> slices(3);
    for (int j = 0; j < 3; ++j) {
        slices[j].time = j * 0.5;
        // Only the first and last node change with j, in opposite directions, so a wrong slice or
        // a wrong node order shows in the values checked below.
        slices[j].pressures = {30.0 - j, 30.0, 30.0, 30.0 + j};
    }
    // The return value 4 stands for three grids, one per slice, and the index.
    EXPECT_EQ(writeVtkField(dir_ / "field", mesh, slices, {0, 1, 2}), 4);
    const std::string pvd = read(dir_ / "field" / "pressure.pvd");
    const std::regex dataset("<DataSet timestep=\"([0-9.]+)\" group=\"\" part=\"0\" file=\"(pressure-[0-9]{4}\\.vtu)\"/>");
    std::vector<std::string> times;
    for (auto it = std::sregex_iterator(pvd.begin(), pvd.end(), dataset); it != std::sregex_iterator(); ++it) {
        times.push_back((*it)[1]);
        EXPECT_TRUE(fs::exists(dir_ / "field" / (*it)[2].str()));
    }
    EXPECT_EQ(times, (std::vector<std::string>{"0", "0.5", "1"}));

    // The appended block of the last array ends where the data ends:
    // offset + 8-byte length + 2 cell types.
    const std::string vtu = read(dir_ / "field" / "pressure-0002.vtu");
    // The match holds iterators into vtu, so vtu must outlive m and stay unchanged.
    const std::smatch m = [&] {
        std::smatch r;
        std::regex_search(vtu, r, std::regex("Name=\"types\" format=\"appended\" offset=\"([0-9]+)\""));
        return r;
    }();
    ASSERT_FALSE(m.empty());
    const std::string marker = "<AppendedData encoding=\"raw\">\n   _";
    // Offsets in the header count from the byte after the underscore, so start is the position of
    // offset 0.
    const std::size_t start = vtu.find(marker) + marker.size();
    const std::size_t end = vtu.find("\n  </AppendedData>");
    EXPECT_EQ(std::stoul(m[1]) + 8 + 2, end - start);
    // The pressures of slice 2, first in the data.
    double p[4];
    // The first 8 bytes hold the length of the block. The doubles after it may lie unaligned in
    // the string, hence the copy. For slice 2 the ends are 30 - 2 = 28 and 30 + 2 = 32.
    std::memcpy(p, vtu.data() + start + 8, sizeof p);
    EXPECT_EQ(p[0], 28.0);
    EXPECT_EQ(p[3], 32.0);
}

using PlotTest = TempDir;

TEST_F(PlotTest, LogLogAndHistoryPicturesAreWrittenAsPngAndSvg) {
    // Unit slope then a derivative plateau, the shape of a storage-and-skin well.
    LogLogCurve c;
    c.label = "period 1: rate 50";
    for (double t = 0.001; t < 100; t *= 1.3) {
        c.elapsed.push_back(t);
        // Both branches give 1.0 at t = 0.1, so the change has no jump. Its derivative by ln t is
        // 10 t before that and the constant 0.1 after, as pushed below.
        c.change.push_back(t < 0.1 ? 10 * t : 1.0 + 0.1 * std::log(t / 0.1));
        c.derivative.push_back(t < 0.1 ? 10 * t : 0.1);
    }
    plotLogLog(dir_ / "loglog", "Log-log diagnostic: W1", {c});
    // The two periods, 2 at rate 50 and 1 at rate 0, add up to the last time, 3, and the pressure
    // rises again in the second.
    WellSeries s{"W1", {0, 1, 2, 3}, {30, 29, 28.8, 29.5}, {{2, 50}, {1, 0}}};
    plotHistory(dir_ / "history", "Pressure and rate history", {s}, "m³/d");
    for (const char* name : {"loglog", "history"}) {
        const std::string png = read(dir_ / (std::string(name) + ".png"));
        const std::string svg = read(dir_ / (std::string(name) + ".svg"));
        // The eight bytes are the PNG signature. It holds no NUL, so comparing with a plain
        // literal covers all of it.
        EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << name;
        // The size bound catches a file that has the signature but hardly any picture data.
        EXPECT_GT(png.size(), 10000u) << name;
        EXPECT_NE(svg.find("<svg"), std::string::npos) << name;
    }
}

}  // namespace
