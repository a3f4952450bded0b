// Usage errors of the command line in the program's words, all with one
// exit status.
//
// CLI11 reports a wrong command line with its own texts ("At Most 1 required
// but received 2") and a status per kind of error (105, 106, 109 ...). The
// program says what was wrong and where to look instead, and ends with
// kUsageStatus whatever the kind, so that a script can tell a usage error
// from a failed run (1) or a match that did not converge (3).
#pragma once

#include <string>

#include <CLI/CLI.hpp>

namespace welltest::app {

inline constexpr int kUsageStatus = 2;

// "unknown command frobnicate; did you mean ...? The commands: run, ..."
// when the first word that is not a global option names no command, else "".
std::string unknownCommand(int argc, const char* const* argv, const CLI::App& app);

// The message for a parse error of `app` (or of its command that failed).
std::string usageMessage(const CLI::ParseError& error, const CLI::App& app);

}  // namespace welltest::app
