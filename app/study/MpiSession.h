// The program's place in an MPI job, when an MPI launcher (mpirun, mpiexec,
// srun) started it: MPI is joined for the life of the session, and messages
// go between ranks without blocking, so that a rank can watch its running
// cases and its messages in one loop. Started any other way the program is
// rank 0 of 1 and MPI is never initialised. Only this file's source uses
// MPI; the library does not depend on it.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace welltest::app {

class MpiSession {
public:
    // Whether an MPI launcher started this process (its environment says so).
    static bool launched();
    // Whether this program was built with MPI.
    static bool available();

    // Joins the job when launched(); throws std::runtime_error when launched
    // but built without MPI.
    MpiSession();
    // Waits for the messages sent to be delivered, then leaves MPI.
    ~MpiSession();
    MpiSession(const MpiSession&) = delete;
    MpiSession& operator=(const MpiSession&) = delete;

    bool active() const { return active_; }
    int rank() const { return rank_; }
    int size() const { return size_; }
    std::string host() const;

    // Sends the bytes to a rank; returns at once, the bytes are kept until
    // they are delivered.
    void send(int to, std::string bytes);

    struct Message {
        int from = 0;
        std::string bytes;
    };
    // A message that has arrived, without waiting; none when none has.
    std::optional<Message> receive();

private:
    void completeSends();

    bool active_ = false;
    int rank_ = 0;
    int size_ = 1;
    struct Sends;                   // the messages on their way, with their MPI requests
    std::unique_ptr<Sends> sends_;
};

}  // namespace welltest::app
