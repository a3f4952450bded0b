#include "commands/Console.h"

#include <cstdio>
#include <iostream>

namespace welltest::app {

void Console::result(const std::string& text) const {
    if (quiet()) return;
    std::cout << text << '\n' << std::flush;
}

void Console::note(const std::string& text) const {
    if (quiet()) return;
    std::cerr << text << '\n';
}

void Console::detail(const std::string& text) const {
    if (verbose()) std::cerr << text << '\n';
}

void Console::warning(const std::string& text) const {
    if (quiet()) return;
    std::cerr << "welltest: warning: " << text << '\n';
}

void Console::error(const std::string& text) const { std::cerr << "welltest: error: " << text << '\n'; }

}  // namespace welltest::app
