// Text from outside the program (names and values from a model file, file
// names, the library's lines) made safe to show on a terminal: control
// characters, bidirectional overrides and bytes that are not UTF-8 are
// written as escapes, so that no byte of the input can move the cursor,
// recolour the terminal or hide part of a message; and long values are cut,
// so that a message stays one readable line whatever the input holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace welltest::app {

// Longest user value quoted in a message, in bytes.
inline constexpr std::size_t kShownValueBytes = 80;
// Longest line the console writes, in bytes.
inline constexpr std::size_t kShownLineBytes = 4096;

// `text` with every control character (C0, DEL, C1, including tab and line
// breaks), every bidirectional control and every byte that does not belong
// to a valid UTF-8 character escaped (\n, \t, \x1b, \u202e), cut at a
// character boundary to at most `maxBytes` bytes of escaped text followed by
// "… (N bytes)" when it is longer. Printable UTF-8 is kept as it is.
std::string displayText(std::string_view text, std::size_t maxBytes = kShownLineBytes);

// A user's value for a message: displayText in double quotes, cut at
// kShownValueBytes.
std::string shownValue(std::string_view text);

}  // namespace welltest::app
