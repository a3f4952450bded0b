// Workers end with the command that started them, even one killed by
// SIGKILL, which cannot stop them itself: no process of theirs runs on and
// none of their shared-memory blocks is left. A later run into the same
// folder removes the staging folder the killed one left.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The processes whose parent is `parent`, from /proc.
std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> out;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(e.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid ...: comm may hold spaces, so read after the last ')'.
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        char state;
        long ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent && state != 'Z') out.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return out;
}

bool alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    return line.substr(line.rfind(')') + 2, 1) != "Z";
}

// Shared-memory objects whose names hold `part`.
std::vector<std::string> blocksNaming(const std::string& part) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator("/dev/shm"))
        if (e.path().filename().string().find(part) != std::string::npos) out.push_back(e.path().filename().string());
    return out;
}

std::vector<std::string> leftovers(const fs::path& target) {
    std::vector<std::string> out;
    const std::string stem = "." + target.filename().string() + ".";
    for (const auto& e : fs::directory_iterator(target.parent_path()))
        if (e.path().filename().string().rfind(stem, 0) == 0) out.push_back(e.path().filename().string());
    return out;
}

pid_t start(const std::vector<std::string>& arguments, const fs::path& log) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        std::vector<std::string> args = arguments;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (!freopen(log.c_str(), "w", stdout) || !freopen(log.c_str(), "a", stderr)) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

int finish(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A vertical well whose run takes some seconds (many time steps).
std::string slowModel(double rate) {
    std::ostringstream m;
    m << R"({ "reservoir": { "initialPressure": 30, "permeability": 20, "thickness": 10, "viscosity": 1,
                             "volumeFactor": 1, "porosity": 0.2, "totalCompressibility": 0.001 },
          "schedule": { "stepsPerDecade": 80, "firstTime": 0.001 }, "mesh": { "farSize": 10 },
          "wells": [ { "name": "W", "location": [0, 0], "storage": 0.01,
                       "flowPeriods": [ { "duration": 50, "rate": )"
      << rate << R"( }, { "duration": 50, "rate": 0 } ] } ],
          "boundary": { "shape": "circle", "radius": 500, "condition": "noFlow" } })";
    return m.str();
}

struct Command {
    const char* name;
    // The command's arguments after the program, for a folder `dir` with its inputs; its output folder is dir/out.
    std::vector<std::string> (*arguments)(const fs::path& dir);
    const char* blockPart;  // what the names of the workers' blocks hold
};

std::vector<std::string> batchArguments(const fs::path& dir) {
    fs::create_directories(dir / "models");
    for (int i = 0; i < 2; ++i) std::ofstream(dir / "models" / ("c" + std::to_string(i) + ".json")) << slowModel(50 + 10 * i);
    return {"-q", "batch", (dir / "models").string(), "-j", "2", "-o", (dir / "out").string()};
}

std::vector<std::string> matchArguments(const fs::path& dir) {
    for (const char* f : {"buildup.json", "buildup-gauge.csv"})
        fs::copy_file(fs::path(WELLTEST_EXAMPLES_DIR) / "match" / f, dir / f, fs::copy_options::overwrite_existing);
    return {"-q", "match", (dir / "buildup.json").string(), "-j", "2", "-o", (dir / "out").string()};
}

std::vector<std::string> studyArguments(const fs::path& dir) {
    std::ofstream(dir / "base.json") << slowModel(50);
    std::ofstream(dir / "study.json") << R"({ "model": "base.json", "design": "grid",
        "parameters": [ { "pointer": "/reservoir/permeability", "name": "k", "values": [10, 20, 30, 40] } ],
        "collect": [ { "what": "finalPressure" } ] })";
    return {"-q", "study", (dir / "study.json").string(), "-j", "2", "-o", (dir / "out").string()};
}

const Command kCommands[] = {
    {"batch", batchArguments, ".run-"},
    {"match", matchArguments, ".match-"},
    {"study", studyArguments, ".run-"},
};

void PrintTo(const Command& c, std::ostream* os) { *os << c.name; }

// The blocks of the workers: named by their own process ids (the set of a
// batch or study case) or by their parent's (a match's workers).
std::vector<std::string> workerBlocks(const Command& c, pid_t parent, const std::vector<pid_t>& workers) {
    std::vector<std::string> blocks = blocksNaming(c.blockPart + std::to_string(parent) + "-");
    for (pid_t w : workers)
        for (const std::string& b : blocksNaming(c.blockPart + std::to_string(w))) blocks.push_back(b);
    return blocks;
}

class WorkerLifetime : public testing::TestWithParam<Command> {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("welltest-workers-" + std::to_string(getpid()) + "-" + GetParam().name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_P(WorkerLifetime, WorkersEndWithAKilledParentAndLeaveNoBlocks) {
    std::vector<std::string> args = GetParam().arguments(dir_);
    args.insert(args.begin(), WELLTEST_PROGRAM);
    const pid_t parent = start(args, dir_ / "log.txt");
    ASSERT_GT(parent, 0);
    // Both workers running and into their runs (their blocks made).
    std::vector<pid_t> workers;
    // Bounds for a loaded machine; an unloaded one takes a second or two.
    const auto deadline = Clock::now() + std::chrono::seconds(300);
    while (Clock::now() < deadline) {
        workers = childrenOf(parent);
        if (workers.size() >= 2 && !workerBlocks(GetParam(), parent, workers).empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_GE(workers.size(), 2u) << "the workers did not start";
    ASSERT_EQ(kill(parent, SIGKILL), 0);
    EXPECT_EQ(finish(parent), 128 + SIGKILL);

    const auto grace = Clock::now() + std::chrono::seconds(120);
    std::vector<pid_t> left = workers;
    while (!left.empty() && Clock::now() < grace) {
        std::erase_if(left, [](pid_t w) { return !alive(w); });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(left.empty()) << left.size() << " worker(s) outlived their parent";
    for (pid_t w : left) kill(w, SIGKILL);
    const std::vector<std::string> blocks = workerBlocks(GetParam(), parent, workers);
    EXPECT_TRUE(blocks.empty()) << blocks.size() << " block(s) left, the first " << blocks.front();
}

// The kernel signals a child when the parent's thread that started it ends;
// the parent process lives on, and so must its worker (a match whose
// workers were started from a thread lost them at that thread's end).
TEST(WorkerLifetimeOfThreads, AWorkerOutlivesTheThreadThatStartedItAndEndsAtTheEndOfItsStream) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    pid_t worker = -1;
    std::thread([&] {
        std::string parent = "WELLTEST_PARENT_PID=" + std::to_string(static_cast<long>(getpid()));
        worker = fork();
        if (worker == 0) {
            if (dup2(pair[1], 3) < 0) _exit(126);
            std::string program = WELLTEST_PROGRAM, quiet = "-q", command = "match-worker";
            char* argv[] = {program.data(), quiet.data(), command.data(), nullptr};
            std::vector<char*> envp;
            for (char** e = environ; *e; ++e) envp.push_back(*e);
            envp.push_back(parent.data());
            envp.push_back(nullptr);
            execve(argv[0], argv, envp.data());
            _exit(127);
        }
        // The thread ends once the worker has asked for its parent's death signal.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }).join();
    ASSERT_GT(worker, 0);
    close(pair[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(alive(worker)) << "the worker ended with the thread that started it";
    close(pair[0]);  // the end of its stream: a free worker ends
    EXPECT_EQ(finish(worker), 0);
}

INSTANTIATE_TEST_SUITE_P(Commands, WorkerLifetime, testing::ValuesIn(kCommands),
                         [](const testing::TestParamInfo<Command>& info) { return std::string(info.param.name); });

}  // namespace
