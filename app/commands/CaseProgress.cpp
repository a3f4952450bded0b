/*
 * Redraws one progress line on a terminal, and otherwise writes a note when the count of finished
 * cases has grown.
 */
#include "commands/CaseProgress.h"

#include <unistd.h>

#include <cstdio>

namespace welltest::app {

CaseProgress::CaseProgress(const Console& console)
    : console_(console), terminal_(!console.quiet() && isatty(STDERR_FILENO)) {}

void CaseProgress::show(int done, const std::string& line) {
    if (terminal_) {
        // Back to the start of the line and erase it, so that a shorter text leaves nothing of a
        // longer one.
        std::fprintf(stderr, "\r\033[K%s", line.c_str());
        std::fflush(stderr);
        drawn_ = true;
    } else if (done > reported_) {
        console_.note(line);
    }
    reported_ = done;
}

void CaseProgress::clear() {
    if (!drawn_) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    drawn_ = false;
}

}  // namespace welltest::app
