// What a flow period of a gas test is for, as a rate file may mark it in a
// column of its own ("Kind", "Type" or "Test", or --rate-kind-column):
//
//   flow-after-flow      a flow of a sequence without shut-ins between
//   isochronal           a flow after a shut-in to the static pressure
//   modified isochronal  a flow after a shut-in as long as the flow
//   extended             the long (stabilised) flow of an isochronal test
//   shut-in              a period without flow
//
// An empty cell leaves its row unmarked; a file without the column leaves
// every period unmarked, and the deliverability recognises the test from
// its shut-ins.
#pragma once

#include <optional>
#include <string>

namespace welltest::app {

enum class PeriodKind { unmarked, flowAfterFlow, isochronal, modifiedIsochronal, extended, shutIn };

// The kind a cell names: case, spaces, hyphens and underscores aside
// ("Modified_Isochronal", "shut in", "build-up" …); none for another word.
std::optional<PeriodKind> periodKindNamed(const std::string& text);
const char* periodKindName(PeriodKind kind);  // "modified isochronal" …
std::string periodKindChoices();             // for messages
bool isFlowKind(PeriodKind kind);                  // a kind of flow (not shut-in, not unmarked)

}  // namespace welltest::app
