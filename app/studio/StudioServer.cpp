/*
 * Runs a local HTTP server whose handlers share one State: the folder, the settings, the request
 * guard and a write lock. The constructor binds the port, builds the guard from it and registers
 * the routes; requests are answered only once serve() starts listening. Each request meets the
 * guard first, then its route, where guarded() turns exceptions into JSON errors. Writes into the
 * folder take the lock, while analysis and listing run without it. stop(), called from another
 * thread or by serve()'s own watcher, ends the listening.
 */
#include "studio/StudioServer.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "model/ModelFile.h"
#include "output/CheckedFile.h"
#include "studio/RequestGuard.h"
#include "studio/StudioAnalysis.h"

namespace welltest::app {

namespace fs = std::filesystem;

// Held on the heap through state_, so the reference the handlers capture stays valid as long as
// the StudioServer lives. The guard is a pointer because it needs the bound port, known only after
// this object exists.
struct StudioServer::State {
    StudioFolder folder;
    StudioSettings settings;
    httplib::Server server;
    std::unique_ptr<RequestGuard> guard;
    int port = 0;
    std::atomic<bool> stopped{false};
    // The handlers run side by side: one write into the folder at a time.
    std::mutex writing;

    explicit State(const StudioSettings& s) : folder(s.folder), settings(s) {}
};

namespace {

// With a charset, a type cpp-httplib does not compress: on the loopback,
// compressing a model's answer (brotli's default quality) cost five times
// the engine's run.
constexpr const char* kJson = "application/json; charset=utf-8";

void answerError(httplib::Response& res, int status, const std::string& message) {
    res.status = status;
    res.set_content(nlohmann::json{{"error", message}}.dump(), kJson);
}

void answerJson(httplib::Response& res, const nlohmann::ordered_json& j) {
    res.status = 200;
    res.set_content(j.dump(), kJson);
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened yields an empty
// string, which the session route then meets as a parse error.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

nlohmann::json requestBody(const httplib::Request& req) {
    try {
        return nlohmann::json::parse(req.body);
    } catch (const nlohmann::json::exception& e) {
        // Rethrown as ModelError so that guarded() answers 400, a fault of the request; the
        // parser's own exception would end as a 500.
        throw ModelError("", std::string("the request's body is not JSON: ") + e.what());
    }
}

// A handler whose ModelError becomes a 400 with its message.
httplib::Server::Handler guarded(std::function<void(const httplib::Request&, httplib::Response&)> handler) {
    return [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        try {
            handler(req, res);
        } catch (const ModelError& e) {
            answerError(res, 400, e.what());
        } catch (const std::exception& e) {
            answerError(res, 500, e.what());
        }
    };
}

}  // namespace

// The order matters: bind first, since port 0 gets its number only then, next the guard made with
// that number, then the handlers that use the guard.
StudioServer::StudioServer(const StudioSettings& settings) : state_(std::make_unique<State>(settings)) {
    State& s = *state_;
    httplib::Server& srv = s.server;
    srv.set_payload_max_length(settings.uploadLimit);
    // Both ways of binding are brought to one result, the port in use or a value of 0 or less on
    // failure: bind_to_port returns only true or false, so false becomes -1.
    s.port = settings.port == 0 ? srv.bind_to_any_port("127.0.0.1") : (srv.bind_to_port("127.0.0.1", settings.port) ? settings.port : -1);
    if (s.port <= 0)
        throw ModelError("--port", "cannot listen on 127.0.0.1:" + std::to_string(settings.port) +
                                       " (in use, or not allowed); give another port, or none for a free one");
    s.guard = std::make_unique<RequestGuard>(settings.token.empty() ? randomToken() : settings.token, s.port);

    // Runs before a route is looked up, so a refused request gets the guard's status even for a
    // path that does not exist. Handled ends the request there; Unhandled lets routing go on.
    srv.set_pre_routing_handler([&s](const httplib::Request& req, httplib::Response& res) {
        RequestFacts facts;
        facts.host = req.get_header_value("Host");
        facts.origin = req.get_header_value("Origin");
        facts.fetchSite = req.get_header_value("Sec-Fetch-Site");
        facts.headerToken = req.get_header_value("X-Welltest-Token");
        // The token may come in the query because a browser opening url() can send no header of
        // its own.
        facts.queryToken = req.get_param_value("token");
        if (const auto refusal = s.guard->check(facts)) {
            answerError(res, refusal->status, refusal->message);
            return httplib::Server::HandlerResponse::Handled;
        }
        // Nothing of the session is kept by the browser or a proxy.
        res.set_header("Cache-Control", "no-store");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Referrer-Policy", "no-referrer");
        return httplib::Server::HandlerResponse::Unhandled;
    });
    srv.set_error_handler([&s](const httplib::Request& req, httplib::Response& res) {
        // The library calls this for error statuses set by the handlers too; a body already there
        // is the more precise message and is kept.
        if (!res.body.empty()) return;
        if (res.status == 413)
            answerError(res, 413, "refused: the upload is larger than the studio's limit of " +
                                      std::to_string(s.settings.uploadLimit >> 20) + " MiB");
        else if (res.status == 404)
            answerError(res, 404, "no such page or call: " + req.method + " " + req.path);
        else
            answerError(res, res.status, "refused: HTTP status " + std::to_string(res.status));
    });

    srv.Get("/", [&s](const httplib::Request&, httplib::Response& res) {
        // Starts from nothing allowed and opens what the page uses: inline script and style, calls
        // to this same server, and images from it or from data URLs.
        res.set_header("Content-Security-Policy",
                       "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; connect-src 'self'; "
                       "img-src 'self' data:; frame-ancestors 'none'");
        res.set_content(s.settings.page, "text/html; charset=utf-8");
    });
    srv.Get("/api/files", guarded([&s](const httplib::Request&, httplib::Response& res) {
        answerJson(res, {{"folder", s.folder.root().string()}, {"files", s.folder.dataFiles()}});
    }));
    srv.Post("/api/data", guarded([&s](const httplib::Request& req, httplib::Response& res) {
        answerJson(res, studioData(s.folder, requestBody(req)));
    }));
    srv.Post("/api/model", guarded([&s](const httplib::Request& req, httplib::Response& res) {
        answerJson(res, studioModel(s.folder, requestBody(req)));
    }));
    srv.Get("/api/session", guarded([&s](const httplib::Request&, httplib::Response& res) {
        const fs::path file = s.folder.root() / kStudioSessionFile;
        // With no session saved yet the page gets {} and status 200, not an error.
        if (!fs::exists(file)) return answerJson(res, nlohmann::ordered_json::object());
        try {
            answerJson(res, nlohmann::ordered_json::parse(readAll(file)));
        } catch (const nlohmann::json::exception& e) {
            // Caught here, ahead of guarded(), so a damaged session file gives a 409 that names
            // the file and the remedy, not a general 500.
            answerError(res, 409, file.string() + " is not JSON (" + e.what() + "); remove it to start afresh");
        }
    }));
    srv.Put("/api/session", guarded([&s](const httplib::Request& req, httplib::Response& res) {
        const nlohmann::json j = requestBody(req);
        if (!j.is_object()) throw ModelError("", "the session must be a JSON object");
        const StudioFolder::Resolved r = s.folder.resolve(kStudioSessionFile);
        if (!r.path) throw ModelError(kStudioSessionFile, r.refusal);
        // Taken after the body is parsed and the name resolved, so a request that fails those
        // checks never waits for another's write.
        const std::lock_guard lock(s.writing);
        replaceFileAtomically(*r.path, j.dump(2) + "\n");
        answerJson(res, {{"saved", kStudioSessionFile}});
    }));
    srv.Post("/api/upload", guarded([&s](const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.get_param_value("name");
        if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name[0] == '.')
            throw ModelError("name", "an upload is named by a plain file name (no folder, not starting with a dot), got \"" +
                                         name + "\"");
        const StudioFolder::Resolved r = s.folder.resolve(name);
        if (!r.path) throw ModelError("name", r.refusal);
        const std::lock_guard lock(s.writing);
        // symlink_status looks at the name itself, not at a link's target, so a link whose target
        // is missing still counts as taken. The test stands under the lock so that two uploads of
        // one name cannot both find it free.
        if (fs::exists(fs::symlink_status(s.folder.root() / name)))
            return answerError(res, 409, "refused: " + name + " exists in the folder already; rename the file to upload it");
        // Written beside its name and renamed: a failed upload leaves no part of a file.
        replaceFileAtomically(*r.path, req.body);
        answerJson(res, {{"saved", name}, {"bytes", req.body.size()}});
    }));
}

// Does not wait for serve(), which uses state_ until it returns; serve() must have returned before
// the object is destroyed.
StudioServer::~StudioServer() { stop(); }

int StudioServer::port() const { return state_->port; }

std::string StudioServer::url() const {
    return "http://127.0.0.1:" + std::to_string(state_->port) + "/?token=" + state_->guard->token();
}

// Blocks the calling thread in the listening loop while a watcher thread polls stopWhen, which is
// therefore called from that other thread. An empty stopWhen is allowed and leaves stop() as the
// way to end. The watcher is joined before the return, so its reference to stopWhen stays valid.
void StudioServer::serve(const std::function<bool()>& stopWhen) {
    std::thread watcher([this, &stopWhen] {
        while (!state_->stopped) {
            if (stopWhen && stopWhen()) {
                stop();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    state_->server.listen_after_bind();
    // Listening can also end without stop(); unless the flag is set here the watcher would go on
    // polling and the join might never return.
    state_->stopped = true;
    watcher.join();
}

void StudioServer::stop() {
    // Set before the server is stopped, so the watcher leaves its loop at its next look. Calling
    // stop() again, as the destructor does after a normal end, only repeats both steps.
    state_->stopped = true;
    state_->server.stop();
}

fs::path installedStudioPage() {
    std::error_code ec;
    // Linux's link to the running program; where it cannot be read the result is an empty path.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    // The first that exists wins. For /usr/bin/welltest these are /usr/bin/studio-web/index.html,
    // then /usr/share/welltest/studio/index.html.
    for (const fs::path& candidate :
         {exe.parent_path() / "studio-web" / "index.html", exe.parent_path().parent_path() / "share" / "welltest" / "studio" / "index.html"})
        if (fs::is_regular_file(candidate, ec)) return candidate;
    return {};
}

}  // namespace welltest::app
