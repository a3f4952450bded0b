/*
 * Reads comma-separated numbers from command-line options and pairs a list of durations with a
 * list of rates into flow periods. Each list is parsed in full first, then the lengths are
 * compared, then each pair is checked in order, so the first mistake found ends the reading with
 * an error that names the option. parseNumberList knows nothing of periods and also serves the
 * time range of a cut.
 */
#include "data/FlowPeriodLists.h"

#include <cmath>
#include <cstdio>

#include "data/DelimitedText.h"
#include "data/RateHistory.h"
#include "model/ModelFile.h"
#include "output/NumberText.h"

namespace welltest::app {

namespace {

std::string number(double v) { return shortest(v); }

}  // namespace

std::vector<double> parseNumberList(const std::string& text, const std::string& option) {
    std::vector<double> out;
    std::size_t begin = 0;
    // Entries are counted from 1 for the messages. The loop ends after the entry with no comma
    // behind it, so "24," has an empty second entry and is refused, as is an empty text at entry
    // 1. A returned list therefore holds at least one number.
    for (int entry = 1;; ++entry) {
        const std::size_t comma = text.find(',', begin);
        std::string field = text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
        while (!field.empty() && field.front() == ' ') field.erase(field.begin());
        while (!field.empty() && field.back() == ' ') field.pop_back();
        if (field.empty())
            throw ModelError(option, "entry " + std::to_string(entry) + " is empty (in " + inQuotes(text) + ")");
        // The comma separates entries here, so numbers need a decimal point.
        const auto v = parseNumber(field, false);
        if (!v) throw ModelError(option, "entry " + std::to_string(entry) + ", " + inQuotes(field) + ", is not a finite number");
        out.push_back(*v);
        if (comma == std::string::npos) break;
        begin = comma + 1;
    }
    return out;
}

std::vector<FlowPeriod> flowPeriodsFromLists(const std::string& durationText, const std::string& rateText) {
    const std::vector<double> durations = parseNumberList(durationText, "--durations");
    const std::vector<double> rates = parseNumberList(rateText, "--rates");
    if (durations.size() != rates.size())
        throw ModelError("--rates", "needs one rate per duration (" + std::to_string(durations.size()) + " durations, " +
                                        std::to_string(rates.size()) + " rates)");
    if (durations.size() > static_cast<std::size_t>(kMaxFlowPeriods))
        throw ModelError("--durations", "at most " + std::to_string(kMaxFlowPeriods) + " flow periods are allowed (got " +
                                            std::to_string(durations.size()) + ")");
    std::vector<FlowPeriod> periods;
    for (std::size_t i = 0; i < durations.size(); ++i) {
        const std::string entry = "entry " + std::to_string(i + 1);
        // The lower limit also refuses zero and negative durations.
        if (!(durations[i] >= kShortestPeriod && durations[i] <= kLongestPeriod))
            throw ModelError("--durations", entry + " must be between 1 s (" + number(kShortestPeriod) + " h) and " +
                                                number(kLongestPeriod) + " h (got " + number(durations[i]) + ")");
        // Only the size is limited: a negative rate keeps its sign, and zero is accepted.
        if (std::fabs(rates[i]) > kLargestRate)
            throw ModelError("--rates", entry + " is beyond any well's rate, " + number(kLargestRate) + " m3/d (got " +
                                            number(rates[i]) + ")");
        // Compared exactly, and only with the period just before: 50,0,50 passes, 50,50 does not.
        if (i > 0 && rates[i] == rates[i - 1])
            throw ModelError("--rates", "period " + std::to_string(i + 1) + " has the rate of the period before; merge them");
        periods.push_back({durations[i], rates[i]});
    }
    return periods;
}

}  // namespace welltest::app
