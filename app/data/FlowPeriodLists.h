// Flow periods given on the command line as two lists, --durations 24,48
// --rates 50,0, read strictly: every entry a finite number, none left empty.
#pragma once

#include <string>
#include <vector>

#include "model/Model.h"

namespace welltest::app {

// The shortest and longest flow period accepted, h: a second is the finest
// rate change a test records; a hundred years is longer than any well
// lives. Beyond them the superposition time loses its meaning (1e-308 h
// gives an infinite one).
inline constexpr double kShortestPeriod = 1.0 / 3600.0;
inline constexpr double kLongestPeriod = 876000.0;

// "24,48" → {24, 48}. Throws ModelError naming `option` and the entry.
std::vector<double> parseNumberList(const std::string& text, const std::string& option);

// Checks the two lists (one rate per duration, durations in range, rates
// finite and below kLargestRate, no two neighbouring periods of one rate)
// and pairs them.
std::vector<FlowPeriod> flowPeriodsFromLists(const std::string& durations, const std::string& rates);

}  // namespace welltest::app
