#include "match/HistoryMatch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <ceres/ceres.h>

#include <welltest/unit_constants.h>

#include "geometry/GeometryBuilder.h"
#include "match/ForwardRuns.h"
#include "match/GlobalStart.h"
#include "match/MatchReport.h"
#include "match/MatchEvaluator.h"
#include "match/MatchInFileUnits.h"
#include "match/ParameterStatistics.h"
#include "match/StartingPoint.h"
#include "match/StoppingRule.h"
#include "mesh/MeshedModel.h"
#include "model/ModelFile.h"
#include "model/TimeNodes.h"
#include "output/NumberText.h"
#include "run/ReportedResults.h"

namespace welltest::app {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// With r = √(w/N)·e the cost is χ²·s²/2, so a relative change of the cost
// of c is a change of χ² of about c·(n − P): below 0.1 no parameter moves
// by a noticeable share of its standard error.
constexpr double kChiSquareTolerance = 0.1;
// Steps refused in a row, each within the parameters' uncertainty, after
// which a fit with a parameter that moves the geometry stops: every trial
// point then has a mesh of its own, whose differences from the current one
// outweigh what is left to gain.
constexpr int kRefusedStepsOnNewMeshes = 3;
// ... but only where a Gauss–Newton step would move the parameters by no
// more than this many standard errors: farther, the refusals are no noise.
constexpr double kMeshNoiseStandardErrors = 3.0;
// The change of the pressures by a Jacobian's step must exceed the mesh's
// own noise by this factor for the data to be said to see the parameter.
constexpr double kMeshNoiseMargin = 3.0;


// The cancel flag, which a signal handler may set.
bool isSet(const int* flag) { return flag && std::atomic_ref<const int>(*flag).load(std::memory_order_relaxed) != 0; }

double since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

Point wellCentre(const Well& w) {
    if (w.kind != WellKind::multiFractured) return w.location;
    Point c;
    for (const Point& p : w.path) {
        c.x += p.x / w.path.size();
        c.y += p.y / w.path.size();
    }
    return c;
}

Model parseDocument(const nlohmann::json& document, const std::string& what) {
    try {
        return parseModel(document.dump());
    } catch (const ModelError& e) {
        throw ModelError(e.path(), std::string(e.what()).substr(e.path().empty() ? 0 : e.path().size() + 2) + " (" +
                                       what + ")");
    }
}

// Fields whose change would change the time schedule, and so which data
// points can be compared.
void refuseScheduleParameters(const std::vector<FreeParameter>& parameters) {
    for (const FreeParameter& p : parameters)
        if (p.path.rfind("/schedule/", 0) == 0 ||
            (p.path.find("/flowPeriods/") != std::string::npos && p.path.ends_with("/duration")))
            throw ModelError(p.path, "cannot be a free parameter: the time schedule must stay the same during a match");
}

// Each bound, with the other parameters at their start, must give a model
// the model file's ranges take: otherwise every trial beyond the range
// would fail and the fit would stall there without saying why.
void refuseBoundsOutsideRanges(const ParameterSpace& space, const std::vector<FreeParameter>& given) {
    const std::vector<double> start = space.startValues();
    for (std::size_t j = 0; j < space.size(); ++j) {
        const ResolvedParameter& p = space.parameters()[j];
        for (const bool upper : {false, true}) {
            std::vector<double> at = start;
            at[j] = upper ? p.upper : p.lower;
            try {
                parseModel(space.modelAt(at).dump());
            } catch (const ModelError& e) {
                const bool stated = upper ? given[j].upper.has_value() : given[j].lower.has_value();
                throw ModelError(p.path, std::string("its bound ") + (upper ? "max " : "min ") + significant(at[j]) +
                                             (stated ? "" : " (the default, a factor 100 from the start)") +
                                             " gives a model the model file refuses: " + e.what() +
                                             "; give bounds within it");
            }
        }
    }
}

// The initial pressure free from the static record before the first rate,
// unless named or held; bounded a margin of the largest change of the data
// (at least 1 MPa) around the record.
void freeInitialPressureFromRecord(std::vector<FreeParameter>& free, const MeasuredData& data,
                                   const std::vector<FlowPeriod>& periods, const MatchSettings& settings,
                                   std::vector<std::string>& notes, UnitSystem shown) {
    if (!settings.freeInitialPressure || free.empty()) return;
    for (const FreeParameter& p : free)
        if (p.path == "/reservoir/initialPressure") return;
    const std::optional<double> record = staticPressure(data, periods);
    if (!record || !(*record > 0.0)) return;
    double reach = 0.0;
    for (double p : data.pressure) reach = std::max(reach, std::fabs(p - *record));
    const double margin = std::max(1.0, 2.0 * reach);
    FreeParameter p;
    p.path = "/reservoir/initialPressure";
    p.lower = std::max(*record - margin, 0.5 * *record);
    p.upper = *record + margin;
    p.scale = ParameterScale::linear;
    p.start = *record;
    // A unit of u a tenth of the data's largest change: with 30 MPa (the
    // value's own size) it would be the best-seen unknown by far, and the
    // damping that follows from it would hold k, S and C still; started at
    // the record, it has little to move while they fit.
    p.typical = std::max(0.01, 0.1 * reach);
    free.push_back(p);
    notes.push_back("pi is free, started from the data's static record before the first rate (" +
                    significant(fromMetric(*record, Quantity::pressure, shown)) + " " + unitName(Quantity::pressure, shown) +
                    "); --hold-initial-pressure (\"freeInitialPressure\": false) holds the model's");
}

}  // namespace

namespace {

// `noteUnits`: the units of the model file, which notes quote.
MatchSetup prepareInMetric(const MatchProblem& problem, bool allowNoParameters,
                           UnitSystem noteUnits = UnitSystem::metric) {
    const MatchSettings& s = problem.settings;
    checkMatchableData(problem.data, !allowNoParameters);
    if (!allowNoParameters && s.parameters.empty())
        throw ModelError("match.parameters", "no free parameters: name at least one (in the match block or with --parameter)");
    refuseScheduleParameters(s.parameters);

    nlohmann::json document = problem.model;
    const Model given = parseDocument(document, "the model file");
    int well = 0;
    if (!s.well.empty()) {
        well = -1;
        std::string names;
        for (std::size_t i = 0; i < given.wells.size(); ++i) {
            if (given.wells[i].name == s.well) well = static_cast<int>(i);
            names += (i ? ", " : "") + given.wells[i].name;
        }
        if (well < 0) throw ModelError("match.well", "no well is called \"" + s.well + "\" (wells: " + names + ")");
    }
    if (!problem.data.periods.empty()) {
        nlohmann::json periods = nlohmann::json::array();
        // The measured rates are the program's (m³/d); the document is in
        // its own units and is converted as it is parsed.
        const Quantity rate = given.fluid.gas ? Quantity::gasRate : Quantity::liquidRate;
        for (const FlowPeriod& p : problem.data.periods)
            periods.push_back({{"duration", p.duration}, {"rate", fromMetric(p.rate, rate, given.units)}});
        document["wells"][well]["flowPeriods"] = periods;
    }

    // The flow periods the data answer: the measured ones, else the model's.
    const Model withRates = parseDocument(document, "the model file with the measured rates");
    const Well* answers = logLogSchedule(withRates, static_cast<std::size_t>(well));
    std::vector<std::string> notes = problem.data.notes;
    std::vector<FreeParameter> free = s.parameters;
    // k, S and C that the data's straight lines are asked for: those they
    // do not give have no start (the global stage's, GlobalStart.h).
    std::vector<bool> sought(free.size(), false);
    if (s.startFromData) {
        const std::string w = "/wells/" + std::to_string(well) + "/";
        for (std::size_t j = 0; j < free.size(); ++j)
            sought[j] = !free[j].start && !free[j].keepModelStart &&
                        (free[j].path == "/reservoir/permeability" || free[j].path == w + "skin" ||
                         free[j].path == w + "storage");
    }
    if (s.startFromData) startFromStraightLines(free, problem.data, (answers ? *answers : withRates.wells[well]).flowPeriods,
                                                withRates, well, s, notes, noteUnits);

    freeInitialPressureFromRecord(free, problem.data, (answers ? *answers : withRates.wells[well]).flowPeriods, s,
                                  notes, noteUnits);
    std::vector<bool> unstarted(free.size(), false);
    for (std::size_t j = 0; j < sought.size(); ++j) unstarted[j] = sought[j] && !free[j].start;
    ParameterSpace parameters(document, free, wellCentre(given.wells[well]));
    const nlohmann::json startDocument = parameters.modelAt(parameters.startValues());
    Model start = parseDocument(startDocument, "the model at the start of the match");
    checkedGeometry(start);  // a geometry that cannot be built or meshed is refused now, not after the first run
    refuseBoundsOutsideRanges(parameters, free);
    parameters.findRemeshing([](const nlohmann::json& a, const nlohmann::json& b) {
        try {
            return sameMeshInput(buildGeometry(parseModel(a.dump())), buildGeometry(parseModel(b.dump())));
        } catch (const ModelError&) {
            return false;
        }
    });

    // The start and its Jacobian, one iteration, and a run per parameter
    // that moves the geometry for the mesh's noise.
    const int P = static_cast<int>(parameters.size());
    int least = P + 2;
    for (const ResolvedParameter& p : parameters.parameters()) least += p.remeshes;
    if (!allowNoParameters && s.maxRuns < least)
        throw ModelError("match.maxRuns", "must allow at least " + std::to_string(least) + " runs for " +
                                              std::to_string(P) + " free parameters (got " + std::to_string(s.maxRuns) +
                                              ")");

    const Well* source = logLogSchedule(start, static_cast<std::size_t>(well));
    if (!source && !s.logLog.periods.empty())
        throw ModelError("match.logLog", "well " + start.wells[well].name +
                                             " does not flow and several wells do: its log-log data have no single "
                                             "rate history to be taken against");
    std::vector<FlowPeriod> periods = (source ? *source : start.wells[well]).flowPeriods;
    Misfit misfit(problem.data, periods, plannedTimeNodes(start), reportedFirstTime(start), s, notes);
    std::vector<std::string> warnings;
    bool initialPressureFree = false;
    for (const FreeParameter& p : s.parameters) initialPressureFree |= p.path == "/reservoir/initialPressure";
    if (!initialPressureFree)
        if (const std::optional<std::string> w =
                heldInitialPressureWarning(problem.data, periods, start.reservoir.initialPressure, noteUnits))
            warnings.push_back(*w);
    std::vector<ResolvedParameter> shown = parameters.parameters();
    return MatchSetup{std::move(document), std::move(start), well, std::move(periods),
                      std::move(parameters), std::move(misfit), std::move(notes), std::move(warnings),
                      std::move(unstarted), std::move(shown)};
}

}  // namespace

MatchSetup prepareMatch(const MatchProblem& problem, bool allowNoParameters) {
    // A model as it is (an overlay) is read in its units as `run` reads it;
    // a fit goes in metric units, its parameters shown in the file's.
    if (problem.settings.parameters.empty()) return prepareInMetric(problem, allowNoParameters);
    const FileUnits units = fileUnitsOf(problem.model);
    if (units.system == UnitSystem::metric) return prepareInMetric(problem, allowNoParameters);
    MatchSetup setup = prepareInMetric(metricProblem(problem, units), allowNoParameters, units.system);
    for (ResolvedParameter& p : setup.shown) p = inFileUnits(p, units);
    setup.fileUnits = units.system;
    return setup;
}

namespace {

// The cost function Ceres sees: residuals, and their Jacobian when asked.
class MatchCost : public ceres::CostFunction {
public:
    // `speculate`: a trial point is run with its Jacobian's steps, side by
    // side (worth it when the runs of a Jacobian go at once).
    MatchCost(MatchEvaluator& evaluator, int parameters, int residuals, bool speculate)
        : evaluator_(evaluator), P_(parameters), speculate_(speculate) {
        set_num_residuals(residuals);
        mutable_parameter_block_sizes()->push_back(parameters);
    }

    bool Evaluate(double const* const* parameters, double* residuals, double** jacobians) const override {
        const std::vector<double> u(parameters[0], parameters[0] + P_);
        if (jacobians && jacobians[0]) {
            std::vector<std::vector<double>> J;
            if (!evaluator_.jacobian(u, J)) return false;
            for (std::size_t i = 0; i < J.size(); ++i)
                for (int j = 0; j < P_; ++j) jacobians[0][i * P_ + j] = J[i][j];
        } else {
            lastTrial_ = u;
            if (speculate_) evaluator_.speculate(u);
        }
        const EvaluatedPoint& point = evaluator_.at(u);
        if (!point.ok) return false;
        std::copy(point.residuals.begin(), point.residuals.end(), residuals);
        return true;
    }

    // The last point asked for without its Jacobian: a trial point.
    const std::vector<double>& lastTrial() const { return lastTrial_; }

private:
    MatchEvaluator& evaluator_;
    int P_;
    bool speculate_;
    mutable std::vector<double> lastTrial_;
};

// A line per iteration, the cap on runs, and the cancel flag.
class MatchCallback : public ceres::IterationCallback {
public:
    MatchCallback(const MatchSetup& setup, MatchEvaluator& evaluator, const MatchCost& cost, const double* u,
                  int maxRuns, const MatchControl& control, std::chrono::steady_clock::time_point start,
                  StoppingRule& rule)
        : setup_(setup), evaluator_(evaluator), cost_(cost), u_(u), maxRuns_(maxRuns), control_(control),
          start_(start), rule_(rule) {
        for (std::size_t j = 0; j < setup.parameters.size(); ++j) {
            const ResolvedParameter& p = setup.parameters.parameters()[j];
            lower_.push_back(setup.parameters.toScaled(j, p.lower));
            upper_.push_back(setup.parameters.toScaled(j, p.upper));
        }
    }

    ceres::CallbackReturnType operator()(const ceres::IterationSummary& summary) override {
        const std::size_t P = setup_.parameters.size();
        accepted_.assign(u_, u_ + P);
        iterations_ = summary.iteration;
        if (control_.progress) {
            MatchProgress p;
            p.iteration = summary.iteration;
            p.improved = summary.iteration == 0 || summary.step_is_successful;
            p.rms = std::sqrt(2.0 * summary.cost / setup_.misfit.totalWeight());
            p.values = setup_.parameters.fromScaled(accepted_);
            p.forwardRuns = evaluator_.runs();
            p.seconds = since(start_);
            control_.progress(p);
        }
        if (isSet(control_.cancel)) return ceres::SOLVER_ABORT;
        // The stopping rule, on the gradient and the Gauss-Newton step at
        // the accepted point (whose Jacobian Ceres has asked for).
        if (summary.iteration == 0 || summary.step_is_successful) {
            std::vector<std::vector<double>> J;
            if (evaluator_.hasJacobianAt(accepted_)) J = evaluator_.lastJacobian();
            else if (!evaluator_.jacobian(accepted_, J)) return ceres::SOLVER_CONTINUE;  // Ceres meets the failure itself
            const GaussNewtonGain at =
                gaussNewtonGain(J, evaluator_.at(accepted_).residuals, accepted_, lower_, upper_);
            if (summary.iteration == 0) rule_.start(at);
            else if (rule_.accepted(at)) return ceres::SOLVER_TERMINATE_SUCCESSFULLY;
        } else if (rule_.refused()) {
            return ceres::SOLVER_TERMINATE_SUCCESSFULLY;
        }
        // Steps refused though smaller than the parameters' own uncertainty
        // are the mesh noise's doing; a larger step refused is the trust
        // region's ordinary shrinking.
        const bool withinNoise = summary.iteration > 0 && !summary.step_is_successful && withinUncertainty();
        refusedInARow_ = withinNoise ? refusedInARow_ + 1 : 0;
        if (refusedInARow_ >= kRefusedStepsOnNewMeshes && remeshes()) {
            meshNoiseStop_ = true;
            return ceres::SOLVER_TERMINATE_SUCCESSFULLY;
        }
        // The next iteration needs a trial run and, if it is taken, a Jacobian.
        if (evaluator_.runs() + 1 + static_cast<int>(P) + reserved() > maxRuns_) {
            capStop_ = true;
            return ceres::SOLVER_TERMINATE_SUCCESSFULLY;
        }
        return ceres::SOLVER_CONTINUE;
    }

    const std::vector<double>& accepted() const { return accepted_; }
    bool capStop() const { return capStop_; }
    bool meshNoiseStop() const { return meshNoiseStop_; }
    int iterations() const { return iterations_; }

private:
    const MatchSetup& setup_;
    MatchEvaluator& evaluator_;
    const MatchCost& cost_;
    const double* u_;
    int maxRuns_;
    const MatchControl& control_;
    std::chrono::steady_clock::time_point start_;
    StoppingRule& rule_;
    std::vector<double> lower_, upper_;  // the bounds in u
    bool remeshes() const { return reserved() > 0; }
    // Whether the last trial moved every parameter by less than twice its
    // standard error at the current point.
    bool withinUncertainty() {
        const std::vector<double>& trial = cost_.lastTrial();
        if (!evaluator_.hasJacobianAt(accepted_) || trial.size() != accepted_.size()) return false;
        const ParameterStatistics stats =
            parameterStatistics(evaluator_.lastJacobian(), evaluator_.at(accepted_).residuals);
        for (std::size_t j = 0; j < trial.size(); ++j)
            if (std::fabs(trial[j] - accepted_[j]) > 2.0 * stats.standardError[j]) return false;
        return true;
    }
    // Runs kept for the mesh noise of the intervals.
    int reserved() const {
        int r = 0;
        for (const ResolvedParameter& p : setup_.parameters.parameters()) r += p.remeshes;
        return r;
    }

    std::vector<double> accepted_;
    bool capStop_ = false;
    bool meshNoiseStop_ = false;
    int refusedInARow_ = 0;
    int iterations_ = 0;
};

}  // namespace

namespace {

// One fit by Levenberg-Marquardt from u, and why it stopped.
struct LocalFit {
    bool ran = false;          // the start and its Jacobian could be run
    std::string error;         // why not
    std::vector<double> u;     // the last accepted point
    MatchStop stop = MatchStop::failed;
    std::string stopReason;
    int iterations = 0;
    double cost = kInfinity;   // the sum of squared residuals at u
};

double sumOfSquares(const std::vector<double>& r) {
    double sum = 0.0;
    for (double v : r) sum += v * v;
    return sum;
}

// A converged fit before one that stopped otherwise, then the lower misfit.
bool better(const LocalFit& a, const LocalFit& b) {
    if (!b.ran) return a.ran;
    if (!a.ran) return false;
    const bool ca = a.stop == MatchStop::converged, cb = b.stop == MatchStop::converged;
    if (ca != cb) return ca;
    return a.cost < b.cost;
}

LocalFit localFit(const MatchSetup& setup, const MatchSettings& s, MatchEvaluator& evaluator, ForwardRunner& runner,
                  const MatchControl& control, std::chrono::steady_clock::time_point started, std::vector<double> u,
                  int cap) {
    const int P = static_cast<int>(setup.parameters.size());
    const int n = static_cast<int>(setup.misfit.size());
    const auto cancelled = [&] { return isSet(control.cancel); };
    // The start, with its Jacobian: a model that cannot be run stops here
    // with its own message.
    LocalFit result;
    std::vector<std::vector<double>> J;
    // The fit's own cap before its first run: the one before it may have
    // ended at its cap, which would refuse this start's Jacobian.
    evaluator.setCap(cap);
    if (!evaluator.jacobian(u, J)) {
        if (cancelled()) throw std::runtime_error("the match was cancelled");
        result.error = evaluator.error();
        return result;
    }
    result.ran = true;

    // With the P + 1 runs of a trial point and its steps going at once, the
    // steps cost no time; run one at a time, they would cost P runs' time
    // for every step the fit refuses.
    MatchCost cost(evaluator, P, n, runner.parallel() >= P + 1);
    ceres::Problem::Options problemOptions;
    problemOptions.cost_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
    ceres::Problem ceresProblem(problemOptions);
    ceresProblem.AddResidualBlock(&cost, nullptr, u.data());
    for (int j = 0; j < P; ++j) {
        const ResolvedParameter& p = setup.parameters.parameters()[j];
        ceresProblem.SetParameterLowerBound(u.data(), j, setup.parameters.toScaled(j, p.lower));
        ceresProblem.SetParameterUpperBound(u.data(), j, setup.parameters.toScaled(j, p.upper));
    }
    const double tolerance = s.tolerance.value_or(kChiSquareTolerance / std::max(1, n - P));
    StoppingRule rule(tolerance, n - P);
    MatchCallback callback(setup, evaluator, cost, u.data(), cap, control, started, rule);
    ceres::Solver::Options options;
    options.minimizer_type = ceres::TRUST_REGION;
    options.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
    options.linear_solver_type = ceres::DENSE_QR;
    options.max_num_iterations = s.maxIterations;
    // Convergence is the stopping rule's (StoppingRule.h), judged in the
    // callback: Ceres' own tests are off, its relative-cost test having
    // taken a heavily damped first step, which barely lowers the cost, for
    // a minimum. What Ceres still ends on (a step of exactly nothing, a
    // trust region shrunk to nothing) is a stall, not a convergence.
    options.function_tolerance = 0.0;
    options.parameter_tolerance = 0.0;
    options.gradient_tolerance = 0.0;
    // Levenberg's damping, (JᵀJ + μI) δ = −Jᵀr, in the scaled unknowns,
    // where a unit is a factor e (or a typical size) for every parameter:
    // a parameter the data hardly see moves little until the others fit.
    // Marquardt's diag(JᵀJ) would instead let such a parameter (a fault
    // far off) run to its bound in the first step and stay there, where
    // its sensitivity is nil. μ starts at a tenth of the largest diagonal
    // of JᵀJ, so that the best-seen parameter takes nearly a Gauss-Newton
    // step.
    options.jacobi_scaling = false;
    options.min_lm_diagonal = 1.0;
    options.max_lm_diagonal = 1.0;
    double largest = 0.0;
    for (int j = 0; j < P; ++j) {
        double d = 0.0;
        for (const auto& row : J) d += row[j] * row[j];
        largest = std::max(largest, d);
    }
    options.initial_trust_region_radius = largest > 0.0 ? 10.0 / largest : 1.0;
    // Bounds are kept by projecting each step onto them. Ceres's projected
    // line search would ask for a gradient, so a whole Jacobian, at every
    // trial point: P runs where one does.
    options.max_num_line_search_step_size_iterations = 0;
    options.num_threads = 1;  // the forward runs are what goes side by side
    options.logging_type = ceres::SILENT;
    options.minimizer_progress_to_stdout = false;
    options.update_state_every_iteration = true;
    options.callbacks.push_back(&callback);
    ceres::Solver::Summary summary;
    ceres::Solve(options, &ceresProblem, &summary);
    if (cancelled()) throw std::runtime_error("the match was cancelled");

    // The last accepted point, whose Jacobian is known: Ceres may end on a
    // trial it did not take (a step below the parameter tolerance), and
    // leaves the parameters alone when it fails.
    if (!callback.accepted().empty()) u = callback.accepted();
    result.u = u;
    result.iterations = callback.iterations();
    if (const EvaluatedPoint& at = evaluator.at(u); at.ok) result.cost = sumOfSquares(at.residuals);
    const auto stopped = [&](MatchStop stop, std::string reason) {
        result.stop = stop;
        result.stopReason = std::move(reason);
    };
    const std::string remaining = rule.remainingGain().empty() ? "" : ": " + rule.remainingGain();
    if (rule.converged()) {
        stopped(MatchStop::converged, "converged: " + rule.reason());
    } else if (summary.termination_type == ceres::USER_SUCCESS && callback.meshNoiseStop()) {
        if (rule.acceptedSteps() > 0 && rule.remainingStandardErrors() <= kMeshNoiseStandardErrors)
            stopped(MatchStop::converged,
                    "converged: " + std::to_string(kRefusedStepsOnNewMeshes) +
                        " steps in a row, each smaller than the parameters' uncertainty, made the misfit worse; with a "
                        "parameter that moves the geometry each step is run on a new mesh, whose own differences now "
                        "outweigh the gain");
        else if (rule.acceptedSteps() > 0)
            stopped(MatchStop::stalled, "stopped: " + std::to_string(kRefusedStepsOnNewMeshes) +
                                            " steps in a row, each on a new mesh, made the misfit worse, far from "
                                            "its minimum" + remaining);
        else
            stopped(MatchStop::noAcceptedStep, "stopped without an accepted step: " +
                                                   std::to_string(kRefusedStepsOnNewMeshes) +
                                                   " steps from the start, each on a new mesh, made the misfit worse; "
                                                   "the start is not shown to be a minimum");
    } else if (summary.termination_type == ceres::USER_SUCCESS || evaluator.capReached()) {
        stopped(MatchStop::runLimit, "stopped at the cap of " + std::to_string(s.maxRuns) +
                                         " forward runs (maxRuns, --max-runs)" +
                                         (cap > s.maxRuns ? " of a local fit of the global stage" : "") +
                                         " before converging" + remaining);
    } else if (summary.termination_type == ceres::NO_CONVERGENCE) {
        stopped(MatchStop::iterationLimit, "stopped after " + std::to_string(s.maxIterations) +
                                               " iterations (maxIterations, --max-iterations) without converging" +
                                               remaining);
    } else if (summary.termination_type == ceres::CONVERGENCE) {
        if (rule.acceptedSteps() == 0)
            stopped(MatchStop::noAcceptedStep, "stopped without an accepted step: no step from the start lowered the "
                                               "misfit (" + summary.message + ")" + remaining);
        else
            stopped(MatchStop::stalled, "stopped before the misfit was seen to stop falling: " + summary.message +
                                            remaining);
    } else {
        stopped(MatchStop::failed, "failed: " + (evaluator.error().empty() ? summary.message : evaluator.error()));
    }

    return result;
}

}  // namespace

static MatchResult fitInMetric(const MatchProblem& problem, const MatchControl& control,
                               const FileUnits* fileUnits = nullptr) {
    const auto started = std::chrono::steady_clock::now();
    const UnitSystem shown = fileUnits ? fileUnits->system : UnitSystem::metric;
    const MatchSetup setup = prepareInMetric(problem, false, shown);
    // What the console says of a parameter is in the file's units: its
    // unit, a value, and a difference of values (a shift, a half-width).
    const auto unitOf = [&](const ResolvedParameter& p) { return fileUnits ? parameterUnit(p.path, *fileUnits) : NumberUnit{}; };
    const auto shownValues = [&](std::vector<double> x) {
        for (std::size_t j = 0; j < x.size() && j < setup.parameters.parameters().size(); ++j)
            x[j] = fromMetric(x[j], unitOf(setup.parameters.parameters()[j]), shown);
        return x;
    };
    const auto shownParameter = [&](const ResolvedParameter& p) { return fileUnits ? inFileUnits(p, *fileUnits) : p; };
    std::vector<ResolvedParameter> shownParameters;
    for (const ResolvedParameter& p : setup.parameters.parameters()) shownParameters.push_back(shownParameter(p));
    for (const std::string& n : setup.notes)
        if (control.note) control.note(n);
    for (const std::string& w : setup.warnings)
        if (control.warning) control.warning(w);
        else if (control.note) control.note(w);
    const MatchSettings& s = problem.settings;
    const int P = static_cast<int>(setup.parameters.size());
    const int n = static_cast<int>(setup.misfit.size());

    ForwardRunner runner(s.parallelRuns, control.cancel, control.analytic ? std::string() : control.workerProgram,
                         control.meshCache && !control.analytic);
    runner.useAnalytic(control.analytic);
    MatchEvaluator evaluator(setup.parameters, setup.misfit, runner, setup.well, s.maxRuns);
    std::vector<double> u = setup.parameters.toScaled(setup.parameters.startValues());
    const auto cancelled = [&] { return isSet(control.cancel); };
    MatchResult result;
    {
        const EvaluatedPoint& at = evaluator.at(u);
        if (cancelled()) throw std::runtime_error("the match was cancelled");
        if (!at.ok) throw std::runtime_error("the model at the start of the match cannot be run: " + at.error);
        result.startMisfit = setup.misfit.summary(at.history);
    }

    // The starts of the local fits: the match's own, or with a global
    // stage the best few of its design and the start (GlobalStart.h).
    std::vector<std::vector<double>> starts{u};
    GlobalStageReport& global = result.globalStage;
    std::vector<bool> varied(P, false);
    if (s.globalStage == GlobalStage::on) {
        global.reason = "asked for (globalStage, --global-stage on)";
        // Every parameter but the initial pressure, which starts from the record.
        for (int j = 0; j < P; ++j) varied[j] = setup.parameters.parameters()[j].path != "/reservoir/initialPressure";
    } else if (s.globalStage == GlobalStage::automatic) {
        varied = setup.unstarted;
        varied.resize(P, false);
        std::string names;
        for (int j = 0; j < P; ++j)
            if (varied[j]) names += (names.empty() ? "" : ", ") + setup.parameters.parameters()[j].label;
        global.reason = names.empty() ? "k, S and C have their starts (globalStage auto)"
                                      : names + ": no start from the data";
    } else {
        global.reason = "turned off (globalStage, --global-stage off)";
    }
    std::string variedLabels;
    for (int j = 0; j < P; ++j)
        if (varied[j]) {
            global.varied.push_back(setup.parameters.parameters()[j].label);
            variedLabels += (variedLabels.empty() ? "" : ", ") + global.varied.back();
        }
    global.used = !global.varied.empty();
    if (global.used) {
        const auto t = std::chrono::steady_clock::now();
        global.samples = globalStageSamples(static_cast<int>(global.varied.size()));
        std::vector<std::vector<double>> points = globalStagePoints(setup.parameters, u, varied, global.samples);
        const int before = evaluator.runs();
        evaluator.runPoints(points);
        if (cancelled()) throw std::runtime_error("the match was cancelled");
        global.runs = evaluator.runs() - before;
        points.push_back(u);
        std::vector<std::pair<double, std::size_t>> ranked;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const EvaluatedPoint& at = evaluator.at(points[i]);
            if (at.ok) ranked.emplace_back(sumOfSquares(at.residuals), i);
        }
        std::stable_sort(ranked.begin(), ranked.end());
        // The best of the design, and the match's own start among them
        // (the engineer's, or the data's), in the order of their misfits.
        starts.clear();
        for (const auto& ranking : ranked) {
            const bool own = ranking.second + 1 == points.size();
            if (own || static_cast<int>(starts.size()) < kGlobalStageLocalFits - 1) starts.push_back(points[ranking.second]);
        }
        if (std::find(starts.begin(), starts.end(), u) == starts.end()) starts.push_back(u);
        global.seconds = since(t);
        if (control.note)
            control.note("global stage (" + global.reason + "): " + std::to_string(global.runs) +
                         " forward runs of a Latin hypercube over the bounds of " + variedLabels +
                         "; local fits from the best " + std::to_string(starts.size()));
    }

    LocalFit chosen;
    int runsOfChosen = 0;
    double secondsOfChosen = 0.0;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        if (global.used && control.note)
            control.note("local fit " + std::to_string(i + 1) + " of " + std::to_string(starts.size()) + " from " +
                         valuesText(shownValues(setup.parameters.fromScaled(starts[i])), shownParameters));
        const int before = evaluator.runs();
        const auto t = std::chrono::steady_clock::now();
        // Each local fit has the cap a match without the stage would have,
        // so that one that wanders leaves the others their runs.
        const int cap = global.used ? before + s.maxRuns : s.maxRuns;
        LocalFit f = localFit(setup, s, evaluator, runner, control, started, starts[i], cap);
        if (!f.ran && starts.size() == 1)
            throw std::runtime_error("the model at the start of the match cannot be run: " + f.error);
        if (global.used && f.ran) ++global.localFits;
        const int runs = evaluator.runs() - before;
        const double seconds = since(t);
        if (better(f, chosen)) {
            chosen = std::move(f);
            global.chosen = static_cast<int>(i) + 1;
            runsOfChosen = runs;
            secondsOfChosen = seconds;
        }
        global.localRuns += runs;
        global.seconds += seconds;
        // A converged fit that reproduces the data to the gauge's scatter
        // is the minimum the other starts would look for.
        if (global.used && i + 1 < starts.size() && chosen.stop == MatchStop::converged &&
            setup.misfit.historyPoints()) {
            std::vector<double> t, r;
            setup.misfit.historyResiduals(evaluator.at(chosen.u).history, t, r);
            if (judgeFit(setup.periods, t, r).reproduces) {
                global.reason += "; local fit " + std::to_string(global.chosen) +
                                 " converged at the gauge's scatter, the other starts were not needed";
                break;
            }
        }
    }
    // Room for the Jacobian at the fit and the intervals' runs.
    evaluator.setCap(evaluator.runs() + s.maxRuns);
    if (!chosen.ran) throw std::runtime_error("no local fit could be run: " + evaluator.error());
    global.localRuns -= runsOfChosen;
    global.seconds -= secondsOfChosen;
    u = chosen.u;
    result.stop = chosen.stop;
    result.stopReason = chosen.stopReason;
    const auto stopped = [&](MatchStop stop, std::string reason) {
        result.stop = stop;
        result.stopReason = std::move(reason);
    };
    std::vector<std::vector<double>> J;


    const EvaluatedPoint& best = evaluator.at(u);
    if (!best.ok) throw std::runtime_error("the fitted model cannot be run: " + best.error);
    // The intervals need the Jacobian at the fit; Ceres asked for it there
    // after its last accepted step, unless the fit never moved or stopped early.
    if (evaluator.hasJacobianAt(u)) J = evaluator.lastJacobian();
    else if (!evaluator.jacobian(u, J)) J.clear();

    const std::vector<double> x = setup.parameters.fromScaled(u);
    ParameterStatistics stats = J.empty() ? ParameterStatistics{} : parameterStatistics(J, best.residuals);
    // A parameter that moves the geometry is seen through new meshes, which
    // differ by themselves: its step must stand out from that noise, and
    // the noise adds the uncertainty of where within it the fit landed,
    // δu ≈ noise · h / signal.
    const std::vector<double> noise = J.empty() ? std::vector<double>(P, 0.0) : evaluator.meshNoise(u);
    const double toMPa = std::sqrt(n / setup.misfit.totalWeight());
    std::vector<double> signal(P, 0.0);
    std::vector<bool> unseen(P, false);
    for (int j = 0; j < P && !J.empty(); ++j) {
        if (!setup.parameters.parameters()[j].remeshes) continue;
        const double h = setup.parameters.parameters()[j].step;
        double sum = 0.0;
        for (const auto& row : J) sum += row[j] * h * row[j] * h;
        signal[j] = std::sqrt(sum / J.size());
        if (!(signal[j] > kMeshNoiseMargin * noise[j])) {
            unseen[j] = true;
            stats.standardError[j] = kInfinity;
            for (int i = 0; i < P; ++i) stats.correlation[i][j] = stats.correlation[j][i] = std::nan("");
        } else {
            const double meshPart = noise[j] * h / signal[j];
            stats.standardError[j] = std::hypot(stats.standardError[j], meshPart);
        }
    }
    result.misfit = setup.misfit.summary(best.history);
    result.residuals = n;
    // The residuals carry √(w / N): back to the data's own scatter, in MPa.
    result.residualStdDev = std::sqrt(stats.residualVariance * n / setup.misfit.totalWeight());
    // The numerical model's own error: the fit run again refined.
    if (control.analytic) {
        result.discretisation.reason = "not applicable: the analytical engine has no discretisation";
    } else if (!s.discretisationShift) {
        result.discretisation.reason = "turned off (discretisationShift, --no-discretisation-shift)";
    } else {
        result.discretisation = estimateDiscretisationShift(setup.parameters.modelAt(x), setup.parameters, problem.data,
                                                            setup.periods, s, setup.well, J, best.residuals, runner,
                                                            shown);
        if (cancelled()) throw std::runtime_error("the match was cancelled");
    }
    const double latest = setup.misfit.latestTime();
    const double investigation = investigationRadius(setup.start, best.reservoir, latest);
    for (int j = 0; j < P; ++j) {
        FittedParameter f;
        f.parameter = setup.parameters.parameters()[j];
        f.value = x[j];
        const double se = J.empty() ? kInfinity : stats.standardError[j];
        f.standardError = f.parameter.scale == ParameterScale::log ? se : se * f.parameter.typical;
        const double noiseHalf = stats.tQuantile * se;
        const auto interval = [&](double half, double& lower, double& upper) {
            lower = std::isfinite(half) ? setup.parameters.fromScaled(j, u[j] - half)
                                        : (f.parameter.scale == ParameterScale::log ? 0.0 : -kInfinity);
            upper = std::isfinite(half) ? setup.parameters.fromScaled(j, u[j] + half) : kInfinity;
        };
        interval(noiseHalf, f.noiseLower95, f.noiseUpper95);
        double half = noiseHalf;
        if (result.discretisation.estimated) {
            const double d = result.discretisation.shift[j];
            const double error = kDiscretisationErrorPerShift * d;
            f.discretisationShift = setup.parameters.fromScaled(j, u[j] + d) - x[j];
            f.discretisationError = setup.parameters.fromScaled(j, u[j] + error) - x[j];
            half = noiseHalf + std::fabs(error);
            const double per = metricPerUnit(unitOf(f.parameter), shown);
            const std::string unit = shownParameters[j].unit;
            if (std::fabs(d) > noiseHalf && std::isfinite(noiseHalf))
                result.warnings.push_back(
                    f.parameter.label + ": the refined model moves it by " + significant(*f.discretisationShift / per, 2) +
                    (unit.empty() ? "" : " " + unit) + ", more than the noise's half-width ±" +
                    significant(0.5 * (f.noiseUpper95 - f.noiseLower95) / per, 2) +
                    ": the discretisation, not the gauge, limits it; more steps per decade "
                    "(schedule.stepsPerDecade) or a finer mesh (mesh.wellSegments, mesh.farSize, mesh.wellSize) "
                    "would reduce it");
        }
        interval(half, f.lower95, f.upper95);
        f.meshNoise = noise[j] * toMPa;
        f.stepSignal = signal[j] * toMPa;
        judge(f, !unseen[j], f.parameter.distance ? investigation : kInfinity, latest, unitOf(f.parameter), shown);
        if (!f.warning.empty()) result.warnings.push_back(f.warning);
        result.parameters.push_back(f);
    }
    result.correlation = stats.correlation;
    if (result.correlation.empty()) result.correlation.assign(P, std::vector<double>(P, std::nan("")));
    result.warnings.insert(result.warnings.begin(), setup.warnings.begin(), setup.warnings.end());
    result.warnings.insert(result.warnings.begin(), setup.notes.begin(), setup.notes.end());
    // A fit held by a bound is the least misfit within the bounds, not a
    // minimum of the misfit: the data would go farther.
    // A stall there is the bound's doing: every step is projected back.
    if (result.stop == MatchStop::converged || result.stop == MatchStop::stalled) {
        std::string held;
        for (const FittedParameter& f : result.parameters)
            if (f.atBound) {
                const bool lower = f.value - f.parameter.lower < f.parameter.upper - f.value;
                held += (held.empty() ? "" : ", ") + f.parameter.label + " at its " + (lower ? "lower" : "upper") +
                        " bound " + significant(fromMetric(lower ? f.parameter.lower : f.parameter.upper,
                                                           unitOf(f.parameter), shown));
            }
        if (!held.empty())
            stopped(MatchStop::atBound, "stopped with " + held + ": the misfit would fall beyond it, so this is no "
                                        "minimum of the misfit; widen the bounds or question the model (" +
                                        result.stopReason + ")");
    }
    // The fit against the gauge's own scatter: a model that cannot
    // reproduce the data determines nothing, however narrow its intervals.
    if (setup.misfit.historyPoints()) {
        std::vector<double> t, r;
        setup.misfit.historyResiduals(best.history, t, r);
        result.judgement = judgeFit(setup.periods, t, r, shown);
        result.warnings.insert(result.warnings.end(), result.judgement.notes.begin(), result.judgement.notes.end());
        if (!result.judgement.reproduces) {
            for (FittedParameter& f : result.parameters) f.determined = false;
            if (result.stop == MatchStop::converged)
                stopped(MatchStop::noFit, result.judgement.verdict + " (" + result.stopReason + ")");
            else
                result.warnings.push_back(result.judgement.verdict);
        }
    }
    if (result.stop != MatchStop::converged) result.warnings.push_back(result.stopReason);

    result.fittedModel = setup.parameters.modelAt(x);
    // A match run again from the fitted model starts at the fit.
    if (result.fittedModel.contains("match") && result.fittedModel["match"].contains("parameters") &&
        result.fittedModel["match"]["parameters"].is_array())
        for (auto& p : result.fittedModel["match"]["parameters"])
            if (p.is_object()) p.erase("start");
    result.iterations = chosen.iterations;
    result.forwardRuns = runner.runs();
    result.meshings = runner.meshings();
    result.parallelRuns = runner.parallel();
    result.inProcesses = runner.inProcesses();
    result.overlay = overlaySeries(problem.data, best.history, setup.periods, s.logLog.periods,
                                   setup.misfit.firstTime(), s.logLog.window, setup.start.wells[setup.well].name);
    result.warnings.insert(result.warnings.end(), result.overlay.warnings.begin(), result.overlay.warnings.end());
    result.wallSeconds = since(started);
    return result;
}

MatchResult fitModel(const MatchProblem& problem, const MatchControl& control) {
    const FileUnits units = fileUnitsOf(problem.model);
    if (units.system == UnitSystem::metric) return fitInMetric(problem, control);
    const MatchProblem metric = metricProblem(problem, units);
    MatchControl inMetric = control;
    if (control.progress) {
        // The values as the file writes them.
        // (the initial pressure freed by the match among them).
        std::vector<NumberUnit> unit;
        const MatchSetup setup = prepareInMetric(metric, false, units.system);
        for (const ResolvedParameter& p : setup.parameters.parameters()) unit.push_back(parameterUnit(p.path, units));
        inMetric.progress = [&control, unit, &units](const MatchProgress& p) {
            MatchProgress shown = p;
            for (std::size_t j = 0; j < shown.values.size() && j < unit.size(); ++j)
                shown.values[j] = fromMetric(shown.values[j], unit[j], units.system);
            control.progress(shown);
        };
    }
    MatchResult result = fitInMetric(metric, inMetric, &units);
    resultInFileUnits(result, problem, units);
    return result;
}

OverlayResult overlayModel(const MatchProblem& problem, const MatchControl& control) {
    const auto started = std::chrono::steady_clock::now();
    // The model as it is: free parameters and their starts play no part.
    MatchProblem asItIs = problem;
    asItIs.settings.parameters.clear();
    MatchSetup setup = prepareMatch(asItIs, true);
    for (const std::string& n : setup.notes)
        if (control.note) control.note(n);
    ForwardRunner runner(1, control.cancel);
    runner.useAnalytic(control.analytic);
    const std::vector<ForwardOutcome> outcome = runner.run({setup.parameters.modelAt(setup.parameters.startValues())},
                                                           setup.well);
    if (isSet(control.cancel)) throw std::runtime_error("the overlay was cancelled");
    if (!outcome[0].ok) throw std::runtime_error("the model cannot be run: " + outcome[0].error);
    OverlayResult r;
    r.misfit = setup.misfit.summary(outcome[0].history);
    r.overlay = overlaySeries(problem.data, outcome[0].history, setup.periods, problem.settings.logLog.periods,
                              setup.misfit.firstTime(), problem.settings.logLog.window, setup.start.wells[setup.well].name);
    r.notes = setup.notes;
    r.notes.insert(r.notes.end(), setup.warnings.begin(), setup.warnings.end());
    r.notes.insert(r.notes.end(), r.overlay.warnings.begin(), r.overlay.warnings.end());
    r.wallSeconds = since(started);
    return r;
}

}  // namespace welltest::app
