#include <cstdio>
#include <span>

#include <welltest/welltest.h>

#include "diagnostics/LogLogDiagnostics.h"

namespace {
// GBK, as every message of the library.
// "流动段编号错误"
constexpr char kBadPeriodNumber[] = "\xc1\xf7\xb6\xaf\xb6\xce\xb1\xe0\xba\xc5\xb4\xed\xce\xf3\n";
// "流动段产量与前一流动段相同，无法计算叠加时间"
constexpr char kEqualRates[] = "\xc1\xf7\xb6\xaf\xb6\xce\xb2\xfa\xc1\xbf\xd3\xeb\xc7\xb0\xd2\xbb\xc1\xf7\xb6\xaf\xb6\xce\xcf\xe0\xcd\xac\xa3\xac\xce\xde\xb7\xa8\xbc\xc6\xcb\xe3\xb5\xfe\xbc\xd3\xca\xb1\xbc\xe4\n";

void say(const char* line) {
    std::fputs(line, stdout);
    std::fflush(stdout);
}
}  // namespace

extern "C" WELLTEST_API bool logLogPre(const std::vector<welltest::DataPoint>* wellHistory,
                                       const int* periodNumber, const double* periodDurations,
                                       const double* periodRates, int periodCount,
                                       std::vector<welltest::DataPoint>* logLogPoints) {
    using welltest::LogLogStatus;
    const std::size_t count = periodCount > 0 ? static_cast<std::size_t>(periodCount) : 0;
    const LogLogStatus status = welltest::computeLogLogPoints(
        *wellHistory, *periodNumber, std::span<const double>(periodDurations, count),
        std::span<const double>(periodRates, count), *logLogPoints);
    switch (status) {
        case LogLogStatus::produced: return true;
        case LogLogStatus::periodOutOfRange: say(kBadPeriodNumber); return false;
        case LogLogStatus::equalRates: say(kEqualRates); return false;
        case LogLogStatus::tooFewPoints: return false;
    }
    return false;
}
