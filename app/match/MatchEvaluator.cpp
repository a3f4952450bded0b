/*
 * Turns forward runs into residuals and finite-difference derivatives, with a cache keyed by the
 * exact scaled vector between the callers and the runner. A request gathers the points it still
 * lacks and sends them as one batch through runAll, which fills the cache; the answer is then read
 * back from there. The number of runs is the runner's own count. A Jacobian that succeeds leaves
 * its point and step directions behind, and meshNoise returns zeros unless it is asked about that
 * same point.
 */
#include "match/MatchEvaluator.h"

#include <algorithm>
#include <cmath>

namespace welltest::app {

MatchEvaluator::MatchEvaluator(const ParameterSpace& parameters, const Misfit& misfit, ForwardRunner& runner,
                               int well, int maxRuns)
    : parameters_(parameters), misfit_(misfit), runner_(runner), well_(well), maxRuns_(maxRuns) {
    // The placeholder that at() returns by reference where the cache has no entry; its ok keeps
    // the default false.
    refusedByCap_.error = "the cap on forward runs was reached";
}

// A failed outcome passes on its error and refusal with no residuals. A single NaN or infinite
// residual fails the whole point, so that no difference is taken with it.
EvaluatedPoint MatchEvaluator::evaluate(const ForwardOutcome& outcome) const {
    EvaluatedPoint p;
    p.ok = outcome.ok;
    p.error = outcome.error;
    p.refused = outcome.refused;
    if (!outcome.ok) return p;
    p.history = outcome.history;
    p.reservoir = outcome.reservoir;
    p.residuals = misfit_.residuals(p.history);
    for (double r : p.residuals)
        if (!std::isfinite(r)) {
            p.ok = false;
            p.error = "the model's pressures give a residual that is not a number";
        }
    return p;
}

// Relies on the outcomes coming back in the order of the points, since each is stored under the
// vector at the same index. A run that failed without being refused is not stored, so a later
// request for that point runs it again.
std::vector<EvaluatedPoint> MatchEvaluator::runAll(const std::vector<std::vector<double>>& points) {
    std::vector<nlohmann::json> models;
    for (const auto& u : points) models.push_back(parameters_.modelAt(parameters_.fromScaled(u)));
    const std::vector<ForwardOutcome> outcomes = runner_.run(models, well_);
    std::vector<EvaluatedPoint> out;
    for (std::size_t i = 0; i < points.size(); ++i) {
        out.push_back(evaluate(outcomes[i]));
        // A run stopped by the cancel flag says nothing about the point.
        if (out.back().ok || out.back().refused) points_[points[i]] = out.back();
    }
    return out;
}

// With a cap of 50, the 50th run is still made and the 51st is turned down; cached points are
// served even then. The reference stays valid while other points are added, because a std::map
// does not move its elements.
const EvaluatedPoint& MatchEvaluator::at(const std::vector<double>& u) {
    const auto found = points_.find(u);
    if (found != points_.end()) return found->second;
    if (runs() + 1 > maxRuns_) {
        capReached_ = true;
        return refusedByCap_;
    }
    runAll({u});
    const auto run = points_.find(u);
    if (run != points_.end()) return run->second;
    refusedByCap_.error = runner_.cancelled() ? "cancelled" : "the run failed";
    return refusedByCap_;
}

std::vector<std::vector<double>> MatchEvaluator::steps(const std::vector<double>& u,
                                                       std::vector<double>& direction) const {
    const std::size_t P = parameters_.size();
    direction.assign(P, 1.0);
    std::vector<std::vector<double>> out;
    for (std::size_t j = 0; j < P; ++j) {
        const ResolvedParameter& p = parameters_.parameters()[j];
        const double upper = parameters_.toScaled(j, p.upper);
        // With an upper bound of 1.0, u = 0.98 and a step of 0.05, the forward point 1.03 is
        // outside, so the step goes back to 0.93. Bound and step are both in scaled units.
        direction[j] = u[j] + p.step <= upper ? 1.0 : -1.0;
        out.push_back(u);
        out.back()[j] += direction[j] * p.step;
    }
    return out;
}

void MatchEvaluator::runPoints(const std::vector<std::vector<double>>& points) {
    std::vector<std::vector<double>> batch;
    for (const auto& u : points)
        if (!points_.count(u) && std::find(batch.begin(), batch.end(), u) == batch.end()) batch.push_back(u);
    // setCap may put the cap below the runs already made; without the floor at 0 a negative room
    // would become a huge size. With a cap of 100 and 97 runs made, the first three of five new
    // points run.
    const int room = std::max(0, maxRuns_ - runs());
    if (static_cast<int>(batch.size()) > room) batch.resize(static_cast<std::size_t>(room));
    if (!batch.empty()) runAll(batch);
}

void MatchEvaluator::speculate(const std::vector<double>& u) {
    if (points_.count(u)) return;
    std::vector<double> direction;
    std::vector<std::vector<double>> batch{u};
    for (const auto& s : steps(u, direction))
        if (!points_.count(s)) batch.push_back(s);
    // The steps go all or none: u is first in the batch, so cutting it to one entry keeps the
    // trial point itself. With four parameters and three runs left, only u runs.
    if (runs() + static_cast<int>(batch.size()) > maxRuns_) batch.resize(1);
    if (runs() + 1 > maxRuns_) return;
    runAll(batch);
}

// On failure J may be partly filled and must not be used; the stored last Jacobian changes only on
// success.
bool MatchEvaluator::jacobian(const std::vector<double>& u, std::vector<std::vector<double>>& J) {
    const std::size_t P = parameters_.size();
    std::vector<double> direction;
    const std::vector<std::vector<double>> firstSteps = steps(u, direction);
    // Repeats the arithmetic of steps() exactly, so the vector matches its cache key bit for bit.
    // It reads direction by reference: once a sign is flipped below, it gives the point on the
    // other side.
    const auto stepped = [&](std::size_t j) {
        std::vector<double> v = u;
        v[j] += direction[j] * parameters_.parameters()[j].step;
        return v;
    };
    // The base and every step, side by side.
    std::vector<std::vector<double>> batch;
    if (!points_.count(u)) batch.push_back(u);
    for (const auto& s : firstSteps)
        if (!points_.count(s)) batch.push_back(s);
    // No partial batch here, as a Jacobian with a column missing is of no use. After speculate()
    // has run the base and the steps, the batch is empty and costs no runs.
    if (runs() + static_cast<int>(batch.size()) > maxRuns_) {
        capReached_ = true;
        error_ = "the cap on forward runs was reached";
        return false;
    }
    runAll(batch);
    const auto base = points_.find(u);
    if (base == points_.end() || !base->second.ok) {
        error_ = base == points_.end() ? (runner_.cancelled() ? "cancelled" : "the run failed") : base->second.error;
        return false;
    }
    // Steps the model refused: the other way.
    std::vector<std::vector<double>> retry;
    for (std::size_t j = 0; j < P; ++j) {
        const auto s = points_.find(stepped(j));
        // Only a refusal by the model turns the step round; a run that failed otherwise keeps its
        // direction and ends in the error below.
        if (s != points_.end() && !s->second.ok && s->second.refused) {
            direction[j] = -direction[j];
            if (!points_.count(stepped(j))) retry.push_back(stepped(j));
        }
    }
    if (!retry.empty()) {
        if (runs() + static_cast<int>(retry.size()) > maxRuns_) {
            capReached_ = true;
            error_ = "the cap on forward runs was reached";
            return false;
        }
        runAll(retry);
    }
    const std::vector<double>& r0 = base->second.residuals;
    J.assign(r0.size(), std::vector<double>(P, 0.0));
    for (std::size_t j = 0; j < P; ++j) {
        const auto s = points_.find(stepped(j));
        if (s == points_.end() || !s->second.ok) {
            error_ = "the step of " + parameters_.parameters()[j].label + " for the Jacobian could not be run: " +
                     (s == points_.end() ? std::string(runner_.cancelled() ? "cancelled" : "the run failed")
                                         : s->second.error);
            return false;
        }
        // h carries the sign of the direction, so a backward step gives the right slope: a
        // residual change of 0.01 over h = -0.05 is -0.2.
        const double h = direction[j] * parameters_.parameters()[j].step;
        for (std::size_t i = 0; i < r0.size(); ++i) J[i][j] = (s->second.residuals[i] - r0[i]) / h;
    }
    lastJacobianAt_ = u;
    lastJacobian_ = J;
    lastDirection_ = direction;
    return true;
}

std::vector<double> MatchEvaluator::meshNoise(const std::vector<double>& u) {
    const std::size_t P = parameters_.size();
    std::vector<double> noise(P, 0.0);
    if (!hasJacobianAt(u)) return noise;
    struct Second {
        std::size_t j;
        std::vector<double> first, second;
        bool central;
    };
    std::vector<Second> seconds;
    std::vector<std::vector<double>> batch;
    for (std::size_t j = 0; j < P; ++j) {
        const ResolvedParameter& p = parameters_.parameters()[j];
        if (!p.remeshes) continue;
        const double h = lastDirection_[j] * p.step;
        Second s{j, u, u, true};
        // The same point as the Jacobian's own step, so it is found in the cache and only the
        // second point needs a run.
        s.first[j] += h;
        s.second[j] -= h;
        const double lower = parameters_.toScaled(j, p.lower), upper = parameters_.toScaled(j, p.upper);
        // With a lower bound of 0, u = 0.02 and h = 0.05, the opposite point -0.03 is outside, so
        // the second point becomes 0.12, twice as far on the first side.
        if (s.second[j] < lower || s.second[j] > upper) {
            s.second[j] = u[j] + 2.0 * h;
            s.central = false;
        }
        if (!points_.count(s.second)) batch.push_back(s.second);
        seconds.push_back(std::move(s));
    }
    if (seconds.empty()) return noise;
    runAll(batch);
    const std::vector<double>& r0 = points_.at(u).residuals;
    for (const Second& s : seconds) {
        const auto a = points_.find(s.first), b = points_.find(s.second);
        if (a == points_.end() || b == points_.end() || !a->second.ok || !b->second.ok) {
            // NaN and not 0, because 0 stands for a parameter that does not move the mesh.
            noise[s.j] = std::nan("");
            continue;
        }
        double sum = 0.0;
        for (std::size_t i = 0; i < r0.size(); ++i) {
            // The weights 1, -2, 1 go to three equally spaced points. One-sided, the middle one is
            // the first step, not u, so the factor 2 moves to it.
            const double c = s.central ? a->second.residuals[i] + b->second.residuals[i] - 2.0 * r0[i]
                                       : b->second.residuals[i] - 2.0 * a->second.residuals[i] + r0[i];
            sum += c * c;
        }
        // Independent noise σ in the three runs gives c a variance of (1 + 1 + 4)σ², hence the 6:
        // an RMS of c of 0.0049 means σ = 0.002.
        noise[s.j] = std::sqrt(sum / r0.size() / 6.0);
    }
    return noise;
}

}  // namespace welltest::app
