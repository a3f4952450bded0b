// The server of `welltest studio`: the page and its API on 127.0.0.1,
// every request checked by RequestGuard, every file inside the folder
// (StudioFolder), uploads capped in size. The routes:
//   GET  /                  the page (index.html, built from studio/ at build time)
//   GET  /api/files         the data files of the folder
//   POST /api/data          StudioAnalysis: studioData
//   POST /api/model         StudioAnalysis: studioModel
//   GET  /api/session       the session file (welltest-studio.json in the folder), {} when none
//   PUT  /api/session       replaces it
//   POST /api/upload?name=N the request's body saved as the folder's file N (a new file)
// Each refusal answers with a status and {"error": message}.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "studio/StudioFolder.h"

namespace welltest::app {

inline constexpr std::size_t kStudioUploadLimit = 64u << 20;  // bytes: a gauge export of a few million rows
inline constexpr const char* kStudioSessionFile = "welltest-studio.json";

struct StudioSettings {
    std::filesystem::path folder = ".";
    int port = 0;                           // 0: a free port chosen by the system
    std::size_t uploadLimit = kStudioUploadLimit;
    std::string page;                       // the page's HTML
    std::string token;                      // empty: a random one
};

class StudioServer {
public:
    // Binds 127.0.0.1:port. Throws ModelError when it cannot.
    explicit StudioServer(const StudioSettings& settings);
    ~StudioServer();
    StudioServer(const StudioServer&) = delete;
    StudioServer& operator=(const StudioServer&) = delete;

    int port() const;
    std::string url() const;  // http://127.0.0.1:PORT/?token=…

    // Serves until stop() (from another thread) or `stopWhen` returns true
    // (polled every 100 ms).
    void serve(const std::function<bool()>& stopWhen);
    void stop();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The page installed with the program: next to it (the build folder's
// studio-web/) or in ../share/welltest/studio/. Empty when neither has it.
std::filesystem::path installedStudioPage();

}  // namespace welltest::app
