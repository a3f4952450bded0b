/*
 * Wraps MPI as a non-blocking exchange of byte strings between ranks. MPI is started only when the
 * environment shows a launcher; otherwise the session stays inactive, receive() returns nothing
 * and send() throws. Outgoing messages are kept in sends_ until MPI has finished with them, which
 * send() and receive() check on each call and the destructor waits for. Builds without MPI compile
 * the same methods with those parts left out.
 */
#include "study/MpiSession.h"

#include <unistd.h>

#include <cstdlib>
#include <list>
#include <stdexcept>
#include <vector>

#ifdef WELLTEST_HAVE_MPI
#include <mpi.h>
#endif

namespace welltest::app {

namespace {

#ifdef WELLTEST_HAVE_MPI
// Used by send, probe and receive alike; a message under another tag would not be picked up.
constexpr int kTag = 16;
#endif

}  // namespace

struct MpiSession::Sends {
    struct Pending {
        std::string bytes;
#ifdef WELLTEST_HAVE_MPI
        MPI_Request request = MPI_REQUEST_NULL;
#endif
    };
    std::list<Pending> pending;  // a list: the bytes must not move while MPI sends them
};

// Looks only at whether a variable is set, not at its value, and needs no MPI call, so it works
// before MPI_Init.
bool MpiSession::launched() {
    // Open MPI's mpirun, PMIx and PMI launchers (MPICH's Hydra, Slurm's srun).
    for (const char* name : {"OMPI_COMM_WORLD_SIZE", "PMIX_RANK", "PMI_RANK", "PMI_SIZE", "MPI_LOCALNRANKS"})
        if (std::getenv(name)) return true;
    return false;
}

bool MpiSession::available() {
#ifdef WELLTEST_HAVE_MPI
    return true;
#else
    return false;
#endif
}

MpiSession::MpiSession() : sends_(std::make_unique<Sends>()) {
    if (!launched()) return;
#ifdef WELLTEST_HAVE_MPI
    int initialised = 0;
    MPI_Initialized(&initialised);
    // MPI may be initialised only once per process, so an earlier call is respected.
    if (!initialised) MPI_Init(nullptr, nullptr);
    active_ = true;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank_);
    MPI_Comm_size(MPI_COMM_WORLD, &size_);
#else
    // Fails here instead of letting every launched process carry on as if it were alone.
    throw std::runtime_error("this welltest was built without MPI (install libopenmpi-dev and build it again), "
                             "so it cannot run under mpirun; run the study without mpirun");
#endif
}

MpiSession::~MpiSession() {
#ifdef WELLTEST_HAVE_MPI
    if (active_) {
        // MPI needs the buffers until each send completes, and sends must be complete before
        // MPI_Finalize. This can block until the receiver takes the message.
        for (Sends::Pending& p : sends_->pending) MPI_Wait(&p.request, MPI_STATUS_IGNORE);
        MPI_Finalize();
    }
#endif
}

std::string MpiSession::host() const {
    char name[256] = {};
    // The last byte stays zero, so a truncated name is still terminated.
    gethostname(name, sizeof name - 1);
    return name;
}

void MpiSession::send(int to, std::string bytes) {
#ifdef WELLTEST_HAVE_MPI
    if (!active_) throw std::logic_error("no MPI job to send to");
    completeSends();
    Sends::Pending& p = sends_->pending.emplace_back();
    // The bytes move into the list before MPI_Isend is given their address, since MPI reads them
    // after send() has returned.
    p.bytes = std::move(bytes);
    MPI_Isend(p.bytes.data(), static_cast<int>(p.bytes.size()), MPI_BYTE, to, kTag, MPI_COMM_WORLD, &p.request);
#else
    (void)to;
    (void)bytes;
    throw std::logic_error("no MPI job to send to");
#endif
}

std::optional<MpiSession::Message> MpiSession::receive() {
#ifdef WELLTEST_HAVE_MPI
    if (!active_) return std::nullopt;
    completeSends();
    int arrived = 0;
    MPI_Status status;
    // Only asks whether a message is waiting, so callers can poll without blocking.
    MPI_Iprobe(MPI_ANY_SOURCE, kTag, MPI_COMM_WORLD, &arrived, &status);
    if (!arrived) return std::nullopt;
    int count = 0;
    MPI_Get_count(&status, MPI_BYTE, &count);
    Message m;
    m.from = status.MPI_SOURCE;
    m.bytes.resize(static_cast<std::size_t>(count));
    // Receives from the probed sender, not from any source, so that the message fits the size just
    // taken.
    MPI_Recv(m.bytes.data(), count, MPI_BYTE, status.MPI_SOURCE, kTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    return m;
#else
    return std::nullopt;
#endif
}

void MpiSession::completeSends() {
#ifdef WELLTEST_HAVE_MPI
    for (auto it = sends_->pending.begin(); it != sends_->pending.end();) {
        int done = 0;
        MPI_Test(&it->request, &done, MPI_STATUS_IGNORE);
        // erase() returns the next entry, so the walk goes on after a finished send is dropped
        // with its bytes.
        it = done ? sends_->pending.erase(it) : std::next(it);
    }
#endif
}

}  // namespace welltest::app
