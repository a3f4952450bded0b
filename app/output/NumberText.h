// Numbers as text. For result files: the shortest form that reads back as
// the same double, so that a CSV the program writes can be fed back to it
// (welltest loglog on a wells.csv) without a change in the last digit.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace welltest::app {

inline std::string shortest(double v) {
    if (std::isnan(v)) return "nan";
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// v with `digits` significant digits ("%.4g"), for messages and printed
// results, where a reader wants a figure rather than every digit.
inline std::string significant(double v, int digits = 4) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}

}  // namespace welltest::app
