#include "commands/Console.h"

#include <cstdio>
#include <iostream>

#include "output/DisplayText.h"

namespace welltest::app {

namespace {

// Every line the program writes goes through displayText: whatever a model
// file, a file name or the library put into it reaches the terminal escaped.
std::string shown(const std::string& text) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        out += displayText(std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

}  // namespace

void Console::result(const std::string& text) const {
    if (quiet()) return;
    std::cout << shown(text) << '\n' << std::flush;
}

void Console::note(const std::string& text) const {
    if (quiet()) return;
    std::cerr << shown(text) << '\n';
}

void Console::detail(const std::string& text) const {
    if (verbose()) std::cerr << shown(text) << '\n';
}

void Console::warning(const std::string& text) const {
    if (quiet()) return;
    std::cerr << "welltest: warning: " << shown(text) << '\n';
}

void Console::error(const std::string& text) const { std::cerr << "welltest: error: " << shown(text) << '\n'; }

}  // namespace welltest::app
