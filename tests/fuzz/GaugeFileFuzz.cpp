// libFuzzer target: the gauge-file reader that `welltest loglog` and
// `welltest data` read pressure histories with (readGauge). Any bytes, read
// with any of a few import choices, either give at least two points of
// finite, strictly increasing times and finite pressures, or a ModelError.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/GaugeImport.h"
#include "model/ModelFile.h"

using namespace welltest::app;

namespace {

// One in-memory file for every input, read back through its /proc name.
struct MemoryFile {
    int fd = memfd_create("gauge.csv", MFD_CLOEXEC);
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    ~MemoryFile() { close(fd); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryFile file;
    if (file.fd < 0) std::abort();
    // The first byte picks the import choices, the rest is the file.
    GaugeImportOptions o;
    if (size > 0) {
        const std::uint8_t choice = data[0];
        static const char* const delimiters[] = {"detect", "comma", "semicolon", "tab"};
        o.delimiter = delimiters[choice & 3];
        o.decimalComma = choice & 4;
        o.dateFormat = choice & 8 ? "dmy" : "detect";
        o.refuseDuplicates = choice & 16;
        if (choice & 32) o.pressureUnit = "psia";
        if (choice & 64) o.headerLine = 0;
        ++data, --size;
    }
    if (ftruncate(file.fd, 0) != 0 || pwrite(file.fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
    try {
        const GaugeData g = readGauge(file.path, o);
        if (g.size() < 2 || g.pressure.size() != g.size() || g.line.size() != g.size() || g.count.size() != g.size())
            std::abort();
        for (std::size_t i = 0; i < g.size(); ++i) {
            if (!std::isfinite(g.time[i]) || !std::isfinite(g.pressure[i])) std::abort();
            if (i > 0 && !(g.time[i] > g.time[i - 1])) std::abort();
        }
    } catch (const ModelError&) {
    }
    return 0;
}
