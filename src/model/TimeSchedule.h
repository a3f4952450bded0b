// The logarithmic schedule of time nodes.
#pragma once

#include <vector>

#include <welltest/records.h>

namespace welltest {

// Fills timeTable (resized to the capacity of 1000 nodes) from index 0 and
// returns the index s of the last node, so that there are s + 1 nodes; 0
// when more than 1000 nodes would be needed (after writing the message).
//
// Node 1 is the power of ten of firstTime (its exponent truncated toward
// zero), and stepsPerDecade nodes fill every decade. Every period end of any
// well that falls strictly inside a step becomes a node, and the growth
// restarts from the smallest step after it. The last node is longestDuration.
int buildTimeSchedule(std::vector<double>& timeTable, int wellCount,
                      const std::vector<WellRecord>& wells, double stepsPerDecade,
                      double firstTime, double longestDuration);

}  // namespace welltest
