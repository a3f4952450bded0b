// History matching: the free parameters of a model fitted to measured
// pressures by Levenberg–Marquardt (Ceres Solver), bounded, in scaled
// unknowns, with a Jacobian by forward differences whose runs go side by
// side. A plain record in (the model document, the settings, the data), a
// plain record out (the fitted model, the parameters with their 95 %
// intervals, the correlations, the misfit, the counts), a callback per
// iteration; no command line and no files, so that other front ends call
// it as they are.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "match/DiscretisationShift.h"
#include "match/FitJudgement.h"
#include "match/GlobalStart.h"
#include "match/MatchSettings.h"
#include "match/ParameterJudgement.h"
#include "match/MeasuredData.h"
#include "match/Misfit.h"
#include "match/Overlay.h"
#include "match/ParameterSpace.h"
#include "match/StoppingRule.h"
#include "model/Model.h"

namespace welltest::app {

struct MatchProblem {
    nlohmann::json model;  // the model file as written (its "match" block is not read here)
    MatchSettings settings;
    MeasuredData data;
};

// Everything checked and resolved before the first run.
struct MatchSetup {
    nlohmann::json model;         // the document the fit changes (measured rates in place)
    Model start;                  // the model at the start values
    int well = 0;
    std::vector<FlowPeriod> periods;  // the flow periods the well's log-log data are taken against
    ParameterSpace parameters;
    Misfit misfit;
    std::vector<std::string> notes;   // what was left out of the data, and why
    std::vector<std::string> warnings;  // doubts before the fit: a fixed initial pressure far from the static record
    std::vector<bool> unstarted;      // per parameter: k, S or C whose start the data's straight lines did not give
    // The parameters as the model file writes them: bounds, start and unit
    // in its units (the fit's own are metric).
    std::vector<ResolvedParameter> shown;
    UnitSystem fileUnits = UnitSystem::metric;
};

// Checks the settings against the model and the data: free parameters
// that are numbers of the model with bounds holding their starts, a valid
// model at the start, a known well, data inside the flow periods, terms
// with points. Throws ModelError with the field and the problem; runs
// nothing. `allowNoParameters` for an overlay without a fit.
MatchSetup prepareMatch(const MatchProblem& problem, bool allowNoParameters = false);

struct MatchProgress {
    int iteration = 0;
    bool improved = true;        // the step was taken (false: refused, trust region shrunk)
    double rms = 0.0;            // objective RMS misfit at the current point, MPa
    std::vector<double> values;  // the current parameters, in the model file's units
    int forwardRuns = 0;
    double seconds = 0.0;
};

struct MatchControl {
    const int* cancel = nullptr;  // nonzero stops the match (a signal handler may set it)
    // The welltest program, whose `match-worker` command runs the forward
    // runs side by side in processes of their own (see ForwardRuns.h);
    // empty: in threads of this process.
    std::string workerProgram;
    // The forward runs by the analytical catalogue (in threads of this
    // process, no mesh), for a model whose geometry it holds.
    bool analytic = false;
    // Meshes kept on disk between forward runs, processes and matches
    // (mesh/MeshStore.h): the program's choice; off for the module.
    bool meshCache = false;
    std::function<void(const MatchProgress&)> progress;
    std::function<void(const std::string&)> note;  // notes of the setup, as they come
    std::function<void(const std::string&)> warning;  // doubts of the setup, before the fit; none: as notes
};

struct MatchResult {
    nlohmann::json fittedModel;  // the model file with the fitted values, ready for `welltest run`
    std::vector<FittedParameter> parameters;
    std::vector<std::vector<double>> correlation;
    MisfitSummary startMisfit, misfit;
    int residuals = 0;
    double residualStdDev = 0.0;  // √s², MPa (the residuals' unit)
    int iterations = 0;
    int forwardRuns = 0;
    int meshings = 0;
    int parallelRuns = 1;
    bool inProcesses = false;     // the runs went in worker processes, not threads
    double wallSeconds = 0.0;
    MatchStop stop = MatchStop::converged;
    std::string stopReason;       // in words: why it stopped, and for any stop but `converged` why that is no fit
    std::vector<std::string> warnings;  // notes of the setup, undetermined parameters, a stop that is no fit …
    FitJudgement judgement;             // the fit against the gauge's own scatter (history term only)
    GlobalStageReport globalStage;      // whether the bounds were sampled first, and what it cost
    DiscretisationEstimate discretisation;  // the refined model's shift of the parameters, or why none
    OverlaySeries overlay;              // the data and the fitted model
};

// Fits. Throws ModelError for bad settings (before any run), and
// std::runtime_error when the start model cannot be run, or the match was
// cancelled.
MatchResult fitModel(const MatchProblem& problem, const MatchControl& control = {});

// The model's pressures at the data, without a fit: the overlay and the
// misfit of a model as it is.
struct OverlayResult {
    OverlaySeries overlay;
    MisfitSummary misfit;
    std::vector<std::string> notes;
    double wallSeconds = 0.0;
};
OverlayResult overlayModel(const MatchProblem& problem, const MatchControl& control = {});


}  // namespace welltest::app
