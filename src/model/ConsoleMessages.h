// Lines the library writes on standard output. Each is flushed at once so
// that a host reading the stream sees it in order with its own output.
#pragma once

#include <string>

namespace welltest {

void writeLine(const std::string& text);  // text without the line end

// The schedule would need more than 1000 time nodes (GBK bytes of the
// system's own text; the caller appends the line end).
inline constexpr const char* kTooManyTimeNodesMessage =
    "\xcb\xf9\xd0\xe8\xb5\xc4\xbc\xc6\xcb\xe3\xca\xb1\xbc\xe4\xbd\xda\xb5\xe3\xb4\xf3\xd3\xda"
    "1000\xa3\xac\xc7\xeb\xd0\xde\xd5\xfd\xca\xb1\xbc\xe4\xbc\xe4\xb8\xf4";

}  // namespace welltest
