// Every reader of the program's input files (model, study, gauge, rate,
// history and composition files) refuses what is not a regular file or a
// pipe, and stops a file past its cap as it reads: a device has a size of 0
// and never ends, so a cap taken from the size would read for ever.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "data/DelimitedText.h"
#include "model/InputFile.h"
#include "model/ModelFile.h"
#include "output/HistoryCsv.h"
#include "study/StudyFile.h"

namespace fs = std::filesystem;
using namespace welltest::app;

namespace {

struct Reader {
    const char* name;
    std::function<void(const std::string&)> read;
    std::size_t cap;
};

const Reader kReaders[] = {
    {"model", [](const std::string& f) { readModelFile(f); }, kMaxModelFileBytes},
    {"study", [](const std::string& f) { readStudyFile(f); }, kMaxModelFileBytes},
    {"gauge", [](const std::string& f) { readTable(f, TableLayout{}); }, kMaxMeasuredFileBytes},
    {"history", [](const std::string& f) { readHistoryCsv(f, "P1"); }, kMaxMeasuredFileBytes},
};

void PrintTo(const Reader& r, std::ostream* os) { *os << r.name; }

// The message of what the reader threw; empty when it threw nothing.
std::string refusal(const Reader& r, const std::string& file) {
    try {
        r.read(file);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

class InputFiles : public testing::TestWithParam<Reader> {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("welltest-input-files-" + std::to_string(getpid()) + "-" + GetParam().name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_P(InputFiles, NonRegularFilesAreRefusedNamingThePath) {
    const struct {
        std::string file;
        const char* says;
    } cases[] = {
        {"/dev/zero", "is a character device; name a regular file"},
        {"/dev/null", "is a character device; name a regular file"},
        {dir_.string(), "is a folder; name a regular file"},
        {(dir_ / "missing.json").string(), "cannot be opened: No such file or directory"},
    };
    for (const auto& c : cases) {
        const std::string message = refusal(GetParam(), c.file);
        EXPECT_NE(message.find(c.file), std::string::npos) << c.file << ": " << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << c.file << ": " << message;
    }
}

// A sparse file says its size, a pipe does not: both are stopped at the cap.
TEST_P(InputFiles, FilesPastTheCapAreStoppedAsTheyAreRead) {
    const fs::path sparse = dir_ / "sparse.txt";
    { std::ofstream(sparse) << "x"; }
    fs::resize_file(sparse, GetParam().cap + 1);
    const std::string message = refusal(GetParam(), sparse.string());
    EXPECT_NE(message.find("holds more than " + std::to_string(GetParam().cap >> 20) + " MB"), std::string::npos) << message;

    // A pipe that never ends, as /dev/zero behind a FIFO would be.
    const fs::path fifo = dir_ / "endless";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    signal(SIGPIPE, SIG_IGN);
    std::thread writer([&fifo] {
        const int fd = open(fifo.c_str(), O_WRONLY);
        static const std::string block(1 << 16, ' ');
        while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {
        }
        if (fd >= 0) close(fd);
    });
    const std::string piped = refusal(GetParam(), fifo.string());
    writer.join();
    EXPECT_NE(piped.find(fifo.string()), std::string::npos) << piped;
    EXPECT_NE(piped.find("holds more than"), std::string::npos) << piped;
}

INSTANTIATE_TEST_SUITE_P(Readers, InputFiles, testing::ValuesIn(kReaders),
                         [](const testing::TestParamInfo<Reader>& info) { return std::string(info.param.name); });

// A model given through a pipe (`welltest run /dev/stdin`, a FIFO) is read
// as the file would be.
TEST(InputFile, APipeReadsAsTheFile) {
    const fs::path fifo = fs::temp_directory_path() / ("welltest-input-fifo-" + std::to_string(getpid()));
    fs::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string text(200000, 'a');
    std::thread writer([&] {
        std::ofstream out(fifo, std::ios::binary);
        out << text;
    });
    const std::string read = readInputFile(fifo, "model file", kMaxModelFileBytes);
    writer.join();
    fs::remove(fifo);
    EXPECT_EQ(read, text);
}

}  // namespace
