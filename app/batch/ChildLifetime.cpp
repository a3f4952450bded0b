#include "batch/ChildLifetime.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace welltest::app {

std::vector<std::string> childEnvironment(const std::vector<std::string>& replaced) {
    const auto nameOf = [](const std::string& e) { return e.substr(0, e.find('=') + 1); };
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool drop = entry.rfind(std::string(kParentVariable) + "=", 0) == 0;
        for (const std::string& r : replaced) drop = drop || entry.rfind(nameOf(r), 0) == 0;
        if (!drop) out.push_back(entry);
    }
    out.insert(out.end(), replaced.begin(), replaced.end());
    out.push_back(std::string(kParentVariable) + "=" + std::to_string(static_cast<long>(getpid())));
    return out;
}

namespace {

volatile sig_atomic_t parentGone = 0;
volatile sig_atomic_t parentProcess = 0;

// The kernel's "parent" is the thread that started the child: the signal
// also comes when that thread ends while the parent process lives on (the
// child passes to another of its threads, getppid() unchanged). Only a
// child handed to another process has lost its parent.
void onParentDeath(int) {
    if (parentGone) return;
    if (getppid() == static_cast<pid_t>(parentProcess)) return;
    parentGone = 1;
    kill(getpid(), SIGTERM);
}

}  // namespace

void endWithParent() {
    const char* named = std::getenv(kParentVariable);
    if (!named) return;
    char* end = nullptr;
    const long parent = std::strtol(named, &end, 10);
    const bool valid = end != named && *end == '\0' && parent > 1;
    unsetenv(kParentVariable);
    if (!valid) return;
    parentProcess = static_cast<sig_atomic_t>(parent);
    const int signal = SIGRTMIN + 2;
    struct sigaction action {};
    action.sa_handler = onParentDeath;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (sigaction(signal, &action, nullptr) != 0) return;
    if (prctl(PR_SET_PDEATHSIG, signal) != 0) return;  // nothing better to do: run as before
    // The parent may have died before the request: then it is not ours now.
    if (static_cast<long>(getppid()) != parent) _exit(128 + SIGTERM);
}

}  // namespace welltest::app
