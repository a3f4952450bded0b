#include "model/ConsoleMessages.h"

#include <cstdio>

namespace welltest {

void writeLine(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace welltest
