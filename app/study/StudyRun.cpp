/*
 * Drives the cases of a study through a polling loop on every rank. On rank 0 a Coordinator owns
 * the queue of case numbers, feeds its own executor and the free slots of the other ranks, and
 * settles each outcome into the study folder. The other ranks sit in serveStudyCases, start what
 * they are sent and report back; they share nothing with rank 0 but messages. A stop, from a
 * signal or an error, is one-way: no new case is handed out, and rank 0 normally goes on until
 * every other rank has said bye.
 */
#include "study/StudyRun.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <optional>
#include <thread>

#include "model/ModelFile.h"
#include "study/CaseExecutor.h"

namespace welltest::app {

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr auto kPollInterval = std::chrono::milliseconds(10);

// A null flag reads as 0, so nothing is ever stopped by it. The flag is a plain int set elsewhere,
// hence the atomic_ref; relaxed order is enough because only the number itself matters here.
int signalled(const int* stop) { return stop ? std::atomic_ref<const int>(*stop).load(std::memory_order_relaxed) : 0; }

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

std::vector<std::string> parameterNames(const Study& s) {
    std::vector<std::string> names;
    for (const StudyParameter& p : s.parameters) names.push_back(p.name);
    return names;
}

// What rank 0 knows of another rank.
struct Worker {
    bool ready = false;
    // Slots announced by ready, less the tasks sent, plus the outcomes returned; free + busy stays
    // at the announced count until bye.
    int free = 0;
    int busy = 0;
    bool told = false;  // sent stop or abort
    bool gone = false;  // said bye
};

// Works on one thread: run() calls step() until finished() holds, so the queue, the workers and
// the counts need no lock. Outcomes from local slots, from messages and from refused models all
// end in settle(). The study, folder, settings and MPI session are held by reference and must
// outlive the object.
class Coordinator {
public:
    Coordinator(const Study& study, StudyFolder& folder, const std::vector<int>& numbers,
                const StudyRunSettings& settings, MpiSession& mpi)
        : study_(study), folder_(folder), settings_(settings), mpi_(mpi), names_(parameterNames(study)),
          queue_(numbers.begin(), numbers.end()), workers_(static_cast<std::size_t>(mpi.size())),
          local_(settings.slots, 0, !mpi.active()) {
        progress_.total = static_cast<int>(numbers.size());
    }

    StudyRunReport run() {
        const auto start = Clock::now();
        auto lastReport = start - std::chrono::seconds(2);
        bool changed = true;
        // With no case to run and no other rank this ends at once, without a progress report; with
        // other ranks it goes on until each has been told to stop and has said bye.
        while (!finished()) {
            try {
                changed |= step();
            } catch (const std::exception& e) {
                if (stopping_ && !report_.error.empty()) break;  // failing again while stopping: give up
                // An exception from step(), a failed commit for instance, becomes the study's
                // error; the loop then goes on so that running cases end and the other ranks are
                // released.
                stop(0, e.what());
                changed = true;
            }
            if (changed || since(lastReport) >= 1.0) {
                // Recounted from the slots at every report; workers_[0] stays at zero, so the
                // local cases are not counted twice.
                progress_.running = local_.busy();
                for (const Worker& w : workers_) progress_.running += w.busy;
                progress_.elapsedSeconds = since(start);
                if (settings_.onProgress) settings_.onProgress(progress_);
                lastReport = Clock::now();
                changed = false;
            }
            std::this_thread::sleep_for(kPollInterval);
        }
        return report_;
    }

private:
    bool finished() const {
        if (local_.busy() > 0) return false;
        if (!stopping_ && !queue_.empty()) return false;
        for (std::size_t r = 1; r < workers_.size(); ++r)
            if (!workers_[r].gone) return false;
        return true;
    }

    bool step() {
        bool changed = false;
        if (!stopping_ && signalled(settings_.stop)) stop(signalled(settings_.stop), "");
        // The slots of the cases that ended take the next cases before those
        // are committed (their files written and synced one by one, their
        // scratch removed): a tenth to a fifth of a small case's time that
        // the slots stood idle for.
        std::vector<CaseOutcome> ended = local_.poll();
        if (!stopping_) {
            while (local_.hasFreeSlot()) {
                std::optional<CaseTask> task = nextTask();
                if (!task) break;
                local_.start(*task);
                changed = true;
            }
        }
        // Also done while stopping, so that a case which ended before the stop is still committed.
        for (CaseOutcome& o : ended) {
            settle(std::move(o));
            changed = true;
        }
        local_.tidy();
        // Read before the other ranks are served below: a done frees a slot, which then gets its
        // next task in the same pass.
        while (std::optional<MpiSession::Message> m = mpi_.receive()) {
            handle(m->from, decodeMessage(m->bytes));
            changed = true;
        }
        if (!stopping_) {
            for (std::size_t r = 1; r < workers_.size(); ++r) {
                Worker& w = workers_[r];
                if (!w.ready || w.told) continue;
                while (w.free > 0) {
                    std::optional<CaseTask> task = nextTask();
                    if (!task) break;
                    mpi_.send(static_cast<int>(r), encodeMessage(taskToJson(*task)));
                    --w.free;
                    ++w.busy;
                    changed = true;
                }
                // Waits for the last outcome, since the worker stops its executor on this message.
                // A worker with cases still running is looked at again in a later pass.
                if (queue_.empty() && w.busy == 0) {
                    mpi_.send(static_cast<int>(r), encodeMessage({{"kind", "stop"}}));
                    w.told = true;
                }
            }
        }
        return changed;
    }

    void handle(int from, const json& m) {
        Worker& w = workers_.at(static_cast<std::size_t>(from));
        const std::string kind = m.at("kind").get<std::string>();
        if (kind == "ready") {
            w.ready = true;
            w.free = m.at("slots").get<int>();
        } else if (kind == "done") {
            --w.busy;
            ++w.free;
            settle(outcomeFromJson(m.at("outcome")));
        } else if (kind == "interrupted") {
            if (!stopping_) stop(m.at("signal").get<int>(), "");
        } else if (kind == "error") {
            // Only the first error is kept. The worker that reports one still waits for an answer,
            // and stop() sends it abort unless it was told already.
            if (report_.error.empty()) stop(0, "rank " + std::to_string(from) + ": " + m.at("message").get<std::string>());
        } else if (kind == "bye") {
            w.gone = true;
            w.busy = 0;
        }
    }

    // The next case to hand out; a case whose model is refused is recorded
    // here, without a run.
    std::optional<CaseTask> nextTask() {
        while (!queue_.empty()) {
            const int number = queue_.front();
            queue_.pop_front();
            CaseTask task;
            task.number = number;
            task.keepAll = settings_.keepAll;
            task.engine = settings_.engine;
            task.model = caseDocument(study_, study_.cases[number - 1]).dump(2) + "\n";
            try {
                // Parsed only as a test, the result is dropped. A refused model becomes a failed
                // outcome and the loop moves on to the next number; any other exception passes up
                // to run() and stops the study.
                parseModel(task.model);
            } catch (const ModelError& e) {
                CaseOutcome o;
                o.number = number;
                o.message = e.what();
                settle(std::move(o));
                continue;
            }
            return task;
        }
        return std::nullopt;
    }

    void settle(CaseOutcome o) {
        if (o.interrupted) {
            ++report_.lost;
            return;
        }
        CaseResult r;
        r.number = o.number;
        r.ok = o.ok;
        r.message = o.message;
        r.seconds = o.seconds;
        r.rank = o.rank;
        r.values = study_.cases.at(static_cast<std::size_t>(o.number - 1)).values;
        // Built by the same expression as in nextTask(), so the stored model is the text that was
        // run, without sending it back in the outcome.
        const std::string model = caseDocument(study_, study_.cases[o.number - 1]).dump(2) + "\n";
        folder_.commitCase(caseName(study_, o.number), r, o.files, model, names_);
        // Counted only after the commit: if that throws, the case enters neither done, ok nor
        // failed.
        ++progress_.done;
        if (o.ok) ++report_.ok;
        else ++report_.failed, ++progress_.failed;
    }

    void stop(int signal, const std::string& error) {
        stopping_ = true;
        if (signal && !report_.signal) report_.signal = signal;
        if (!error.empty() && report_.error.empty()) report_.error = error;
        local_.stop();
        for (std::size_t r = 1; r < workers_.size(); ++r) {
            Worker& w = workers_[r];
            // A rank gets one final message, stop or abort, so a second stop(), say for an error
            // after a signal, does not send it again.
            if (w.told || w.gone) continue;
            mpi_.send(static_cast<int>(r), encodeMessage({{"kind", "abort"}}));
            w.told = true;
        }
    }

    const Study& study_;
    StudyFolder& folder_;
    const StudyRunSettings& settings_;
    MpiSession& mpi_;
    std::vector<std::string> names_;
    std::deque<int> queue_;
    std::vector<Worker> workers_;  // by rank; [0] is this one
    CaseExecutor local_;
    StudyProgress progress_;
    StudyRunReport report_;
    bool stopping_ = false;
};

}  // namespace

StudyRunReport runStudyCases(const Study& study, StudyFolder& folder, const std::vector<int>& numbers,
                             const StudyRunSettings& settings, MpiSession& mpi) {
    return Coordinator(study, folder, numbers, settings, mpi).run();
}

int serveStudyCases(MpiSession& mpi, int slots, const int* stop) {
    std::optional<CaseExecutor> executor;
    bool failed = false;  // told rank 0 of an error: only waits for its answer
    const auto fail = [&](const std::string& why) {
        failed = true;
        if (executor) executor->stop();
        mpi.send(0, encodeMessage({{"kind", "error"}, {"message", why + " (on " + mpi.host() + ")"}}));
    };
    try {
        executor.emplace(slots, mpi.rank(), false);
        mpi.send(0, encodeMessage({{"kind", "ready"}, {"slots", executor->slots()}}));
    } catch (const std::exception& e) {
        // A rank that cannot set up its executor still enters the loop below, with executor empty,
        // since rank 0 waits for its bye.
        fail(e.what());
    }
    int signal = 0;
    for (bool done = false; !done;) {
        try {
            if (!signal && signalled(stop)) {
                signal = signalled(stop);
                if (executor) executor->stop();
                mpi.send(0, encodeMessage({{"kind", "interrupted"}, {"signal", signal}}));
            }
            while (std::optional<MpiSession::Message> m = mpi.receive()) {
                const json message = decodeMessage(m->bytes);
                const std::string kind = message.at("kind").get<std::string>();
                if (kind == "task") {
                    // Tasks already on their way when this rank was interrupted or failed are
                    // dropped; rank 0 hands out no more once it has read either report.
                    if (!signal && !failed) executor->start(taskFromJson(message));
                } else if (kind == "stop" || kind == "abort") {
                    if (executor) executor->stop();
                    mpi.send(0, encodeMessage({{"kind", "bye"}}));
                    done = true;
                    break;
                }
            }
            if (!done && executor && !failed) {
                for (const CaseOutcome& o : executor->poll())
                    mpi.send(0, encodeMessage({{"kind", "done"}, {"outcome", outcomeToJson(o)}}));
                executor->tidy();
            }
        } catch (const std::exception& e) {
            if (failed) throw;  // the messages themselves fail: nothing more to do
            fail(e.what());
        }
        if (!done) std::this_thread::sleep_for(kPollInterval);
    }
    // A stop by signal 2 gives 130, as a shell would report it.
    return signal ? 128 + signal : 0;
}

void releaseWorkers(MpiSession& mpi) {
    if (mpi.size() < 2) return;
    for (int r = 1; r < mpi.size(); ++r) mpi.send(r, encodeMessage({{"kind", "abort"}}));
    std::vector<bool> gone(static_cast<std::size_t>(mpi.size()), false);
    int left = mpi.size() - 1;
    const auto start = Clock::now();
    // Gives up after 60 seconds, so that a silent rank cannot hold the program open. With four
    // ranks left starts at 3 and falls once per rank, as gone makes a second bye count for
    // nothing; other messages, such as an earlier ready, are read and dropped.
    while (left > 0 && since(start) < 60.0) {
        while (std::optional<MpiSession::Message> m = mpi.receive()) {
            try {
                if (decodeMessage(m->bytes).at("kind") == "bye" && !gone[m->from]) {
                    gone[m->from] = true;
                    --left;
                }
            } catch (const std::exception&) {
            }
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

}  // namespace welltest::app
