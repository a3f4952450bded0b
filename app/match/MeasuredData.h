// Measured pressures of a well test as the match sees them: times from the
// start of the test (the model's time 0) and pressures, and optionally the
// rate history measured with them. Filled from a gauge file by the data
// import (see data/MeasuredTest.h), or by a caller of its own.
#pragma once

#include <string>
#include <vector>

#include "data/GaugeImport.h"
#include "data/ImportOptions.h"
#include "model/Model.h"

namespace welltest::app {

struct MeasuredData {
    std::string source;            // the file, for titles and messages
    std::vector<double> time;      // h from the start of the test (the model's time 0), increasing
    std::vector<double> pressure;  // MPa
    std::vector<int> line;         // the line of each point in its file; empty: numbered from 1
    // The rate history measured with the pressures; empty: the flow periods
    // of the model's well stand.
    std::vector<FlowPeriod> periods;
    std::vector<std::string> notes;  // how the file was read: assumptions, doubts
};

// Reads a gauge file with the import options of `welltest data`. Without a
// rate source of their own (a rate file, or --durations and --rates) the
// data are put on the clock of `modelPeriods`, the model's flow periods,
// and `periods` stays empty. Throws ModelError naming the file and the line.
MeasuredData readMeasuredData(const std::string& file, DataImportOptions options,
                              const std::vector<FlowPeriod>& modelPeriods);

// Refuses (ModelError naming the source) data a fit cannot be made to:
// fewer than three points, series of different lengths, times that are not
// finite or do not increase, pressures that are not finite, and for a fit
// (not an overlay) pressures that never change.
// `welltest data` refuses the same files; data given from Python come here
// without passing through it.
void checkMatchableData(const MeasuredData& data, bool fit);

// The data as the data import's own record, for its per-period responses
// and straight lines.
GaugeData gaugeData(const MeasuredData& data);

}  // namespace welltest::app
