/*
 * Carries each line of library text to the sink installed on the current thread, or to standard
 * output when there is none. Both writers end in emit, which reads the thread-local currentSink.
 * ScopedLineSink replaces that value and puts the previous one back when destroyed, so nested
 * objects must end in reverse order of their creation.
 */
#include "model/ConsoleMessages.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace welltest {

namespace {

struct ThreadSink {
    LineSink sink = nullptr;
    void* context = nullptr;
};

thread_local ThreadSink currentSink;

void emit(const char* text, std::size_t length) {
    if (currentSink.sink) {
        currentSink.sink(currentSink.context, text, length);
        return;
    }
    std::fwrite(text, 1, length, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

void writeLine(const std::string& text) { emit(text.data(), text.size()); }

void writeFormattedLine(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    // The measuring pass uses up args, so the pass that fills the buffer needs its own copy. Every
    // path out must end that copy, the early return included.
    std::va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (size < 0) {
        va_end(again);
        return;
    }
    std::vector<char> text(static_cast<std::size_t>(size) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    std::size_t length = static_cast<std::size_t>(size);
    if (length > 0 && text[length - 1] == '\n') --length;
    emit(text.data(), length);
}

ScopedLineSink::ScopedLineSink(LineSink sink, void* context)
    : previousSink_(currentSink.sink), previousContext_(currentSink.context) {
    currentSink = ThreadSink{sink, context};
}

ScopedLineSink::~ScopedLineSink() { currentSink = ThreadSink{previousSink_, previousContext_}; }

}  // namespace welltest
