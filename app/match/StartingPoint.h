// A match's start from the data's own straight lines, as `welltest data`
// draws them: k and S from the semilog line of radial flow, C from the
// unit slope of wellbore storage, with the model's formation and fluid.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "match/MatchSettings.h"
#include "match/MeasuredData.h"
#include "model/Model.h"

namespace welltest::app {

struct StraightLineStart {
    std::optional<double> permeability;  // mD
    std::optional<double> skin;
    std::optional<double> storage;       // m³/MPa
    std::vector<std::string> notes;      // where each came from, or why none did
};

// The straight lines of the last flow period that has a semilog line (the
// build-up, where there is one), C from its unit slope or else from the last
// period with one. `well` is the model's well the data measure; `window` the
// Bourdet derivative's L that finds the flat derivative.
// `semilog`, `unitSlope`: the lines' elapsed times (h) as an engineer
// gives them, in the period they are found in; none: found.
StraightLineStart straightLineStart(const MeasuredData& data, const std::vector<FlowPeriod>& periods,
                                    const Model& model, int well, double window,
                                    std::optional<std::pair<double, double>> semilog = std::nullopt,
                                    std::optional<std::pair<double, double>> unitSlope = std::nullopt,
                                    UnitSystem noteUnits = UnitSystem::metric);

// k, and the matched well's skin and storage, free without a start of
// their own, given the start of the straight lines above (the ranges of
// `settings` where it has them), held within their bounds; `notes` gets
// where each came from.
void startFromStraightLines(std::vector<FreeParameter>& free, const MeasuredData& data,
                            const std::vector<FlowPeriod>& periods, const Model& model, int well,
                            const MatchSettings& settings, std::vector<std::string>& notes,
                            UnitSystem noteUnits = UnitSystem::metric);  // C in the notes in the file's units

}  // namespace welltest::app
