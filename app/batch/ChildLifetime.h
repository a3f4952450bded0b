// Workers end with the command that started them. A `batch`, `study` or
// `match` killed by SIGKILL cannot stop its workers itself; without this
// they would be re-parented to PID 1 and run on, holding their
// shared-memory blocks and writing into folders nobody will commit.
//
// The parent names itself in the child's environment; the child, first
// thing in main(), asks the kernel for a signal when its parent dies
// (PR_SET_PDEATHSIG) and then checks that the parent is still the one named:
// a parent that died before the request was made would otherwise go
// unnoticed. The signal is a real-time one whose handler raises SIGTERM
// once, and only when the child now has another parent process: the kernel
// sends the parent-death signal each time the child passes from a dying
// thread of the parent to another (a parent whose starting thread ends
// lives on), and a second SIGTERM would
// take its default course (a run's handler resets on the first), killing
// the child before it has cleaned up. SIGTERM, not SIGKILL, so that the
// child stops as on an interrupt: its blocks released, its partial output
// removed.
#pragma once

#include <string>
#include <vector>

namespace welltest::app {

inline constexpr const char* kParentVariable = "WELLTEST_PARENT_PID";

// The environment of a child: this process's, with the variables named in
// `replaced` (each "NAME=value") in place of its own and the parent's
// process id added.
std::vector<std::string> childEnvironment(const std::vector<std::string>& replaced = {});

// Called first in main(): when started by another welltest, end with it.
// Removes the variable, so that the child's own children name the child.
void endWithParent();

}  // namespace welltest::app
