// Files of the tests' own folders.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace welltest::testing {

// The whole file, as bytes; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace welltest::testing
