/*
 * Each case runs as a child process in a scratch folder of its own, and its exit becomes a
 * CaseOutcome. start() writes the model, launches the child and enters it in running_ under a
 * fresh ticket; poll() finds it again by that ticket. Starts that failed wait in ended_ and come
 * out of the next poll(). Folders of ended cases gather in spent_ until tidy() removes them.
 */
#include "study/CaseExecutor.h"

#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "batch/ProcessPool.h"  // currentExecutable
#include "output/CheckedFile.h"

namespace welltest::app {

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The data a case keeps without its pictures: its pressures, log-log data
// and summary.
bool dataFile(const std::string& name) {
    return name == "wells.csv" || name == "summary.json" || (name.rfind("loglog-", 0) == 0 && name.ends_with(".csv"));
}

// A status above 128 is read the way a shell reports a signal: 143 - 128 = 15, SIGTERM, counts as
// stopped. 137 gives SIGKILL, which is not in the list, so that case ends as a failed result.
bool stoppedBySignal(const ProcessOutcome& o) {
    const auto ours = [](int s) { return s == SIGINT || s == SIGTERM || s == SIGHUP; };
    return o.exited ? o.exitStatus > 128 && ours(o.exitStatus - 128) : ours(o.signal);
}

}  // namespace

CaseExecutor::CaseExecutor(int slots, int rank, bool forkCases)
    : slots_(std::max(slots, 1)), rank_(rank), forkCases_(forkCases), program_(currentExecutable()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = ((tmp && *tmp ? fs::path(tmp) : fs::temp_directory_path()) / "welltest-study-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, so pattern holds the real folder only
    // after this call.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a scratch folder " + pattern + ": " +
                                 std::error_code(errno, std::generic_category()).message());
    scratch_ = pattern;
}

CaseExecutor::~CaseExecutor() {
    // The children go first, as they could still write into the folder being removed. The error
    // code keeps remove_all from throwing out of the destructor.
    children_.stopAll();
    std::error_code ec;
    fs::remove_all(scratch_, ec);
}

void CaseExecutor::start(const CaseTask& task) {
    // The ticket, not the case number, identifies a run: case 7 started twice gets case-7-0 and,
    // say, case-7-4, so the two never share files.
    const std::uint64_t ticket = nextTicket_++;
    Running r{task, scratch_ / ("case-" + std::to_string(task.number) + "-" + std::to_string(ticket))};
    try {
        fs::create_directories(r.folder);
        writeCheckedFile(r.folder / "model.json", task.model);
        ProcessJob job;
        job.arguments = {program_.string(), "run", (r.folder / "model.json").string(), "-o", (r.folder / "run").string(),
                         "--private-blocks"};
        if (!task.keepAll) job.arguments.push_back("--no-plots");
        if (task.engine != "numerical") job.arguments.insert(job.arguments.end(), {"--engine", task.engine});
        job.log = r.folder / "log.txt";
        // A case is a run of this program: a fork of the study, which has
        // its libraries loaded already (a tenth of a small case's time).
        job.sameProgram = forkCases_;
        children_.start(job, ticket);
        // Entered only once the child has started, so a start that throws takes no slot.
        running_.emplace(ticket, std::move(r));
    } catch (const std::exception& e) {
        CaseOutcome o;
        o.number = task.number;
        o.rank = rank_;
        o.message = std::string("could not start the case: ") + e.what();
        ended_.push_back(std::move(o));
        std::error_code ec;
        fs::remove_all(r.folder, ec);
    }
}

CaseOutcome CaseExecutor::finish(const Running& r, const ProcessOutcome& o) {
    CaseOutcome out;
    out.number = r.task.number;
    out.rank = rank_;
    out.seconds = o.seconds;
    out.ok = o.ok();
    const fs::path log = r.folder / "log.txt";
    if (!out.ok) out.message = childFailure(o, log);
    // The log is handed over for failed cases too; one that cannot be opened reads as empty.
    out.files.push_back({"log.txt", readAll(log)});
    std::error_code ec;
    if (out.ok) {
        // A missing run folder sets ec and leaves the loop without a pass; a successful exit is
        // then turned into a failure below.
        for (const auto& e : fs::directory_iterator(r.folder / "run", ec)) {
            const std::string name = e.path().filename().string();
            if (e.is_regular_file() && plainFileName(name) && name != "log.txt" && name != "model.json" &&
                (r.task.keepAll || dataFile(name)))
                out.files.push_back({name, readAll(e.path())});
        }
        if (ec) {
            out.ok = false;
            out.message = "the run left no results: " + ec.message();
        }
    }
    return out;
}

std::vector<CaseOutcome> CaseExecutor::poll() {
    std::vector<CaseOutcome> outcomes = std::move(ended_);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    ended_.clear();
    for (const ChildProcesses::Ended& e : children_.reap()) {
        const auto it = running_.find(e.ticket);
        if (it == running_.end()) continue;
        if (stoppedBySignal(e.outcome)) {
            CaseOutcome o;
            o.number = it->second.task.number;
            o.rank = rank_;
            o.interrupted = true;
            o.message = childFailure(e.outcome, it->second.folder / "log.txt");
            outcomes.push_back(std::move(o));
        } else {
            outcomes.push_back(finish(it->second, e.outcome));
        }
        // The folder is noted before erase() destroys the entry; erasing is what frees the slot,
        // since busy() counts running_.
        spent_.push_back(it->second.folder);
        running_.erase(it);
    }
    return outcomes;
}

void CaseExecutor::tidy() {
    std::error_code ec;
    for (const fs::path& folder : spent_) fs::remove_all(folder, ec);
    spent_.clear();
}

void CaseExecutor::stop() {
    children_.stopAll();
    std::error_code ec;
    for (const auto& [ticket, r] : running_) fs::remove_all(r.folder, ec);
    // Stopped cases yield no outcome: poll() passes over tickets it does not find here.
    running_.clear();
}

}  // namespace welltest::app
