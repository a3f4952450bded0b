#include "match/ForwardWorkers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <stdexcept>

#include "batch/ChildLifetime.h"
#include "run/Interrupt.h"


namespace welltest::app {

namespace {

using nlohmann::json;

// The socket a worker talks on, whatever it was given as.
constexpr int kWorkerSocket = 3;

// send() may take only part of the data, so the loop moves on by what was taken until nothing is
// left. MSG_NOSIGNAL turns a peer that has gone into a false return; without it SIGPIPE could end
// the whole process.
bool sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The length goes first, so a text of 300 bytes puts 304 on the stream. Both ends are on one
// machine, which is why host byte order will do.
bool sendMessage(int fd, const std::string& text) {
    const std::uint32_t length = static_cast<std::uint32_t>(text.size());
    return sendAll(fd, reinterpret_cast<const char*>(&length), sizeof length) && sendAll(fd, text.data(), text.size());
}

// A complete message at the front of `buffer`, taken off it.
bool takeMessage(std::string& buffer, std::string& message) {
    std::uint32_t length = 0;
    // With less than a whole message the buffer is left as it is, so the caller can append more
    // bytes and try again. Bytes after the message stay for the next call.
    if (buffer.size() < sizeof length) return false;
    std::memcpy(&length, buffer.data(), sizeof length);
    if (buffer.size() < sizeof length + length) return false;
    message = buffer.substr(sizeof length, length);
    buffer.erase(0, sizeof length + length);
    return true;
}

// Reads what is there into `buffer`; false at the end of the stream or an error.
bool receiveSome(int fd, std::string& buffer) {
    // One successful recv() per call: in the pool poll() has announced the data, so this does not
    // hold up the other workers, while in the worker it blocks until something comes. An answer
    // longer than the chunk needs several calls.
    char chunk[65536];
    for (;;) {
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
}

// The keys here and in outcomeOf must stay the same: a field added to ForwardOutcome reaches the
// match only when both functions carry it. The history travels as two arrays, matched by index.
json answerOf(const ForwardOutcome& o) {
    json a;
    a["ok"] = o.ok;
    a["refused"] = o.refused;
    a["error"] = o.error;
    a["meshed"] = o.meshed;
    a["seconds"] = o.seconds;
    json t = json::array(), p = json::array();
    for (const DataPoint& d : o.history) {
        t.push_back(d.x);
        p.push_back(d.y);
    }
    a["time"] = std::move(t);
    a["pressure"] = std::move(p);
    const ReservoirParams& r = o.reservoir;
    a["reservoir"] = {{"permeability", r.permeability}, {"porosity", r.porosity}, {"viscosity", r.viscosity},
                      {"totalCompressibility", r.totalCompressibility}, {"thickness", r.thickness},
                      {"volumeFactor", r.volumeFactor}, {"initialPressure", r.initialPressure},
                      {"anisotropyRatio", r.anisotropyRatio}};
    return a;
}

// at() and get() throw on a missing key or a wrong type; WorkerPool::run catches that and makes it
// a failed run.
ForwardOutcome outcomeOf(const json& a) {
    ForwardOutcome o;
    o.ok = a.at("ok").get<bool>();
    o.refused = a.at("refused").get<bool>();
    o.error = a.at("error").get<std::string>();
    o.meshed = a.at("meshed").get<bool>();
    o.seconds = a.at("seconds").get<double>();
    const json& t = a.at("time");
    const json& p = a.at("pressure");
    for (std::size_t i = 0; i < t.size(); ++i) {
        DataPoint d;
        d.x = t[i].get<double>();
        d.y = p[i].get<double>();
        o.history.push_back(d);
    }
    const json& r = a.at("reservoir");
    o.reservoir.permeability = r.at("permeability").get<double>();
    o.reservoir.porosity = r.at("porosity").get<double>();
    o.reservoir.viscosity = r.at("viscosity").get<double>();
    o.reservoir.totalCompressibility = r.at("totalCompressibility").get<double>();
    o.reservoir.thickness = r.at("thickness").get<double>();
    o.reservoir.volumeFactor = r.at("volumeFactor").get<double>();
    o.reservoir.initialPressure = r.at("initialPressure").get<double>();
    o.reservoir.anisotropyRatio = r.at("anisotropyRatio").get<double>();
    return o;
}

// A null flag counts as not set. Relaxed order is enough, since no other data are read on the
// strength of the flag.
bool isSet(const int* flag) { return flag && std::atomic_ref<const int>(*flag).load(std::memory_order_relaxed) != 0; }

// `refused` stays false, so a lost process or a cancel is not taken for an invalid model.
ForwardOutcome failed(const std::string& error) {
    ForwardOutcome o;
    o.error = error;
    return o;
}

}  // namespace

WorkerPool::WorkerPool(std::string program, int count, std::string blockPrefix, bool meshCache)
    : program_(std::move(program)),
      blockPrefix_(std::move(blockPrefix)),
      meshCache_(meshCache),
      workers_(static_cast<std::size_t>(count)) {}

WorkerPool::~WorkerPool() {
    // A worker still has a job here when run() was left by an exception; it gets SIGTERM, as
    // otherwise the wait would last until its run is done.
    for (Worker& w : workers_) end(w, w.job >= 0);
}

void WorkerPool::spawn(Worker& w, int index) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        throw std::runtime_error(std::string("cannot make a socket for a forward-run process: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The worker's end as its socket; standard input and output away from
    // anything the match uses.
    posix_spawn_file_actions_adddup2(&actions, pair[1], kWorkerSocket);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {program_, "-q", "match-worker"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Each run uses one thread: OpenBLAS's pool and OpenMP are held to one
    // (SimulationSettings::threads), and OMP_THREAD_LIMIT holds CHOLMOD's
    // supernodal factorisation to one as well, which otherwise asks for
    // OpenMP threads of its own whatever omp_set_num_threads says (four per
    // worker, seen). Measured, those threads' busy waiting across the workers
    // made four runs side by side take 56 s where they take 4 s without
    // them, and one run at a time is no slower on one thread.
    // The worker ends with this process, even one killed by SIGKILL, and
    // keeps its meshes on disk only when its match does.
    std::vector<std::string> replaced = {"OPENBLAS_NUM_THREADS=1", "OMP_NUM_THREADS=1", "OMP_THREAD_LIMIT=1"};
    if (!meshCache_) replaced.push_back("WELLTEST_MESH_CACHE=off");
    std::vector<std::string> environment = childEnvironment(replaced);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pair[1]);
    if (error != 0) {
        close(pair[0]);
        throw std::runtime_error("cannot start the forward-run process " + program_ + ": " + std::strerror(error));
    }
    w.pid = pid;
    w.socket = pair[0];
    w.received.clear();
    w.job = -1;
    (void)index;
}

void WorkerPool::end(Worker& w, bool terminate) {
    if (w.pid < 0) return;
    if (terminate) kill(w.pid, SIGTERM);
    close(w.socket);  // a free worker ends at the end of its stream
    int status = 0;
    while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Back to pid −1 and job −1: a second end() does nothing, and the next request for this slot
    // starts a new process.
    w = Worker{};
}

std::vector<ForwardOutcome> WorkerPool::run(const std::vector<json>& models, int well, const int* cancel) {
    std::vector<ForwardOutcome> outcomes(models.size());
    std::deque<std::size_t> queue;
    for (std::size_t i = 0; i < models.size(); ++i) queue.push_back(i);
    std::size_t answered = 0;
    while (answered < models.size()) {
        if (isSet(cancel)) {
            // Queued models and those under way are marked; outcomes already received stay as they
            // are.
            for (std::size_t i : queue) outcomes[i] = failed("cancelled");
            for (Worker& w : workers_)
                if (w.job >= 0) {
                    outcomes[static_cast<std::size_t>(w.job)] = failed("cancelled");
                    end(w, true);
                }
            return outcomes;
        }
        // Every free worker takes the next request.
        for (std::size_t k = 0; k < workers_.size() && !queue.empty(); ++k) {
            Worker& w = workers_[k];
            if (w.job >= 0) continue;
            const bool fresh = w.pid < 0;
            if (fresh) spawn(w, static_cast<int>(k));
            const std::size_t i = queue.front();
            const json request = {{"model", models[i]}, {"well", well}, {"blockSet", blockPrefix_ + std::to_string(k)}};
            if (!sendMessage(w.socket, request.dump())) {
                // The request is still at the front of the queue. If worker 2 had died while idle,
                // its slot is now empty, the next free slot or the next round takes the same
                // model, and a new process is started when slot 2 is reached again.
                end(w, true);
                // A worker that was running: started again for this request.
                // One just started that is gone already (a program without
                // the worker command) would be started again for ever.
                if (fresh) {
                    outcomes[i] = failed("the forward-run process " + program_ + " ended before it took a run");
                    queue.pop_front();
                    ++answered;
                }
                continue;
            }
            queue.pop_front();
            w.job = static_cast<long>(i);
        }
        std::vector<pollfd> fds;
        std::vector<std::size_t> which;
        for (std::size_t k = 0; k < workers_.size(); ++k)
            if (workers_[k].job >= 0) {
                fds.push_back({workers_[k].socket, POLLIN, 0});
                which.push_back(k);
            }
        // Nothing is under way when every send of this round failed; the loop goes round to start
        // workers again, or ends if those failures answered the last models.
        if (fds.empty()) continue;
        // A short timeout, so that the cancel flag is seen.
        if (poll(fds.data(), fds.size(), 100) < 0 && errno != EINTR)
            throw std::runtime_error(std::string("waiting for the forward-run processes: ") + std::strerror(errno));
        for (std::size_t f = 0; f < fds.size(); ++f) {
            if (!(fds[f].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Worker& w = workers_[which[f]];
            const std::size_t job = static_cast<std::size_t>(w.job);
            // One read per round: an answer of 150000 bytes needs at least three, and its parts
            // gather in `received` while the job stays set.
            const bool open = receiveSome(w.socket, w.received);
            std::string message;
            if (takeMessage(w.received, message)) {
                try {
                    outcomes[job] = outcomeOf(json::parse(message));
                } catch (const std::exception& e) {
                    outcomes[job] = failed(std::string("a forward-run process answered nonsense: ") + e.what());
                }
                // Free again even after an unreadable answer, since the framing was whole and the
                // process still runs.
                w.job = -1;
                ++answered;
            } else if (!open) {
                // The model is not tried again, so one that brings its process down cannot do so
                // endlessly. The stream has ended already, so no signal is sent.
                outcomes[job] = failed("the forward-run process ended without an answer");
                end(w, false);
                ++answered;
            }
        }
    }
    return outcomes;
}

int runForwardWorker(int socket) {
    MeshCache meshes(8, userMeshStore());
    std::string buffer, message;
    for (;;) {
        while (!takeMessage(buffer, message))
            if (!receiveSome(socket, buffer)) return interruptSignal() ? 128 + interruptSignal() : 0;
        ForwardOutcome outcome;
        try {
            const json request = json::parse(message);
            outcome = runForward(request.at("model"), request.at("well").get<int>(),
                                 request.at("blockSet").get<std::string>(), interruptFlag(), meshes);
        } catch (const std::exception& e) {
            outcome = failed(std::string("a bad request: ") + e.what());
        }
        if (!sendMessage(socket, answerOf(outcome).dump())) return 1;
        if (interruptSignal()) return 128 + interruptSignal();
    }
}

}  // namespace welltest::app
