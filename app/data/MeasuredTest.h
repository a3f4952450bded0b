// A measured test: the gauge's pressures on the clock of the rate history
// (time 0 where period 1 begins), its flow periods, and the edits made to
// the series, each recorded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/DataQuality.h"
#include "data/GaugeImport.h"
#include "data/ImportOptions.h"
#include "data/RateHistory.h"
#include "model/Model.h"

namespace welltest::app {

struct EditRecord {
    std::string edit;        // "time shift", "cut", "decimation"
    std::string detail;      // "+0.25 h", "10 to 10.5 h", "20 bins per decade"
    int pointsBefore = 0;
    int pointsAfter = 0;
};

struct MeasuredTest {
    GaugeData gauge;                          // times in h from the start of period 1
    std::vector<FlowPeriod> periods;
    std::vector<PeriodKind> periodKinds;      // as the rate file marks them; empty: unmarked
    std::string rateSource;                   // the rate file, or "--durations/--rates"
    std::optional<RateHistory> rateHistory;   // when the rates came from a file
    std::optional<std::int64_t> zeroStamp;    // the date-time of time 0, when the data carry date-times
    std::string zeroSource;                   // how time 0 was found
    std::vector<std::string> notes;
    std::vector<EditRecord> edits;
    DataQuality quality;                      // gaps, spikes, repeated times: found after the time shift
};

// Reads the gauge and the rates, puts both on one clock and applies the
// edits. Throws ModelError.
MeasuredTest loadMeasuredTest(const std::string& gaugeFile, const DataImportOptions& options);

// The edits of loadMeasuredTest on a test already loaded (shift, spikes
// dropped, cuts, decimation, in that order), each appended to test.edits;
// the data's quality is assessed after the shift (test.quality); a cut
// that removes nothing is warned of. Throws ModelError naming the option.
void applyEdits(MeasuredTest& test, const EditOptions& edits);

// The notes on points outside the flow periods: after the last one's end
// (not analysed) and at or before time 0 (the static time).
std::vector<std::string> pointsOutsideNotes(const MeasuredTest& test);

// The ends of the flow periods, formed as running sums from 0 in the same
// order as the library forms them, so that a point at a period's end
// belongs to that period here and there.
std::vector<double> periodEnds(const std::vector<FlowPeriod>& periods);

}  // namespace welltest::app
