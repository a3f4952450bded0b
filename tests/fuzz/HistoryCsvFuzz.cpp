// libFuzzer target: the pressure-history CSV reader that `welltest loglog`
// uses (readHistoryCsv). Any bytes either give a history of strictly
// increasing, finite times and finite pressures, or a ModelError.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "model/ModelFile.h"
#include "output/HistoryCsv.h"

using namespace welltest::app;

namespace {

// One in-memory file for every input, read back through its /proc name.
struct MemoryFile {
    int fd = memfd_create("history.csv", MFD_CLOEXEC);
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    ~MemoryFile() { close(fd); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryFile file;
    if (file.fd < 0) std::abort();
    // The first byte picks the column: the first one, or one by name.
    const std::string column = size > 0 && data[0] % 2 ? "P1" : "";
    if (ftruncate(file.fd, 0) != 0 || pwrite(file.fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
    try {
        const auto history = readHistoryCsv(file.path, column);
        if (history.size() < 2) std::abort();
        for (std::size_t i = 0; i < history.size(); ++i) {
            if (!std::isfinite(history[i].x) || !std::isfinite(history[i].y) || history[i].x < 0.0) std::abort();
            if (i > 0 && !(history[i].x > history[i - 1].x)) std::abort();
        }
    } catch (const ModelError&) {
    }
    return 0;
}
