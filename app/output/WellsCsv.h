// wells.csv: time in h and the pressure of every well, one column per well.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <welltest/records.h>

namespace welltest::app {

// Rows from time 0 (the initial pressures) and then from fromTime on.
void writeWellsCsv(const std::filesystem::path& file, const std::vector<std::string>& names,
                   const std::vector<WellRecord>& wells, double fromTime = 0.0);

}  // namespace welltest::app
