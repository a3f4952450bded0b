/*
 * Estimates how far the parameters of a fit would move if the model were solved on a finer mesh
 * with finer time steps. A refined copy of the fitted model is run once at the same parameter
 * values, and the change of its residuals is turned into a parameter step through the Jacobian of
 * the fit, so no second fit is needed. Where the estimate cannot be made, the result carries a
 * reason and is not marked as estimated.
 */
#include "match/DiscretisationShift.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include <Eigen/Dense>

#include "geometry/GeometryBuilder.h"
#include "match/Misfit.h"
#include "model/ModelFile.h"
#include "model/TimeNodes.h"
#include "output/NumberText.h"

namespace welltest::app {

namespace {

constexpr double kMeshFactor = 1.5;  // nodes per direction
constexpr int kStepFactor = 2;       // steps per decade
// Caps the first trial: 300 steps per decade are tried at 500, not 600.
constexpr int kMaxStepsPerDecade = 500;

}  // namespace

// Parses the document first, so that sizes left to defaults are refined too. The caller's document
// stays unchanged, and `shown` affects only the units of the description.
RefinedModel refinedModel(const nlohmann::json& model, UnitSystem shown) {
    const Model parsed = parseModel(model.dump());
    RefinedModel out;
    out.document = model;
    nlohmann::json& mesh = out.document["mesh"];
    if (!mesh.is_object()) mesh = nlohmann::json::object();
    // Sizes as the geometry resolves them from the model, each 1.5 times smaller.
    const Geometry geometry = buildGeometry(parsed);
    const MeshControls& m = geometry.mesh;
    double smallestRadius = 0.0;
    for (const Well& w : parsed.wells)
        if (w.radius > 0.0) smallestRadius = smallestRadius > 0.0 ? std::min(smallestRadius, w.radius) : w.radius;
    // Without a size of its own, a well's spacing is its circumference over its segments: radius
    // 0.1 and 32 segments give about 0.0196, written as 0.0131. The smallest radius sets it for
    // all wells. Zero means no size is known, and the key is not written.
    const double wellSize =
        m.wellSize > 0.0 ? m.wellSize : (smallestRadius > 0.0 ? 2.0 * std::numbers::pi * smallestRadius / m.wellSegments : 0.0);
    mesh["farSize"] = m.farSize / kMeshFactor;
    if (wellSize > 0.0) mesh["wellSize"] = wellSize / kMeshFactor;
    if (m.fractureSize > 0.0) mesh["fractureSize"] = m.fractureSize / kMeshFactor;
    const int segments = std::min(512, static_cast<int>(std::lround(m.wellSegments * kMeshFactor)));
    mesh["wellSegments"] = segments;
    // The root makes three new rings grow as much as two old ones: 1.5 becomes about 1.31. The
    // floor takes over for small ratios, as 1.3 would give 1.19.
    const double ratio = std::max(1.2, std::pow(m.ringRatio, 1.0 / kMeshFactor));
    mesh["ringRatio"] = ratio;
    const auto length = [&](double v) { return significant(fromMetric(v, Quantity::length, shown)); };
    out.description = "1.5x nodes per direction (farSize " + length(m.farSize) + " -> " + length(m.farSize / kMeshFactor) +
                      " " + unitName(Quantity::length, shown) + ", wellSegments " + std::to_string(m.wellSegments) +
                      " -> " + std::to_string(segments) + ", ringRatio " + significant(m.ringRatio) + " -> " +
                      significant(ratio) + ")";
    // Twice the steps per decade, or as many as the library's nodes hold.
    const int steps = parsed.schedule.stepsPerDecade;
    // Each refusal halves the gain over the present steps: from 100 the trials are 200, 150, 125,
    // 112, 106, 103 and 101. The first one accepted is returned.
    for (int s = std::min(kMaxStepsPerDecade, kStepFactor * steps); s > steps; s = steps + (s - steps) / 2) {
        nlohmann::json trial = out.document;
        trial["schedule"]["stepsPerDecade"] = s;
        try {
            // Called only to see whether it throws; the nodes are dropped.
            plannedTimeNodes(parseModel(trial.dump()));
        } catch (const ModelError&) {
            continue;
        }
        out.document = std::move(trial);
        out.description += ", " + std::string(s == kStepFactor * steps ? "2x" : "more") + " steps per decade (" +
                           std::to_string(steps) + " -> " + std::to_string(s) + ")";
        return out;
    }
    out.description += "; steps per decade left at " + std::to_string(steps) +
                       " (the library's 1000 time nodes hold no more)";
    return out;
}

// Needs J and residuals from the same fit, one row per residual and one column per parameter in
// the order of `parameters`.
DiscretisationEstimate estimateDiscretisationShift(const nlohmann::json& fitted, const ParameterSpace& parameters,
                                                   const MeasuredData& data, const std::vector<FlowPeriod>& periods,
                                                   const MatchSettings& settings, int well,
                                                   const std::vector<std::vector<double>>& J,
                                                   const std::vector<double>& residuals, ForwardRunner& runner,
                                                   UnitSystem shown) {
    const auto started = std::chrono::steady_clock::now();
    DiscretisationEstimate e;
    const std::size_t P = parameters.size();
    if (J.empty() || J.size() != residuals.size()) {
        e.reason = "no Jacobian at the fit";
        return e;
    }
    RefinedModel refined;
    std::vector<double> fine;
    try {
        refined = refinedModel(fitted, shown);
        const Model model = parseModel(refined.document.dump());
        std::vector<std::string> notes;
        const Misfit misfit(data, periods, plannedTimeNodes(model), reportedFirstTime(model), settings, notes);
        const std::vector<ForwardOutcome> run = runner.run({refined.document}, well);
        // Counted before the outcome is looked at, so a failed run is reported as a run too.
        e.runs = 1;
        if (!run.at(0).ok) {
            e.reason = "the refined model (" + refined.description + ") could not be run: " + run[0].error;
            return e;
        }
        fine = misfit.residuals(run[0].history);
    } catch (const ModelError& error) {
        e.reason = std::string("the refined model was refused: ") + error.what();
        return e;
    }
    // Residuals are subtracted one by one below, which makes sense only if both runs compare the
    // same points.
    if (fine.size() != residuals.size()) {
        e.reason = "the refined model compares another set of data points";
        return e;
    }
    const Eigen::Index n = static_cast<Eigen::Index>(residuals.size());
    Eigen::MatrixXd A(n, static_cast<Eigen::Index>(P));
    Eigen::VectorXd d(n);
    for (Eigen::Index i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < P; ++j) A(i, static_cast<Eigen::Index>(j)) = J[i][j];
        d(i) = fine[i] - residuals[i];
    }
    // Directions the data do not see get no shift (as the intervals do).
    Eigen::JacobiSVD<Eigen::MatrixXd> svd(A, Eigen::ComputeThinU | Eigen::ComputeThinV);
    // Relative to the largest singular value; smaller directions are treated as zero.
    svd.setThreshold(1e-8);
    // Near the fit the refined residuals change by d + J·step, and the least-squares step
    // cancelling d has the opposite sign. With J = (1, 2) and d = (0.2, 0.4) it is -1.0 / 5 =
    // -0.2.
    const Eigen::VectorXd step = -svd.solve(d);
    e.shift.assign(step.data(), step.data() + step.size());
    for (double& v : e.shift)
        if (!std::isfinite(v)) v = 0.0;
    e.estimated = true;
    // On success the reason holds the description of the refinement instead of a failure.
    e.reason = refined.description;
    e.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return e;
}

}  // namespace welltest::app
