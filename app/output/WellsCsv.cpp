#include "output/WellsCsv.h"

#include <cstdio>
#include <stdexcept>

#include "output/NumberText.h"

namespace welltest::app {

void writeWellsCsv(const std::filesystem::path& file, const std::vector<std::string>& names,
                   const std::vector<double>& times, const std::vector<std::vector<double>>& pressures) {
    std::FILE* f = std::fopen(file.c_str(), "w");
    if (!f) throw std::runtime_error("cannot write " + file.string());
    std::fputs("time_h", f);
    for (const std::string& n : names) std::fprintf(f, ",%s", n.c_str());
    std::fputc('\n', f);
    for (std::size_t j = 0; j < times.size(); ++j) {
        std::fputs(shortest(times[j]).c_str(), f);
        for (const std::vector<double>& p : pressures) std::fprintf(f, ",%s", shortest(p[j]).c_str());
        std::fputc('\n', f);
    }
    if (std::fclose(f) != 0) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace welltest::app
