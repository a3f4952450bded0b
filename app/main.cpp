// welltest: numerical well tests from model files.
#include <exception>
#include <iostream>
#include <string>

#include <string.h>  // sigabbrev_np

#include <CLI/CLI.hpp>

#include "batch/ChildLifetime.h"
#include "batch/ChildProcesses.h"
#include "commands/Commands.h"
#include "commands/UsageErrors.h"
#include "match/ForwardWorkers.h"
#include "model/ModelFile.h"
#include "run/Interrupt.h"

using namespace welltest::app;

namespace {

// -q and -v, accepted before the command and after it.
void addGlobalOptions(CLI::App& app, bool& quiet, bool& verbose) {
    app.add_flag("-q,--quiet", quiet, "Show nothing but errors")->group("Global options");
    app.add_flag("-v,--verbose", verbose, "Show details, including every line the library writes")
        ->group("Global options");
}

// Declared ahead of its definition because main both registers it and calls it. Both declarations
// sit in unnamed namespaces of this source file, so they name the same function.
int programMain(int argc, char** argv);

}  // namespace

// The entry has to be registered before programMain runs, since studyCommand is reached only from
// inside that call. What programMain returns becomes the exit status of the process.
int main(int argc, char** argv) {
    // A study's cases run as forks of the study, through the same entry.
    setProgramEntry(programMain);
    return programMain(argc, argv);
}

namespace {

// Builds the whole command line, parses it once, then hands the filled options struct to the one
// command that was named. The options structs are locals bound by reference: they hold their
// defaults until app.parse returns, and each further call starts from defaults again. The status
// is 0 for --help and --version, kUsageStatus for a malformed command line, 128 plus the signal
// number after an interruption, 1 after another exception caught here, and otherwise what the
// command returns.
int programMain(int argc, char** argv) {
    endWithParent();  // a worker of a batch, study or match ends with it
    CLI::App app{"welltest: numerical pressure-transient (well-test) simulation on Netgen meshes"};
    // Exactly one command is required, so `welltest` alone is a usage error. The dispatch at the
    // end relies on this: after a successful parse one of its tests holds.
    app.require_subcommand(1);
    // A flag takes no value: `--vtk=3` or `--no-plots=no` is refused, not
    // read as on or off (the commands inherit this).
    app.option_defaults()->disable_flag_override();
    // Subcommands copy this setting, like the option defaults above, at the moment they are added.
    // It therefore has to stand before the first add_subcommand; set later, it would not reach the
    // commands already made.
    app.fallthrough();  // -q and -v may also follow the command
    // --version ends the parse by an exception of the CLI::Success family, so it prints and
    // returns without needing a command or its required arguments.
    app.set_version_flag("--version", std::string("welltest ") + WELLTEST_VERSION, "Show the version and exit");
    bool quiet = false, verbose = false;
    // The same two variables are bound again on each command further down. A flag that is absent
    // from the command line writes nothing, so `-q run` and `run -q` both leave quiet true and
    // neither registration undoes the other.
    addGlobalOptions(app, quiet, verbose);

    RunOptions run;
    CLI::App* runCmd = app.add_subcommand("run", "Simulate a model file and write results, plots and a summary");
    // ExistingFile makes a mistyped path a usage error during parsing, before runCommand or any
    // output folder comes into play.
    runCmd->add_option("model", run.modelFile, "Model file (JSON)")->required()->check(CLI::ExistingFile);
    runCmd->add_option("-o,--output", run.outputDir, "Output folder (default out/<model name>)");
    runCmd->add_flag("--vtk,--field", run.vtkField,
                     "Also write the pressure of every mesh node at every time node as VTK files (field/, for "
                     "ParaView); --field is its former name");
    // The delimiter splits one argument into several times: `--field-png 1,10,100` gives three
    // values. The check applies to each of them, so a list with 0 or a negative time in it is
    // refused as a whole.
    runCmd->add_option("--field-png", run.fieldPngTimes,
                       "Also draw the pressure field at these times (h of elapsed time, comma-separated; the nearest "
                       "time node is taken) as field-<T>h.png, around each well as field-<T>h-<well>.png, with the "
                       "nodes' pressures in field-<T>h.csv")
        ->delimiter(',')
        ->check(CLI::PositiveNumber);
    // Zero passes this check, while a negative wait is refused during parsing.
    runCmd->add_option("--lock-timeout", run.lockTimeoutSeconds,
                       "Seconds to wait for another simulation to free the shared-memory blocks (default 600)")
        ->check(CLI::NonNegativeNumber);
    runCmd->add_option("--time-scheme", run.timeScheme,
                       "Time integration: bdf2 (second order, the default) or backward-euler (the library's plain "
                       "first-order scheme); overrides the model's schedule.timeScheme")
        ->check(CLI::IsMember({"bdf2", "backward-euler"}));
    // The parser judges each word by itself. Whether adaptive steps go with the time scheme cannot
    // be settled here, because either half may come from the model's schedule instead of the
    // command line.
    runCmd->add_option("--time-steps", run.timeSteps,
                       "Time steps: schedule (one per time node of stepsPerDecade) or adaptive (chosen by an estimate "
                       "of their error, bdf2 only; the time nodes reported are the same); overrides the model's "
                       "schedule.timeSteps")
        ->check(CLI::IsMember({"schedule", "adaptive"}));
    runCmd->add_flag("--private-blocks", run.privateBlocks,
                     "Keep the linear system in blocks of this run's own (/MYSHARE_XA.run-PID ...) instead of the "
                     "documented names, so that the run does not wait for other simulations");
    // The flag is negative but RunOptions holds the positive `plots`, so it lands in a local first
    // and is turned round once parsing is over.
    bool noPlots = false;
    runCmd->add_flag("--no-plots", noPlots,
                     "Write the data files and the summary only, no pictures (what a study keeps of its cases)");
    // The name is turned into the enum by a callback that runs only when the option is given;
    // otherwise run.solver keeps the default of RunOptions. The IsMember check comes before the
    // callback, so the branch for anything but "exact" can only mean "cholesky". A third solver
    // needs a change in both places.
    runCmd->add_option_function<std::string>(
              "--solver",
              [&run](const std::string& name) {
                  run.solver = name == "exact" ? welltest::LinearSolver::exactLU : welltest::LinearSolver::cholesky;
              },
              "Linear solve of every time step: cholesky (default; fast, equal to exact to rounding) or exact "
              "(SuperLU's LU of the reference engine, a full factorisation every step)")
        ->check(CLI::IsMember({"cholesky", "exact"}));

    runCmd->add_option("--engine", run.engine,
                       "numerical (default: the library on a mesh) or analytic (the catalogue of analytical "
                       "solutions, in milliseconds, for a model whose geometry it holds; docs/analytical-models.md)")
        ->check(CLI::IsMember({"numerical", "analytic"}));
    runCmd->add_flag("--keep-impossible", run.keepImpossible,
                     "Write the results even where they cannot be right (a pressure below zero, above the initial "
                     "one without injection, or not a number), with a warning, instead of refusing them");
    runCmd->add_flag("--report", run.report, "Also write report.html, the page of `welltest report`, into the output folder");
    BatchOptions batch;
    CLI::App* batchCmd = app.add_subcommand(
        "batch", "Run many model files side by side, each into its own folder, with a table of the cases");
    batchCmd->add_option("inputs", batch.inputs, "Model files, or folders whose *.json files are model files")
        ->required();
    batchCmd->add_option("-o,--output", batch.outputDir, "Output folder (default out/batch): one folder per case");
    // `-j 0` is a usage error here and for study. The default of one run per core is had by
    // leaving the option out, not by passing 0.
    batchCmd->add_option("-j,--jobs", batch.jobs, "Runs side by side (default: one per core)")
        ->check(CLI::PositiveNumber);
    batchCmd->add_flag("--vtk,--field", batch.vtk, "Also write every case's pressure field (VTK)");
    batchCmd->add_option("--engine", batch.engine,
                         "Engine of every run: numerical (default) or analytic (the catalogue of analytical "
                         "solutions, for the models it holds; docs/analytical-models.md)")
        ->check(CLI::IsMember({"numerical", "analytic"}));

    // The study's options are bound like those of run, but here a missing study file passes the
    // parser and is left for studyCommand to deal with.
    StudyOptions study;
    CLI::App* studyCmd = app.add_subcommand(
        "study", "Run the cases of a study file (parameters varied over a base model), alone or under mpirun, "
                 "with a table of the cases and plots over them");
    // Not checked here: under MPI only rank 0 reads it, and the other ranks
    // may run where it does not exist.
    studyCmd->add_option("study", study.studyFile, "Study file (JSON)")->required();
    studyCmd->add_option("-o,--output", study.outputDir,
                         "Output folder (default out/<study name>); a study started again with the same folder runs "
                         "only the cases it does not hold yet");
    studyCmd->add_option("-j,--jobs", study.jobs,
                         "Cases at once (default: one per core; under mpirun: per rank, default 1)")
        ->check(CLI::PositiveNumber);
    studyCmd->add_flag("--case-outputs", study.caseOutputs,
                       "Keep every output of every case, pictures included (default: its data files and summary)");
    studyCmd->add_flag("--fresh", study.fresh, "Discard an earlier study or output of welltest in the output folder");
    studyCmd->add_flag("--retry-failed", study.retryFailed, "Run the cases that failed in an earlier start again");
    studyCmd->add_option("--engine", study.engine,
                         "Engine of every case's run: numerical (default) or analytic (the catalogue of analytical "
                         "solutions, for the models it holds; a case it cannot hold fails with the reason)")
        ->check(CLI::IsMember({"numerical", "analytic"}));

    MeshOptions mesh;
    CheckOptions check;
    CLI::App* checkCmd = app.add_subcommand(
        "check", "Run a model by both engines and report their largest differences in Δp and derivative per period");
    checkCmd->add_option("model", check.modelFile, "Model file (JSON)")->required()->check(CLI::ExistingFile);
    checkCmd->add_option("-o,--output", check.outputDir, "Output folder (default out/<model name>-check)");

    CLI::App* meshCmd = app.add_subcommand("mesh", "Mesh a model file only: mesh pictures and statistics");
    meshCmd->add_option("model", mesh.modelFile, "Model file (JSON)")->required()->check(CLI::ExistingFile);
    meshCmd->add_option("-o,--output", mesh.outputDir, "Output folder (default out/<model name>-mesh)");

    LogLogOptions loglog;
    CLI::App* loglogCmd = app.add_subcommand("loglog", "Log-log data and plot of a pressure history (the library's derivative)");
    loglogCmd->add_option("history", loglog.historyFile,
                          "Pressure history: a gauge file (see `welltest data`) or a wells.csv of `welltest run`")
        ->required()->check(CLI::ExistingFile);
    // These are the import flags that match and overlay also get through addInputs, here writing
    // into loglog.import. A change to addDataImportOptions therefore shows in all of these
    // commands.
    addDataImportOptions(*loglogCmd, loglog.import);
    loglogCmd->add_option("--period", loglog.period, "Flow period to analyse, from 1 (default: every period)");
    loglogCmd->add_option("--well", loglog.well, "Pressure column to use (a well of a wells.csv; default: the first)");
    loglogCmd->add_option("-o,--output", loglog.outputDir, "Output folder (default out/<history name>-loglog)");

    DataOptions data;
    // The helper adds the command and returns its CLI::App, which the dispatch tests later. The
    // options struct is passed by reference and must outlive the parse, which is why it is
    // declared here and not inside the helper. The deconvolve, report and studio commands follow
    // the same pattern.
    CLI::App* dataCmd = addDataCommand(app, data);

    DeconvolveOptions deconvolve;
    CLI::App* deconvolveCmd = addDeconvolveCommand(app, deconvolve);

    // match and overlay read a model and measured data alike.
    const auto addInputs = [](CLI::App* cmd, MatchInputOptions& in, const char* outputDefault, bool fits) {
        // Each option below keeps a reference into `in`, so the struct passed must still exist
        // when app.parse runs. Both callers pass locals of programMain, match.inputs and overlay,
        // which do.
        cmd->add_option("model", in.modelFile, "Model file (JSON), with or without a match block")
            ->required()->check(CLI::ExistingFile);
        cmd->add_option("--data", in.dataFile,
                        "Measured data: a gauge file, read as `welltest data` reads it (default: the match block's "
                        "\"data\"); without --rates-file or --durations/--rates, on the clock of the model's flow periods")
            ->check(CLI::ExistingFile);
        addDataImportOptions(*cmd, in.import);
        cmd->add_option("--bourdet-L", in.bourdetWindow,
                        "Smoothing window L of the data's Bourdet derivative (default 0.1; 0: none)");
        cmd->add_option("--well", in.well, "Well the data measure (default: the first)");
        // The combined engine is offered only where there is a fit to start: `match --engine
        // analytic-then-numerical` is accepted, the same words after overlay are a usage error.
        // The help text and the list of accepted names both depend on `fits` and have to be
        // changed together.
        cmd->add_option("--engine", in.engine,
                        "Forward runs by the numerical engine (default) or the analytical catalogue (analytic: "
                        "milliseconds a run, for a model whose geometry it holds)" +
                            std::string(fits ? "; analytic-then-numerical: the analytical fit starts the numerical one" : ""))
            ->check(fits ? CLI::IsMember({"numerical", "analytic", "analytic-then-numerical"})
                         : CLI::IsMember({"numerical", "analytic"}));
        cmd->add_option("--loglog", in.logLogPeriods, "Flow periods whose log-log Δp and derivative are matched (from 1)")
            ->delimiter(',');
        // Two separate flags keep three cases apart: history asked for, history refused, and
        // nothing said. A single bool could not tell the last two from each other.
        cmd->add_flag("--history", in.history, "Match the pressure history as well as the log-log periods");
        cmd->add_flag("--no-history", in.noHistory, "Do not match the pressure history");
        // outputDefault is help text only. Without -o, in.outputDir stays as the struct declares
        // it, so changing this text does not change where files go.
        cmd->add_option("-o,--output", in.outputDir, outputDefault);
    };
    MatchOptions match;
    CLI::App* matchCmd = app.add_subcommand(
        "match", "Fit free parameters of a model to measured pressures (Levenberg-Marquardt), with 95 % intervals");
    addInputs(matchCmd, match.inputs, "Output folder (default out/<model name>-match)", true);
    // Each value is kept as plain text here, and its path, bounds and scale are not looked at by
    // the parser. In the example of the help, 1 and 1000 are the bounds of the permeability.
    matchCmd->add_option("--parameter", match.parameters,
                         "Free parameter PATH[:MIN:MAX[:log|linear]], e.g. /reservoir/permeability:1:1000 (repeat; "
                         "replaces the match block's list)");
    // This flag and the next three options write into match.inputs, whose type overlay shares, but
    // only match registers them. In overlay's own struct these members keep their defaults.
    matchCmd->add_flag("--start-from-model", match.inputs.startFromModel,
                       "Start k, S and C from the model's values, not from the data's straight lines");
    matchCmd->add_flag("--hold-initial-pressure", match.inputs.holdInitialPressure,
                       "Hold the model's initial pressure instead of freeing it from the data's static record");
    // Without allow_extra_args(false) a list option goes on collecting the words after it; with
    // it, each occurrence takes just its own range. TakeAll then keeps the repeats, so
    // `--semilog-range 1,10 --semilog-range 20,100` yields both ranges, in that order.
    matchCmd->add_option("--semilog-range", match.inputs.semilogRanges,
                         "Elapsed times A,B (h) of the radial-flow line that k and S start from (default: the flat "
                         "derivative); again for a later line of the period, which gives no start")
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    matchCmd->add_option("--unit-slope-range", match.inputs.unitSlopeRange,
                         "Elapsed times A,B (h) of the wellbore-storage line that C starts from (default: found)");
    matchCmd->add_option("--max-runs", match.maxRuns, "Cap on forward runs (default 200)")->check(CLI::PositiveNumber);
    matchCmd->add_option("--max-iterations", match.maxIterations, "Cap on iterations (default 50)")
        ->check(CLI::PositiveNumber);
    // The default grows stricter with more data: 105 residuals and 5 parameters give 0.1 / 100 =
    // 0.001. Zero is refused, so a tolerance that no finite fall could get below cannot be asked
    // for.
    matchCmd->add_option("--tolerance", match.tolerance,
                         "Relative fall of the misfit, and of what a Gauss-Newton step would still gain, below which "
                         "the fit has converged (default 0.1 / (residuals - parameters))")
        ->check(CLI::PositiveNumber);
    matchCmd->add_option("--global-stage", match.globalStage,
                         "Sample the bounds by a Latin hypercube of forward runs and fit from the best few: auto (when "
                         "k, S or C has no start from the data), on, off (default: the match block's, else auto)")
        ->check(CLI::IsMember({"auto", "on", "off"}));
    matchCmd->add_flag("--no-discretisation-shift", match.noDiscretisationShift,
                       "Leave out the refined run at the fit whose parameter shift the intervals add (numerical "
                       "engine; for speed)");
    matchCmd->add_flag("--in-threads", match.inThreads,
                       "Forward runs side by side in threads of the program, sharing their meshes, instead of in "
                       "worker processes");
    // Unlike the -j of batch and study, this one lets 0 through the parser.
    matchCmd->add_option("-j,--jobs", match.jobs, "Forward runs side by side (default: one per core)")
        ->check(CLI::NonNegativeNumber);

    matchCmd->add_flag("--report", match.report,
                       "Also write report.html, the page of `welltest report`, into the output folder");

    // The forward runs of a match side by side, each in a process of its
    // own: started by the match itself, not by users.
    CLI::App* workerCmd = app.add_subcommand("match-worker", "Forward runs of a match, for the match itself");
    // An empty group name hides the command from the help but leaves it fully usable on the
    // command line, which the match needs to start its workers.
    workerCmd->group("");

    MatchInputOptions overlay;
    CLI::App* overlayCmd =
        app.add_subcommand("overlay", "Plot a model over measured pressures (log-log, history, residuals) without fitting");
    // Passing false leaves out the analytic-then-numerical engine, since overlay runs the model as
    // it stands and fits nothing.
    addInputs(overlayCmd, overlay, "Output folder (default out/<model name>-overlay)", false);

    GasOptions gas;
    CLI::App* gasCmd = app.add_subcommand("gas", "Gas properties of a composition at a temperature and pressure");
    gasCmd->add_option("composition", gas.compositionFile,
                       "JSON: {\"methane\": 90, ...} in mole percent, or a gas model file")
        ->required()->check(CLI::ExistingFile);
    // Temperature and pressure have no defaults, so leaving out either is a usage error. Their
    // ranges are not checked during parsing; only text that is no number is refused there.
    gasCmd->add_option("--temperature", gas.temperatureC, "Temperature (°C)")->required();
    gasCmd->add_option("--pressure", gas.pressure, "Pressure (MPa, gauge)")->required();
    gasCmd->add_flag("--table", gas.table, "Also print the pseudo-pressure table from 0 to the pressure");
    gasCmd->add_option("--table-file", gas.tableFile, "Write the table to this CSV file instead of standard output");

    ReportOptions report;
    CLI::App* reportCmd = addReportCommand(app, report);

    StudioOptions studio;
    CLI::App* studioCmd = addStudioCommand(app, studio);

    // Every command's help lists the options that apply to all of them.
    for (CLI::App* command : app.get_subcommands({})) addGlobalOptions(*command, quiet, verbose);

    // A word that names no command, then any other usage error: the
    // program's message and one status (docs/exit-status.md).
    if (const std::string unknown = unknownCommand(argc, argv, app); !unknown.empty()) {
        // Written straight to std::cerr because the Console needs the parsed -q and -v and does
        // not exist yet. Usage errors therefore appear even with -q.
        std::cerr << "welltest: error: " << unknown << "\n";
        return kUsageStatus;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        // CLI::Success derives from CLI::ParseError, so this handler has to come first. In the
        // other order --help and --version would be reported as usage errors. app.exit prints the
        // requested text and returns 0.
        return app.exit(e);  // --help, --version
    } catch (const CLI::ParseError& e) {
        // app.exit is not used here because it would return CLI11's own code for each kind of
        // error; callers get kUsageStatus for all of them.
        std::cerr << "welltest: error: " << usageMessage(e, app) << "\n";
        return kUsageStatus;
    }
    run.plots = !noPlots;
    // Quiet is tested first, so it wins when both flags are given.
    const Console console(quiet ? Verbosity::quiet : verbose ? Verbosity::verbose : Verbosity::normal);
    // A named object, so that it lives until programMain returns and spans both the commands and
    // the handlers below. An unnamed temporary would be gone before the first command started.
    const InterruptHandlers interrupts;
    // A command stopped by a signal has removed what it had started to write.
    const auto interrupted = [&console](int signal) {
        // sigabbrev_np gives the name without its prefix: signal 2 yields "INT", so the message
        // reads "interrupted by SIGINT" and the status is 128 + 2 = 130, as shells report it.
        console.error(std::string("interrupted by SIG") + sigabbrev_np(signal) + "; nothing was written");
        return 128 + signal;
    };
    try {
        // A CLI::App converts to true when its command was given on the command line. One command
        // at most was, so the order of these tests does not matter.
        if (*runCmd) return runCommand(run, console);
        if (*meshCmd) return meshCommand(mesh, console);
        if (*checkCmd) return checkCommand(check, console);
        if (*batchCmd) return batchCommand(batch, console);
        if (*studyCmd) return studyCommand(study, console);
        if (*loglogCmd) return logLogCommand(loglog, console);
        if (*dataCmd) return dataCommand(data, console);
        if (*deconvolveCmd) return deconvolveCommand(deconvolve, console);
        if (*gasCmd) return gasCommand(gas, console);
        if (*matchCmd) return matchCommand(match, console);
        // The worker is the one command that gets neither an options struct nor the Console.
        if (*workerCmd) return runForwardWorker(3);
        if (*overlayCmd) return overlayCommand(overlay, console);
        if (*reportCmd) return reportCommand(report, console);
        if (*studioCmd) return studioCommand(studio, console);
    } catch (const Interrupted& e) {
        return interrupted(e.signal);
    } catch (const ModelError& e) {
        // An error that surfaces after a signal counts as the interruption, not as a fault of the
        // model. Scripts can thus tell a stopped command (130 for SIGINT) from a failed one (1).
        if (interruptSignal()) return interrupted(interruptSignal());
        console.error(e.what());
        return 1;
    } catch (const std::exception& e) {
        // Netgen fails when a signal stops it: that is the signal's doing.
        if (interruptSignal()) return interrupted(interruptSignal());
        console.error(e.what());
        return 1;
    }
    // Not reached while each registered command has its line in the dispatch above. A command that
    // is added but not dispatched would end here, with status 1 and no message.
    return 1;
}

}  // namespace
