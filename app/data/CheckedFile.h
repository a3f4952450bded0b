// Writing a result file so that a failure (a full disk, a lost folder) is
// an error and never a silently truncated file: every write checked, the
// file flushed and synced before it counts as written.
#pragma once

#include <filesystem>
#include <string>

namespace welltest::app {

// Writes `text` into `file` (replacing it). Throws std::runtime_error
// naming the file and the system's reason.
void writeTextFile(const std::filesystem::path& file, const std::string& text);

}  // namespace welltest::app
