// Captures what is written to the process's standard output (file
// descriptor 1, so C stdio, iostreams and foreign libraries alike) while an
// object lives: the library's lines and Netgen's chatter stay off the
// terminal and can be shown, or not, afterwards.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace welltest::app {

// Standard output is one per process: captures are taken one at a time (a
// second one, in another thread, waits for the first to finish).
class StdoutCapture {
public:
    StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;
    ~StdoutCapture();  // restores standard output

    // Restores standard output and returns everything captured.
    std::string finish();

private:
    std::unique_lock<std::mutex> turn_;
    std::FILE* file_ = nullptr;
    int saved_ = -1;
    std::string text_;
    bool finished_ = false;
};

// Text the library wrote, as lines. Its Chinese messages are GBK bytes:
// converted to UTF-8 for display (bytes that are not GBK are kept).
std::vector<std::string> libraryLines(const std::string& raw);

}  // namespace welltest::app
