// Reading a pressure history from CSV: a column of times (h) and one or more
// columns of pressures (MPa), with or without a header row. A wells.csv of
// `welltest run` is one.
#pragma once

#include <string>
#include <vector>

#include <welltest/records.h>

namespace welltest::app {

// The history of the named pressure column (empty: the first), as the
// library's DataPoints (x time, y pressure). Throws ModelError naming the
// file, the line or the column.
std::vector<DataPoint> readHistoryCsv(const std::string& file, const std::string& column);

}  // namespace welltest::app
