// The model, the match settings and the measured data of `welltest match`
// and `welltest overlay`: the model file's match block, with what the
// command line gives in its place.
#pragma once

#include <string>

#include "commands/Commands.h"
#include "match/HistoryMatch.h"

namespace welltest::app {

struct MatchInputs {
    MatchProblem problem;
    std::string dataFile;  // as opened
};

// Throws ModelError naming the field or option at fault.
MatchInputs readMatchInputs(const MatchInputOptions& options, const std::vector<std::string>& parameters);

}  // namespace welltest::app
