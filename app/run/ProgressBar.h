// A progress bar on standard error while the library computes: a thread
// polls the step number the library writes before every time step.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace welltest::app {

class ProgressBar {
public:
    // Watches *step (the step being computed, from 1) against *timeNodeCount
    // (steps = count − 1, 0 until the library has written it). Draws only
    // when `enabled`.
    ProgressBar(int* step, int* timeNodeCount, bool enabled);
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;
    ~ProgressBar();  // stops the thread and clears the bar

    // The line drawn for `done` of `total` steps after `elapsed` seconds.
    static std::string line(int done, int total, double elapsed);

private:
    void watch();

    int* step_;
    int* timeNodeCount_;
    bool enabled_;
    std::chrono::steady_clock::time_point start_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace welltest::app
