// welltest studio: the browser workbench on a folder (app/studio/).
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <fcntl.h>
#include <iostream>
#include <thread>

#include <CLI/CLI.hpp>

#include "commands/Commands.h"
#include "model/ModelFile.h"
#include "run/Interrupt.h"
#include "studio/StudioServer.h"

// Handed to posix_spawnp so that the child gets this process's environment, with the display
// variables that xdg-open needs. POSIX leaves the declaration to the program.
extern char** environ;

namespace welltest::app {

namespace {

// The desktop's browser on the URL, when there is a desktop: xdg-open's
// own choice. Its failure is only noted: the URL is printed anyway.
void openBrowser(const std::string& url, const Console& console) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        console.note("no desktop here (neither DISPLAY nor WAYLAND_DISPLAY): open the URL in a browser on this machine");
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's output goes to /dev/null, so that nothing it prints mixes with the URL and the
    // notes on this terminal.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // argv takes pointers to writable characters, so the texts are held in local strings, which
    // live until the spawn has returned.
    std::string program = "xdg-open", argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // The error comes back as the return value, not in errno. It covers the start alone: how
    // xdg-open itself ends is not looked at.
    const int failed = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
        console.note("could not start xdg-open: open the URL in a browser");
        return;
    }
    // Somebody has to wait for the child or it stays a zombie while the server runs. A detached
    // thread does it, so the command goes on at once; pid is copied because this function returns
    // first.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

}  // namespace

CLI::App* addStudioCommand(CLI::App& program, StudioOptions& o) {
    CLI::App* c = program.add_subcommand(
        "studio", "The workbench in the browser: a measured test's preview, history and log-log plots, the radial-flow "
                  "line picked on the page, a model moved over the data (docs/studio.md)");
    c->add_option("folder", o.folder, "The folder the studio reads and writes, and nothing outside it (default: the current one)");
    c->add_option("--port", o.port, "Port on 127.0.0.1 (default: a free one)")->check(CLI::Range(1, 65535));
    c->add_flag("--no-browser", o.noBrowser, "Print the URL only; do not open a browser");
    return c;
}

int studioCommand(const StudioOptions& o, const Console& console) {
    const std::filesystem::path pageFile = installedStudioPage();
    if (pageFile.empty())
        throw ModelError("studio", "this welltest was built without its page (configure with -DWELLTEST_BUILD_STUDIO=ON, "
                                   "which needs node and npm, and build again)");
    StudioSettings settings;
    settings.folder = o.folder.empty() ? "." : o.folder;
    settings.port = o.port;
    {
        // Binary mode keeps the page's bytes as they are, and the block closes the file before the
        // server is made.
        std::ifstream in(pageFile, std::ios::binary);
        settings.page.assign(std::istreambuf_iterator<char>(in), {});
    }
    StudioServer server(settings);
    // The URL on standard output at once: the user (or a test) opens it.
    std::cout << server.url() << std::endl;
    // canonical needs a folder that exists and throws otherwise.
    console.note("studio on " + std::filesystem::canonical(settings.folder).string() + "; stop it with Ctrl-C");
    if (!o.noBrowser) openBrowser(server.url(), console);
    // The callback turns true once an interrupt signal has been noted. Ctrl-C is the ordinary way
    // to stop, so the command then ends with status 0.
    server.serve([] { return interruptSignal() != 0; });
    console.note("studio stopped");
    return 0;
}

}  // namespace welltest::app
