// Edits of a measured series before its analysis: a time shift, cutting a
// range out, and decimation into log-spaced bins. Each returns what it did.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "data/GaugeImport.h"
#include "data/MeasuredTest.h"

namespace welltest::app {

// Adds `hours` to every time.
EditRecord shiftTimes(GaugeData& data, double hours);

// Removes the points from `from` to `to` h (both included).
EditRecord cutRange(GaugeData& data, double from, double to);

// Averages the points of each flow period (and of the static time before
// the first) in bins of equal width in log elapsed time, `perDecade` bins a
// decade; a point's count adds up the readings it stands for. The last
// point before each period start is kept as it is: it is the pressure the
// next period's change is taken from.
EditRecord decimate(GaugeData& data, const std::vector<FlowPeriod>& periods, int perDecade);

// "A,B" of --cut into (A, B); throws ModelError.
std::pair<double, double> parseRange(const std::string& text, const std::string& option);

}  // namespace welltest::app
