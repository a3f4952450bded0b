// The residuals and the Jacobian of a match at points of the scaled
// unknowns u, each forward run made once: a point the fit comes back to
// (the trial point it accepted, whose Jacobian it asks for next) is not run
// again. The P runs of a forward-difference Jacobian, and the base run when
// it is new, go side by side:
//
//   ∂r/∂u_j ≈ (r(u + h_j e_j) − r(u)) / h_j,
//
// with h_j taken backwards where the forward step would leave the bounds,
// or where the model there is refused (a fault moved out of the reservoir).
#pragma once

#include <map>
#include <string>
#include <vector>

#include <welltest/records.h>

#include "match/ForwardRuns.h"
#include "match/Misfit.h"
#include "match/ParameterSpace.h"

namespace welltest::app {

struct EvaluatedPoint {
    bool ok = false;
    std::vector<double> residuals;
    std::vector<DataPoint> history;  // the matched well's pressure at the time nodes
    ReservoirParams reservoir;
    std::string error;
    bool refused = false;
};

class MatchEvaluator {
public:
    MatchEvaluator(const ParameterSpace& parameters, const Misfit& misfit, ForwardRunner& runner, int well,
                   int maxRuns);

    // The point at u, run if new. A point that would exceed the cap on runs
    // is not run: ok is false and capReached() true.
    const EvaluatedPoint& at(const std::vector<double>& u);

    // Runs the point at u together with the steps of its Jacobian, all side
    // by side: a trial point the fit accepts then has its Jacobian ready,
    // so an iteration takes the time of one run, not two. What is not
    // cached already; the steps are left out where they would pass the cap.
    void speculate(const std::vector<double>& u);

    // Runs the points not cached already, side by side, as many as the
    // cap on runs leaves (a global stage's design).
    void runPoints(const std::vector<std::vector<double>>& points);

    // The Jacobian at u (rows: residuals, columns: parameters). False when
    // a run failed both ways or the cap was reached; error() says why.
    bool jacobian(const std::vector<double>& u, std::vector<std::vector<double>>& J);
    bool hasJacobianAt(const std::vector<double>& u) const { return !lastJacobianAt_.empty() && lastJacobianAt_ == u; }
    const std::vector<std::vector<double>>& lastJacobian() const { return lastJacobian_; }

    // For each parameter that moves the geometry, the noise σ that a new
    // mesh alone adds to the residuals (RMS), which the Jacobian's step must
    // stand out from; 0 for the others. From a second step of the same size
    // (the other way, or further on at a bound), the second difference
    //
    //   c = r(u + h) + r(u − h) − 2 r(u)
    //
    // is h² r″ (tiny) where the physics is smooth, and √6 σ where each of
    // its three meshes differs at random. Runs one model per such parameter
    // at u, the point of the last Jacobian, side by side; NaN where it fails.
    std::vector<double> meshNoise(const std::vector<double>& u);

    bool capReached() const { return capReached_; }
    // A cap of its own for a local fit of the global stage (at most the match's).
    void setCap(int maxRuns) {
        maxRuns_ = maxRuns;
        capReached_ = false;
    }
    const std::string& error() const { return error_; }
    int runs() const { return runner_.runs(); }

private:
    std::vector<EvaluatedPoint> runAll(const std::vector<std::vector<double>>& points);
    // The points of the steps of a Jacobian at u, and their directions.
    std::vector<std::vector<double>> steps(const std::vector<double>& u, std::vector<double>& direction) const;
    EvaluatedPoint evaluate(const ForwardOutcome& outcome) const;

    const ParameterSpace& parameters_;
    const Misfit& misfit_;
    ForwardRunner& runner_;
    int well_;
    int maxRuns_;
    std::map<std::vector<double>, EvaluatedPoint> points_;
    std::vector<double> lastJacobianAt_;
    std::vector<double> lastDirection_;  // of each step of that Jacobian
    std::vector<std::vector<double>> lastJacobian_;
    bool capReached_ = false;
    std::string error_;
    EvaluatedPoint refusedByCap_;
};

}  // namespace welltest::app
