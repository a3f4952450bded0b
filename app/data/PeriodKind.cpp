/*
 * Matches the free text of a cell to a kind of test period by fixed lists of spellings, and gives
 * the kinds back as words for messages; readRateHistory then holds each kind against its row's
 * rate.
 */
#include "data/PeriodKind.h"

#include <cctype>

namespace welltest::app {

std::optional<PeriodKind> periodKindNamed(const std::string& text) {
    std::string key;
    for (char c : text)
        if (std::isalnum(static_cast<unsigned char>(c))) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A cell of nothing but spaces or a hyphen is also empty by now and counts as unmarked. A word
    // on none of the lists below gives nullopt instead, which readRateHistory turns into an error.
    if (key.empty()) return PeriodKind::unmarked;
    if (key == "flowafterflow" || key == "fafl" || key == "backpressure") return PeriodKind::flowAfterFlow;
    if (key == "isochronal") return PeriodKind::isochronal;
    if (key == "modifiedisochronal") return PeriodKind::modifiedIsochronal;
    if (key == "extended" || key == "extendedflow" || key == "stabilised" || key == "stabilized") return PeriodKind::extended;
    if (key == "shutin" || key == "buildup" || key == "shut") return PeriodKind::shutIn;
    return std::nullopt;
}

const char* periodKindName(PeriodKind k) {
    switch (k) {
        case PeriodKind::flowAfterFlow: return "flow-after-flow";
        case PeriodKind::isochronal: return "isochronal";
        case PeriodKind::modifiedIsochronal: return "modified isochronal";
        case PeriodKind::extended: return "extended";
        case PeriodKind::shutIn: return "shut-in";
        case PeriodKind::unmarked: break;
    }
    return "unmarked";
}

std::string periodKindChoices() {
    return "flow-after-flow, isochronal, modified isochronal, extended, shut-in, or empty";
}

// Unmarked counts as neither flow nor shut-in, so readRateHistory accepts it beside a rate of 0 or
// any other.
bool isFlowKind(PeriodKind k) { return k != PeriodKind::unmarked && k != PeriodKind::shutIn; }

}  // namespace welltest::app
