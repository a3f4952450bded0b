/*
 * Bridges the C interface to computeLogLogPoints, wrapping the raw period arrays in spans and
 * turning the returned status into a bool, with a written line for two of the three failures.
 */
#include <span>
#include <string>

#include <welltest/welltest.h>

#include "diagnostics/LogLogDiagnostics.h"
#include "model/ConsoleMessages.h"

namespace {
// "流动段编号错误", GBK.
constexpr const char* kBadPeriodNumber = "\xc1\xf7\xb6\xaf\xb6\xce\xb1\xe0\xba\xc5\xb4\xed\xce\xf3";
}  // namespace

extern "C" WELLTEST_API bool logLogPre(const std::vector<welltest::DataPoint>* wellHistory,
                                       const int* periodNumber, const double* periodDurations,
                                       const double* periodRates, int periodCount,
                                       std::vector<welltest::DataPoint>* logLogPoints) {
    using welltest::LogLogStatus;
    const int a = *periodNumber;
    // A negative count cast straight to size_t would become a huge span length; here −1 gives 0
    // and an empty span.
    const std::size_t count = periodCount > 0 ? static_cast<std::size_t>(periodCount) : 0;
    const LogLogStatus status = welltest::computeLogLogPoints(
        *wellHistory, a, std::span<const double>(periodDurations, count),
        std::span<const double>(periodRates, count), *logLogPoints);
    switch (status) {
        case LogLogStatus::produced: return true;
        case LogLogStatus::periodOutOfRange: welltest::writeLine(kBadPeriodNumber); return false;
        case LogLogStatus::equalRates:
            welltest::writeLine("welltest: flow period " + std::to_string(a) +
                                " has the rate of the period before it, so it has no superposition time");
            return false;
        // Fails without a line, so the caller has only the false result to go by.
        case LogLogStatus::tooFewPoints: return false;
    }
    // Reached only for a status outside the listed enumerators.
    return false;
}
