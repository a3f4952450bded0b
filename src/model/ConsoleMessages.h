// Lines the library writes. Each goes to standard output, flushed at once so
// that a host reading the stream sees it in order with its own output, or,
// while a run has installed a line sink on this thread, to that sink.
#pragma once

#include <string>

#include <welltest/options.h>

namespace welltest {

void writeLine(const std::string& text);  // text without the line end

// printf-style: the formatted text is one line (a trailing '\n' in the
// format is the line end, not part of the line).
void writeFormattedLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Routes this thread's library lines to a sink for the life of the object
// (a null sink keeps standard output). Calls on other threads are not
// affected, so runs side by side keep their lines apart.
class ScopedLineSink {
public:
    ScopedLineSink(LineSink sink, void* context);
    ~ScopedLineSink();
    ScopedLineSink(const ScopedLineSink&) = delete;
    ScopedLineSink& operator=(const ScopedLineSink&) = delete;

private:
    LineSink previousSink_;
    void* previousContext_;
};

// The schedule would need more than 1000 time nodes (GBK bytes of the
// system's own text; the caller appends the line end).
inline constexpr const char* kTooManyTimeNodesMessage =
    "\xcb\xf9\xd0\xe8\xb5\xc4\xbc\xc6\xcb\xe3\xca\xb1\xbc\xe4\xbd\xda\xb5\xe3\xb4\xf3\xd3\xda"
    "1000\xa3\xac\xc7\xeb\xd0\xde\xd5\xfd\xca\xb1\xbc\xe4\xbc\xe4\xb8\xf4";

}  // namespace welltest
