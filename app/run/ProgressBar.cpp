/*
 * Redraws one line on standard error about five times a second, from its own thread, while other
 * code advances two counters. The counters belong to the caller and must outlive the object. The
 * mutex guards only the stop flag and the waiting.
 */
#include "run/ProgressBar.h"

#include <atomic>
#include <algorithm>
#include <cstdio>

namespace welltest::app {

namespace {

std::string clock(double seconds) {
    // Rounding comes before the split, so 59.6 s shows as 1:00.
    const long s = static_cast<long>(seconds + 0.5);
    char buf[32];
    if (s >= 3600) std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

}  // namespace

ProgressBar::ProgressBar(int* step, int* timeNodeCount, bool enabled)
    : step_(step), timeNodeCount_(timeNodeCount), enabled_(enabled), start_(std::chrono::steady_clock::now()) {
    if (enabled_) thread_ = std::thread([this] { watch(); });
}

ProgressBar::~ProgressBar() {
    // A disabled bar never started a thread and has drawn nothing to clear.
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
    // Clearing waits for the join, or the thread could draw once more afterwards.
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
}

std::string ProgressBar::line(int done, int total, double elapsed) {
    constexpr int width = 30;
    const double fraction = total > 0 ? std::clamp(static_cast<double>(done) / total, 0.0, 1.0) : 0.0;
    const int filled = static_cast<int>(fraction * width + 0.5);
    std::string bar = "[" + std::string(filled, '#') + std::string(width - filled, '.') + "]";
    char buf[160];
    if (done > 0 && total > 0) {
        // Assumes a steady pace: 15 of 60 steps in 10 s leave 10 * 45 / 15 = 30 s.
        const double remaining = elapsed * (total - done) / done;
        std::snprintf(buf, sizeof buf, " %3.0f%%  step %d/%d  %s elapsed, %s left", fraction * 100.0, done, total,
                      clock(elapsed).c_str(), clock(remaining).c_str());
    } else {
        std::snprintf(buf, sizeof buf, " %3.0f%%  step %d/%d  %s elapsed", fraction * 100.0, done, total,
                      clock(elapsed).c_str());
    }
    return bar + buf;
}

void ProgressBar::watch() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        // The library stores both integers from its own thread.
        const int count = std::atomic_ref<int>(*timeNodeCount_).load(std::memory_order_relaxed);
        const int step = std::atomic_ref<int>(*step_).load(std::memory_order_relaxed);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        if (count > 1) {
            // The step under way is not yet done: step 26 with 101 nodes shows 25 of 100.
            const std::string text = line(std::max(step - 1, 0), count - 1, elapsed);
            std::fprintf(stderr, "\r%s\033[K", text.c_str());
            std::fflush(stderr);
        }
        // The wait releases the mutex, which lets the destructor set the flag and end the pause
        // early.
        wake_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stop_; });
    }
}

}  // namespace welltest::app
