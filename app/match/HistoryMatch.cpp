#include "match/HistoryMatch.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>

#include <ceres/ceres.h>

#include "geometry/GeometryBuilder.h"
#include "match/ForwardRuns.h"
#include "match/MatchEvaluator.h"
#include "match/ParameterStatistics.h"
#include "match/StartingPoint.h"
#include "mesh/MeshedModel.h"
#include "model/ModelFile.h"
#include "model/TimeNodes.h"
#include "run/ReportedResults.h"

namespace welltest::app {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// A 95 % interval wider than this factor (log scale) or than this share of
// the bounds (linear scale) does not determine the parameter.
constexpr double kWideFactor = 2.0;
constexpr double kWideShareOfBounds = 0.25;
// With r = √(w/N)·e the cost is χ²·s²/2, so a relative change of the cost
// of c is a change of χ² of about c·(n − P): below 0.1 no parameter moves
// by a noticeable share of its standard error.
constexpr double kChiSquareTolerance = 0.1;
// Steps refused in a row, each within the parameters' uncertainty, after
// which a fit with a parameter that moves the geometry stops: every trial
// point then has a mesh of its own, whose differences from the current one
// outweigh what is left to gain.
constexpr int kRefusedStepsOnNewMeshes = 3;
// The change of the pressures by a Jacobian's step must exceed the mesh's
// own noise by this factor for the data to be said to see the parameter.
constexpr double kMeshNoiseMargin = 3.0;

std::string text(double v) {
    std::ostringstream out;
    out.precision(4);
    out << v;
    return out.str();
}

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
                throw ModelError(p.path, std::string("its bound ") + (upper ? "max " : "min ") + text(at[j]) +
                                             (stated ? "" : " (the default, a factor 100 from the start)") +
                                             " gives a model the model file refuses: " + e.what() +
                                             "; give bounds within it");
            }
        }
    }
}

// k, and the well's skin and storage, without a start of their own start
// from the data's straight lines, held within the bounds they are given.
void startFromStraightLines(std::vector<FreeParameter>& free, const MeasuredData& data,
                            const std::vector<FlowPeriod>& periods, const Model& model, int well, double window,
                            std::vector<std::string>& notes) {
    const std::string w = "/wells/" + std::to_string(well) + "/";
    const auto wanted = [&](const FreeParameter& p) {
        return !p.start && !p.keepModelStart &&
               (p.path == "/reservoir/permeability" || p.path == w + "skin" || p.path == w + "storage");
    };
    bool any = false;
    for (const FreeParameter& p : free) any = any || wanted(p);
    if (!any) return;
    const StraightLineStart lines = straightLineStart(data, periods, model, well, window);
    notes.insert(notes.end(), lines.notes.begin(), lines.notes.end());
    for (FreeParameter& p : free) {
        if (!wanted(p)) continue;
        const std::optional<double> value = p.path == "/reservoir/permeability" ? lines.permeability
                                            : p.path == w + "skin"              ? lines.skin
                                                                                : lines.storage;
        if (!value) continue;
        double v = *value;
        if (p.lower && v < *p.lower) v = *p.lower;
        if (p.upper && v > *p.upper) v = *p.upper;
        if (v != *value) notes.push_back(p.path + ": the straight line's " + text(*value) + " lies outside the bounds; " +
                                         "the match starts at " + text(v));
        p.start = v;
    }
}

}  // namespace

const char* stopName(MatchStop stop) {
    switch (stop) {
        case MatchStop::converged: return "converged";
        case MatchStop::iterationLimit: return "iteration limit";
        case MatchStop::runLimit: return "run limit";
        case MatchStop::failed: return "failed";
    }
    return "?";
}

MatchSetup prepareMatch(const MatchProblem& problem, bool allowNoParameters) {
    const MatchSettings& s = problem.settings;
    checkMatchableData(problem.data, !allowNoParameters);
    if (!allowNoParameters && s.parameters.empty())
        throw ModelError("match.parameters", "no free parameters: name at least one (in the match block or with --parameter)");
    refuseScheduleParameters(s.parameters);

    nlohmann::json document = problem.model;
    const Model given = parseDocument(document, "the model file");
    // Free parameters are numbers of the file as written, bounds, steps and
    // barrier distances in its units, and the reported values labelled in
    // metric ones: for a file in field units these would disagree.
    if (given.units == UnitSystem::field && !s.parameters.empty())
        throw ModelError("units", "a match fits model files in metric units only; write this model in metric units "
                                  "(welltest overlay takes it as it is)");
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
        for (const FlowPeriod& p : problem.data.periods) periods.push_back({{"duration", p.duration}, {"rate", p.rate}});
        document["wells"][well]["flowPeriods"] = periods;
    }

    // The flow periods the data answer: the measured ones, else the model's.
    const Model withRates = parseDocument(document, "the model file with the measured rates");
    const Well* answers = logLogSchedule(withRates, static_cast<std::size_t>(well));
    std::vector<std::string> notes = problem.data.notes;
    std::vector<FreeParameter> free = s.parameters;
    if (s.startFromData) startFromStraightLines(free, problem.data, (answers ? *answers : withRates.wells[well]).flowPeriods,
                                                withRates, well, s.logLog.window, notes);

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
    return MatchSetup{std::move(document), std::move(start), well, std::move(periods),
                      std::move(parameters), std::move(misfit), std::move(notes)};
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
                  int maxRuns, const MatchControl& control, std::chrono::steady_clock::time_point start)
        : setup_(setup), evaluator_(evaluator), cost_(cost), u_(u), maxRuns_(maxRuns), control_(control),
          start_(start) {}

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

// The radius of investigation, 2·√(η t), η = k / (281.46 φ μ c_t) in m²/h.
double investigationRadius(const Model& model, const ReservoirParams& reservoir, double hours) {
    const double mu = reservoir.viscosity > 0.0 ? reservoir.viscosity : model.reservoir.viscosity;
    const double ct = reservoir.totalCompressibility > 0.0 ? reservoir.totalCompressibility
                                                           : model.reservoir.totalCompressibility;
    if (!(mu > 0.0 && ct > 0.0)) return kInfinity;
    const double eta = reservoir.permeability / (281.46 * reservoir.porosity * mu * ct);
    return 2.0 * std::sqrt(eta * hours);
}

// Why a fitted parameter is not to be trusted, if it is not: `seen` is
// false where its step did not stand out from the mesh's own noise.
void judge(FittedParameter& f, bool seen, double investigation, double latest) {
    const ResolvedParameter& p = f.parameter;
    std::vector<std::string> doubts;
    const double span = p.upper - p.lower;
    if (!seen) {
        f.determined = false;
        doubts.push_back("its step changes the pressures by " + text(f.stepSignal) +
                         " MPa (RMS), no more than a new mesh alone does (" + text(f.meshNoise) + " MPa)");
    } else if (!std::isfinite(f.standardError)) {
        f.determined = false;
        doubts.push_back("the data do not depend on it");
    } else if (p.scale == ParameterScale::log ? f.upper95 / f.lower95 > kWideFactor
                                              : f.upper95 - f.lower95 > 2.0 * kWideShareOfBounds * span) {
        f.determined = false;
        doubts.push_back("its 95 % interval [" + text(f.lower95) + ", " + text(f.upper95) + "] is wide");
    }
    if (std::isfinite(f.standardError) && (f.lower95 < p.lower || f.upper95 > p.upper))
        doubts.push_back("its 95 % interval reaches past its bounds [" + text(p.lower) + ", " + text(p.upper) + "]");
    const double tolerance = 1e-6 * std::max(1.0, std::fabs(f.value));
    if (f.value - p.lower < tolerance || p.upper - f.value < tolerance) {
        f.atBound = true;
        doubts.push_back(std::string("it ended at its ") + (f.value - p.lower < tolerance ? "lower" : "upper") +
                         " bound, so the interval does not hold");
    }
    if (p.distance && f.value > investigation) {
        // Nothing farther could show in the data either.
        f.determined = false;
        f.upper95 = kInfinity;
        doubts.push_back("at " + text(f.value) + " m it lies beyond the radius of investigation of the data (about " +
                         text(investigation) + " m after " + text(latest) + " h), which cannot see it");
    }
    if (doubts.empty()) return;
    f.warning = p.label + ": ";
    for (std::size_t i = 0; i < doubts.size(); ++i) f.warning += (i ? "; " : "") + doubts[i];
    if (!f.determined) f.warning += "; the data do not determine it";
}

}  // namespace

MatchResult fitModel(const MatchProblem& problem, const MatchControl& control) {
    const auto started = std::chrono::steady_clock::now();
    const MatchSetup setup = prepareMatch(problem);
    for (const std::string& n : setup.notes)
        if (control.note) control.note(n);
    const MatchSettings& s = problem.settings;
    const int P = static_cast<int>(setup.parameters.size());
    const int n = static_cast<int>(setup.misfit.size());

    ForwardRunner runner(s.parallelRuns, control.cancel, control.workerProgram);
    MatchEvaluator evaluator(setup.parameters, setup.misfit, runner, setup.well, s.maxRuns);
    std::vector<double> u = setup.parameters.toScaled(setup.parameters.startValues());
    const auto cancelled = [&] { return isSet(control.cancel); };

    // The start, with its Jacobian: a model that cannot be run stops here
    // with its own message.
    std::vector<std::vector<double>> J;
    if (!evaluator.jacobian(u, J)) {
        if (cancelled()) throw std::runtime_error("the match was cancelled");
        throw std::runtime_error("the model at the start of the match cannot be run: " + evaluator.error());
    }
    MatchResult result;
    result.startMisfit = setup.misfit.summary(evaluator.at(u).history);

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
    MatchCallback callback(setup, evaluator, cost, u.data(), s.maxRuns, control, started);
    ceres::Solver::Options options;
    options.minimizer_type = ceres::TRUST_REGION;
    options.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
    options.linear_solver_type = ceres::DENSE_QR;
    options.max_num_iterations = s.maxIterations;
    options.function_tolerance = s.tolerance.value_or(kChiSquareTolerance / std::max(1, n - P));
    options.parameter_tolerance = 1e-8;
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
    options.gradient_tolerance = 1e-12;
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
    switch (summary.termination_type) {
        case ceres::CONVERGENCE:
            result.stop = MatchStop::converged;
            result.stopReason = "converged: " + summary.message;
            break;
        case ceres::NO_CONVERGENCE:
            result.stop = MatchStop::iterationLimit;
            result.stopReason = "stopped after " + std::to_string(s.maxIterations) + " iterations (maxIterations) without converging";
            break;
        case ceres::USER_SUCCESS:
            if (callback.meshNoiseStop()) {
                result.stop = MatchStop::converged;
                result.stopReason = "converged: " + std::to_string(kRefusedStepsOnNewMeshes) +
                                    " steps in a row, each smaller than the parameters' uncertainty, made the misfit "
                                    "worse; with a parameter that moves the geometry each step is run on a new mesh, "
                                    "whose own differences now outweigh the gain";
                break;
            }
            result.stop = MatchStop::runLimit;
            result.stopReason = "stopped at the cap of " + std::to_string(s.maxRuns) +
                                " forward runs (maxRuns) before converging: another iteration needs up to " +
                                std::to_string(P + 1) + " more";
            break;
        default:
            result.stop = MatchStop::failed;
            result.stopReason = "failed: " + (evaluator.error().empty() ? summary.message : evaluator.error());
            break;
    }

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
    const double latest = setup.misfit.latestTime();
    const double investigation = investigationRadius(setup.start, best.reservoir, latest);
    for (int j = 0; j < P; ++j) {
        FittedParameter f;
        f.parameter = setup.parameters.parameters()[j];
        f.value = x[j];
        const double se = J.empty() ? kInfinity : stats.standardError[j];
        f.standardError = f.parameter.scale == ParameterScale::log ? se : se * f.parameter.typical;
        const double half = stats.tQuantile * se;
        f.lower95 = std::isfinite(half) ? setup.parameters.fromScaled(j, u[j] - half)
                                        : (f.parameter.scale == ParameterScale::log ? 0.0 : -kInfinity);
        f.upper95 = std::isfinite(half) ? setup.parameters.fromScaled(j, u[j] + half) : kInfinity;
        f.meshNoise = noise[j] * toMPa;
        f.stepSignal = signal[j] * toMPa;
        judge(f, !unseen[j], f.parameter.distance ? investigation : kInfinity, latest);
        if (!f.warning.empty()) result.warnings.push_back(f.warning);
        result.parameters.push_back(f);
    }
    result.correlation = stats.correlation;
    if (result.correlation.empty()) result.correlation.assign(P, std::vector<double>(P, std::nan("")));
    result.warnings.insert(result.warnings.begin(), setup.notes.begin(), setup.notes.end());

    result.fittedModel = setup.parameters.modelAt(x);
    // A match run again from the fitted model starts at the fit.
    if (result.fittedModel.contains("match") && result.fittedModel["match"].contains("parameters") &&
        result.fittedModel["match"]["parameters"].is_array())
        for (auto& p : result.fittedModel["match"]["parameters"])
            if (p.is_object()) p.erase("start");
    result.iterations = callback.iterations();
    result.forwardRuns = runner.runs();
    result.meshings = runner.meshings();
    result.parallelRuns = runner.parallel();
    result.inProcesses = runner.inProcesses();
    result.overlay = overlaySeries(problem.data, best.history, setup.periods, s.logLog.periods,
                                   setup.misfit.firstTime(), s.logLog.window, setup.start.wells[setup.well].name);
    result.wallSeconds = since(started);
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
    const std::vector<ForwardOutcome> outcome = runner.run({setup.parameters.modelAt(setup.parameters.startValues())},
                                                           setup.well);
    if (isSet(control.cancel)) throw std::runtime_error("the overlay was cancelled");
    if (!outcome[0].ok) throw std::runtime_error("the model cannot be run: " + outcome[0].error);
    OverlayResult r;
    r.misfit = setup.misfit.summary(outcome[0].history);
    r.overlay = overlaySeries(problem.data, outcome[0].history, setup.periods, problem.settings.logLog.periods,
                              setup.misfit.firstTime(), problem.settings.logLog.window, setup.start.wells[setup.well].name);
    r.notes = setup.notes;
    r.wallSeconds = since(started);
    return r;
}

}  // namespace welltest::app
