// What may be wrong with a measured series, found before it is analysed:
// gaps in the record, spikes and repeated times.
//
// A gap is an interval between two readings longer than ten times the
// usual interval around it (the larger of the medians of the ten intervals
// before and after) and at least 0.1 h.
//
// A spike is a reading far from the local trend of its own flow period,
// in x = ln(elapsed time) where a period's response is smooth:
//   r_i = p_i − median_j( p_{i−j} + (p_{i+j} − p_{i−j}) (x_i − x_{i−j}) / (x_{i+j} − x_{i−j}) ),  j = 1 … 3,
// the median of the straight lines through its neighbours taken in pairs
// (a robust local trend that a single bad neighbour does not move). It is
// a spike when |r_i| exceeds both 10 σ, σ = 1.4826 · median |r| of the
// period (the noise), and 2 % of the period's pressure range, and its
// neighbours' residuals do not (a bend of the trend that the straight
// lines miss puts several readings in a row off it; a spike stands alone).
#pragma once

#include <string>
#include <vector>

#include "data/GaugeImport.h"
#include "model/Model.h"

namespace welltest::app {

struct DataGap {
    double from = 0.0, to = 0.0;  // h, the readings on either side
    int fromLine = 0, toLine = 0;
};

struct DataSpike {
    std::size_t index = 0;   // in the series
    double time = 0.0;       // h
    double deviation = 0.0;  // MPa, from the local trend
    int line = 0;
};

struct DataQuality {
    std::vector<DataGap> gaps;
    std::vector<DataSpike> spikes;
    int duplicatesAveraged = 0;  // readings merged into the one before, at the same time
    int outliersDropped = 0;     // spikes removed (--drop-outliers)
    bool assessed = false;       // found (the record as read); not yet: nothing is known
};

// The gaps and spikes of the series (times from the start of period 1);
// the periods set where a trend may not be taken across (a rate change).
DataQuality findDataQuality(const GaugeData& data, const std::vector<FlowPeriod>& periods);

// Removes the spikes from the series and counts them in the findings.
void dropOutliers(GaugeData& data, DataQuality& quality);

// The findings, one line each, for the console and summary.json.
std::vector<std::string> qualityLines(const DataQuality& quality);

}  // namespace welltest::app
