// Every file the program or the Python module reads (model, study, gauge,
// rate and composition files) is read through readInputFile: a regular
// file, or a pipe the user named (`welltest run /dev/stdin`, a FIFO), read
// in blocks and stopped as soon as it passes its cap. The cap is counted as
// the bytes arrive, never taken from the file's size: a device reports a
// size of 0 and gives bytes for ever (/dev/zero, /dev/urandom).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace welltest::app {

// Caps of the files read, far above any real file of the kind.
inline constexpr std::size_t kMaxModelFileBytes = std::size_t{32} << 20;       // model, study, composition files
// Gauge, rate and history files: three million rows and more (a month of
// one-second readings). Reading one takes some 13 times its size at the
// peak (87 MB took 1.1 GB), so that a file at the cap still fits under a
// 2 GB address-space limit.
inline constexpr std::size_t kMaxMeasuredFileBytes = std::size_t{64} << 20;

// The whole file. Throws ModelError (no field; the message names `what` and
// the path) when the file cannot be opened, is a folder, a device or a
// socket, cannot be read, or holds more than maxBytes.
std::string readInputFile(const std::filesystem::path& file, const std::string& what, std::size_t maxBytes);

}  // namespace welltest::app
