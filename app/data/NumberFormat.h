// Numbers as the data room shows them in messages and printed results.
#pragma once

#include <cstdio>
#include <string>

namespace welltest::app {

// v with `digits` significant digits ("%.4g").
inline std::string significant(double v, int digits = 4) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}

}  // namespace welltest::app
