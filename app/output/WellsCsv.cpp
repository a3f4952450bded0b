#include "output/WellsCsv.h"

#include <cstdio>
#include <stdexcept>

#include "output/NumberText.h"

namespace welltest::app {

void writeWellsCsv(const std::filesystem::path& file, const std::vector<std::string>& names,
                   const std::vector<WellRecord>& wells, double fromTime) {
    std::FILE* f = std::fopen(file.c_str(), "w");
    if (!f) throw std::runtime_error("cannot write " + file.string());
    std::fputs("time_h", f);
    for (const std::string& n : names) std::fprintf(f, ",%s", n.c_str());
    std::fputc('\n', f);
    const std::size_t rows = wells.empty() ? 0 : wells.front().history.size();
    for (std::size_t j = 0; j < rows; ++j) {
        const double t = wells.front().history[j].x;
        if (t > 0.0 && t < fromTime * (1.0 - 1e-9)) continue;
        std::fputs(shortest(wells.front().history[j].x).c_str(), f);
        for (const WellRecord& w : wells) std::fprintf(f, ",%s", shortest(w.history[j].y).c_str());
        std::fputc('\n', f);
    }
    if (std::fclose(f) != 0) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace welltest::app
