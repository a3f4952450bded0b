// The validation table of docs/validation.md: the standard cases
// (ValidationCases) run on the program's default settings and on backward
// Euler, with the worst relative errors of Δp and of its derivative in each
// decade of time from 0.01 h, the node count and the run time.
//
// Run by scripts/validation.sh, which writes the page; prints Markdown.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>

#include "validation/ValidationCases.h"

using namespace welltest::validation;
using nlohmann::json;

namespace {

std::string percent(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", 100.0 * v);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    // --case TEXT, --set JSON (a merge patch for every model), --scheme
    // default|backward-euler, --records (every record's errors), --report
    // (the engine's counts and times), --models DIR (write the model files
    // instead of running them): for studying a case by hand.
    RunOptions options;
    std::string only, models;
    bool defaultScheme = true, backwardEuler = true;
    for (int i = 1; i + 1 < argc || (i < argc && (std::string(argv[i]) == "--records" || std::string(argv[i]) == "--report")); ++i) {
        const std::string a = argv[i];
        if (a == "--records") options.records = true;
        else if (a == "--report") options.report = true;
        else if (a == "--case") only = argv[++i];
        else if (a == "--set") options.patch = json::parse(argv[++i]);
        else if (a == "--models") models = argv[++i];
        else if (a == "--scheme") {
            const std::string v = argv[++i];
            defaultScheme = v == "default";
            backwardEuler = v == "backward-euler";
        } else {
            std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    std::printf("| case | scheme | nodes | run (s) |");
    for (std::size_t w = 0; w + 1 < kWindows.size(); ++w) std::printf(" Δp %g–%g h | derivative %g–%g h |", kWindows[w], kWindows[w + 1], kWindows[w], kWindows[w + 1]);
    std::printf("\n|---|---|---|---|");
    for (std::size_t w = 0; w + 1 < kWindows.size(); ++w) std::printf("---|---|");
    std::printf("\n");
    for (const Case& c : cases()) {
        if (c.name.find(only) == std::string::npos) continue;
        if (!models.empty()) {
            const json file = caseModel(c, options.patch);
            std::string slug;
            for (char ch : c.name) slug += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '-';
            std::ofstream(models + "/" + slug + ".json") << file.dump(2) << "\n";
            continue;
        }
        for (auto scheme : {std::optional<welltest::TimeScheme>{}, std::optional(welltest::TimeScheme::backwardEuler)}) {
            if (!(scheme ? backwardEuler : defaultScheme)) continue;
            const Outcome o = runCase(c, scheme, options);
            std::printf("| %s | %s |", c.name.c_str(), scheme ? "backward Euler" : "default");
            if (!o.failure.empty()) {
                std::printf(" failed: %s |\n", o.failure.c_str());
                continue;
            }
            std::printf(" %d | %.1f |", o.nodes, o.seconds);
            for (const Errors& e : o.windows)
                if (e.compared == 0) std::printf(" – | – |");
                else std::printf(" %s | %s |", c.changeKnown ? percent(e.change).c_str() : "–", percent(e.derivative).c_str());
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    return 0;
}
