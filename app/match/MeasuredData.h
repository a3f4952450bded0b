// Measured pressures of a well test as the match sees them: times from the
// start of the test and pressures, and optionally the rate history measured
// with them. Whatever imports a gauge file fills this record.
#pragma once

#include <string>
#include <vector>

#include "model/Model.h"

namespace welltest::app {

struct MeasuredData {
    std::string source;            // the file, for titles and messages
    std::vector<double> time;      // h from the start of the test (the model's time 0), increasing
    std::vector<double> pressure;  // MPa
    // The rate history measured with the pressures; empty: the flow periods
    // of the model's well stand.
    std::vector<FlowPeriod> periods;
};

struct DataImport {
    std::string file;
    std::string column;  // pressure column by header name; empty: the first
};

// Reads a CSV of time (h) and pressure (MPa), with or without a header, as
// `welltest loglog` does. Throws ModelError naming the file and the line.
MeasuredData readMeasuredData(const DataImport& import);

}  // namespace welltest::app
