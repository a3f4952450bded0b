// wells.csv: time in h and the pressure of every well, one column per well.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <welltest/records.h>

namespace welltest::app {

// One row per time: the time (h) and every well's pressure; pressures[w]
// is aligned with times. The columns are the well names, followed by
// " (pressureUnit)" when one is given ("P1 (psia)"); metric files keep the
// bare names that scripts read them by.
void writeWellsCsv(const std::filesystem::path& file, const std::vector<std::string>& names,
                   const std::vector<double>& times, const std::vector<std::vector<double>>& pressures,
                   const std::string& pressureUnit = "");

}  // namespace welltest::app
