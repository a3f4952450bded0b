// What the history-match tests share: the readings a gauge would have made
// of a model's run, and the free parameters and fitted values by path.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "match/HistoryMatch.h"
#include "model/ModelFile.h"
#include "model/TimeNodes.h"

namespace welltest::matchtests {

// The points of a run's well history a gauge reads: time 0, then from the
// model's first reported time on after each change of the first well's rate
// (the nodes before it are the schedule's own, not readings).
inline std::vector<welltest::DataPoint> gaugeReadings(const nlohmann::json& model,
                                                      const std::vector<welltest::DataPoint>& history) {
    const double first = app::reportedFirstTime(app::parseModel(model.dump()));
    std::vector<double> changes{0.0};
    for (const auto& period : model["wells"][0]["flowPeriods"])
        changes.push_back(changes.back() + period["duration"].get<double>());
    std::vector<welltest::DataPoint> read;
    for (const welltest::DataPoint& p : history) {
        double since = p.x;
        for (double c : changes)
            if (c < p.x) since = p.x - c;
        if (p.x > 0.0 && since < first * (1.0 - 1e-9)) continue;
        read.push_back(p);
    }
    return read;
}

inline app::FreeParameter freeParameter(const std::string& path, double lower, double upper,
                                        std::optional<double> start = std::nullopt,
                                        std::optional<app::ParameterScale> scale = std::nullopt) {
    app::FreeParameter p;
    p.path = path;
    p.lower = lower;
    p.upper = upper;
    p.start = start;
    p.scale = scale;
    return p;
}

inline const app::FittedParameter& fittedParameter(const app::MatchResult& r, const std::string& path) {
    for (const app::FittedParameter& f : r.parameters)
        if (f.parameter.path == path) return f;
    throw std::runtime_error("no fitted parameter " + path);
}

}  // namespace welltest::matchtests
