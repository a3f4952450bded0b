// JSON text read for the program: nlohmann-json's parser with the program's
// own messages (line, column and what was found, never the library's
// "[json.exception…]" text), a field given twice refused rather than
// silently keeping the last value, and a bound on nesting.
#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace welltest::app {

// Deepest nesting of arrays and objects accepted; a model file needs five.
inline constexpr std::size_t kMaxJsonDepth = 64;

// Parses `text`. Throws ModelError: with an empty path and "`what` is not
// valid JSON: line L, column C: …" for a syntax error or a number beyond
// double range, with the path of the field for a key given twice.
nlohmann::json parseJsonText(const std::string& text, const std::string& what);

}  // namespace welltest::app
