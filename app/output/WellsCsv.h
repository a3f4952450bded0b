// wells.csv: time in h and the pressure of every well, one column per well.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <welltest/records.h>

namespace welltest::app {

// One row per time: the time (h) and every well's pressure (MPa);
// pressures[w] is aligned with times.
void writeWellsCsv(const std::filesystem::path& file, const std::vector<std::string>& names,
                   const std::vector<double>& times, const std::vector<std::vector<double>>& pressures);

}  // namespace welltest::app
