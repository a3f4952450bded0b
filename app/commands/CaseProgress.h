// Progress of many cases run side by side: one line redrawn in place on a
// terminal, a note per finished case elsewhere (a log file keeps one line a
// case rather than every redraw).
#pragma once

#include <string>

#include "commands/Console.h"

namespace welltest::app {

class CaseProgress {
public:
    explicit CaseProgress(const Console& console);
    CaseProgress(const CaseProgress&) = delete;
    CaseProgress& operator=(const CaseProgress&) = delete;
    ~CaseProgress() { clear(); }

    // `done` cases finished; `line` says where the pool stands.
    void show(int done, const std::string& line);
    // Takes the redrawn line off the terminal (before anything else is written).
    void clear();

private:
    const Console& console_;
    bool terminal_;
    bool drawn_ = false;
    int reported_ = 0;
};

}  // namespace welltest::app
