// Text taken from result files, made safe to put in an HTML page: every
// character with a meaning in HTML (& < > " ') written as its entity, so
// that a file name, a column title or a warning can never open a tag.
#pragma once

#include <string>
#include <string_view>

namespace welltest::app {

std::string escapeHtml(std::string_view text);

}  // namespace welltest::app
