// Forward runs in worker processes: `welltest match-worker` reads run
// requests from a socket, one at a time, runs each in its own process with
// a block set of its own, keeps the meshes it has made for the next
// requests, and answers with the well's pressures. The match keeps one
// worker per run side by side and hands each request to the first that is
// free.
//
// A message is a 4-byte length (host order) and that many bytes of JSON:
//   request   { "model": {…}, "well": 0, "blockSet": "match-123-w2" }
//   answer    { "ok", "refused", "error", "meshed", "seconds", "time": […], "pressure": […], "reservoir": {…} }
// Numbers travel as JSON's shortest round-trip text, so pressures arrive
// exactly as computed.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "match/ForwardRuns.h"

namespace welltest::app {

class WorkerPool {
public:
    // `count` workers of `program` (spawned when first needed); worker k's
    // runs use the block set blockPrefix + k; `meshCache`: they keep their
    // meshes on disk as well (mesh/MeshStore.h).
    WorkerPool(std::string program, int count, std::string blockPrefix, bool meshCache = false);
    ~WorkerPool();  // ends the workers (those still running are sent SIGTERM) and waits for them
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The outcomes in the order of the models. A worker that ends without an
    // answer gives its run an error and is replaced for the next request;
    // `cancel` set stops the runs under way (SIGTERM) and the rest.
    std::vector<ForwardOutcome> run(const std::vector<nlohmann::json>& models, int well, const int* cancel);

private:
    struct Worker {
        pid_t pid = -1;
        int socket = -1;
        std::string received;  // bytes of an answer not yet complete
        long job = -1;         // the model it runs, −1 when free
    };
    void spawn(Worker& w, int index);
    void end(Worker& w, bool terminate);

    std::string program_;
    std::string blockPrefix_;
    bool meshCache_ = false;
    std::vector<Worker> workers_;
};

// The worker's side: answers the requests on `socket` until it closes or a
// signal (SIGINT, SIGTERM, SIGHUP; the caller has installed
// InterruptHandlers) comes. Returns the exit status.
int runForwardWorker(int socket);

}  // namespace welltest::app
