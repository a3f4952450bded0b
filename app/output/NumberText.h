// Numbers as text for result files: the shortest form that reads back as
// the same double, so that a CSV the program writes can be fed back to it
// (welltest loglog on a wells.csv) without a change in the last digit.
#pragma once

#include <charconv>
#include <cmath>
#include <string>

namespace welltest::app {

inline std::string shortest(double v) {
    if (std::isnan(v)) return "nan";
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace welltest::app
