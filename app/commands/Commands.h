// The program's commands. Each returns the process exit status and reports
// through the console; invalid input gives one message and status 1.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <welltest/options.h>

#include "commands/Console.h"
#include "data/ImportOptions.h"

namespace CLI {
class App;
}

namespace welltest::app {

// How long `run` waits for another simulation to free the documented block
// names before it gives up, in seconds.
inline constexpr double kDefaultLockTimeoutSeconds = 600.0;

struct RunOptions {
    std::string modelFile;
    std::string outputDir;  // empty: out/<model name>
    bool vtkField = false;  // VTK pressure field of every time node (--vtk)
    std::vector<double> fieldPngTimes;  // pressure-field pictures at these times (h, --field-png)
    double lockTimeoutSeconds = kDefaultLockTimeoutSeconds;
    // Blocks of the run's own ("<documented name>.run-<process id>") instead
    // of the documented names: no wait for other simulations.
    bool privateBlocks = false;
    std::string timeScheme;  // empty: the model's schedule.timeScheme
    std::string timeSteps;   // empty: the model's schedule.timeSteps
    bool plots = true;       // false: data files and summary only
    // The linear solve of every step: the fast symmetric positive-definite
    // Cholesky (results equal to the exact LU to rounding), or SuperLU's
    // exact LU of the reference engine.
    LinearSolver solver = LinearSolver::cholesky;
    // Write results that cannot be right (impossibleResults) instead of
    // refusing them.
    bool keepImpossible = false;
    // "numerical" (the library on a mesh) or "analytic" (the catalogue of
    // analytical solutions, for the models it holds).
    std::string engine = "numerical";
    bool report = false;  // also report.html (`welltest report`)
};
int runCommand(const RunOptions& options, const Console& console);

struct BatchOptions {
    std::vector<std::string> inputs;        // model files and folders of model files
    std::string outputDir;                  // empty: out/batch
    int jobs = 0;                           // runs side by side; 0: one per core
    bool vtk = false;
    std::vector<std::string> runArguments;  // more options for every run
    std::string engine = "numerical";       // of every run: numerical or analytic
};
int batchCommand(const BatchOptions& options, const Console& console);

struct StudyOptions {
    std::string studyFile;
    std::string outputDir;    // empty: out/<study name>
    int jobs = 0;             // cases at once (per rank under MPI); 0: one per core, or one per rank under MPI
    bool caseOutputs = false; // keep every output of every case, pictures included
    bool fresh = false;       // discard an earlier study in the output folder
    bool retryFailed = false; // run the failed cases of an earlier start again
    std::string engine = "numerical";  // of every case's run: numerical or analytic
};
// Runs alone, or as any rank of an MPI job (rank 0 coordinates).
int studyCommand(const StudyOptions& options, const Console& console);

struct MeshOptions {
    std::string modelFile;
    std::string outputDir;  // empty: out/<model name>-mesh
};
int meshCommand(const MeshOptions& options, const Console& console);

struct LogLogOptions {
    std::string historyFile;
    std::string well;                // column of a wells.csv; empty: the first pressure column
    DataImportOptions import;        // how to read the file, the rates, the time zero, the edits
    std::optional<int> period;       // none: every period with two points or more
    std::string outputDir;           // empty: <history name>-loglog
};
int logLogCommand(const LogLogOptions& options, const Console& console);

// `welltest data`: a measured test analysed.
struct DataOptions {
    std::string gaugeFile;
    DataImportOptions import;
    std::optional<int> period;       // none: every period that can be analysed
    double bourdetWindow = 0.1;      // L, in ln of superposition time; 0: none
    // Ranges of elapsed time "A,B" (h) for the straight lines.
    std::string unitSlopeRange, sqrtRange, quarterRootRange, cartesianRange;
    // The radial-flow line, and with more than one range the period's
    // later semilog lines (a fault's doubling).
    std::vector<std::string> semilogRanges;
    std::optional<double> thickness, viscosity, volumeFactor, porosity, compressibility, wellRadius, area, permeability;
    double shapeFactor = 31.62;
    std::string units = "metric";    // of the properties, --rates and the results: metric or field
    std::string outputDir;           // empty: out/<gauge name>-data
    bool report = false;             // also report.html (`welltest report`)
    // A gas well: its composition file and the reservoir temperature (°C, °F
    // with --units field); the analysis is then in pseudo-pressure.
    std::string gasComposition;
    std::optional<double> temperature;
    bool pseudoTime = false;         // a gas's build-ups read against the pseudo-time Δt_a
    std::string writeModel;          // a model file of the interpretation, for match and overlay
};
// Registers the command and its options on the program.
CLI::App* addDataCommand(CLI::App& program, DataOptions& options);
int dataCommand(const DataOptions& options, const Console& console);

// `welltest deconvolve`: the unit-rate response of a multi-rate test.
struct DeconvolveOptions {
    std::string gaugeFile;
    DataImportOptions import;
    std::vector<int> periods;             // the flow periods fitted, from 1; empty: every one with pressures
    std::optional<double> initialPressure;  // held; none: fitted
    bool freeInitialPressure = false;
    std::string regularisation = "auto";  // auto, or λ
    bool rateErrors = false;
    int referencePeriod = 0;              // 0: the longest flowing period
    double nodesPerCycle = 8.0;
    // A gas well: the pressures turned into the normalised pseudo-pressure
    // p_n of `welltest data --gas` before the deconvolution (°C).
    std::string gasComposition;
    std::optional<double> temperature;
    std::string outputDir;                // empty: out/<gauge name>-deconvolution
};
CLI::App* addDeconvolveCommand(CLI::App& program, DeconvolveOptions& options);
int deconvolveCommand(const DeconvolveOptions& options, const Console& console);

struct GasOptions {
    std::string compositionFile;
    double temperatureC = 0.0;
    double pressure = 0.0;           // gauge MPa
    bool table = false;
    std::string tableFile;           // empty: the table on standard output
};
int gasCommand(const GasOptions& options, const Console& console);

// What `match` and `overlay` read besides the model file; each given one
// replaces the model's match block's.
struct MatchInputOptions {
    std::string modelFile;
    std::string dataFile;                 // empty: the match block's "data"
    // How to read it (as `welltest data`); its rates, when given, replace the
    // model's flow periods. The pressure column, when not given, is the
    // block's "column", else found.
    DataImportOptions import;
    std::optional<double> bourdetWindow;  // L of the data's derivative; none: the block's, else 0.1
    bool startFromModel = false;          // k, S and C start from the model, not the data's straight lines
    bool holdInitialPressure = false;     // the model's initial pressure, not free from the static record
    std::string well;                     // empty: the block's, else the first well
    std::vector<int> logLogPeriods;       // log-log term over these flow periods
    std::string engine = "numerical";     // of the forward runs: numerical or analytic
    bool history = false;                 // with --loglog: keep the history term too
    bool noHistory = false;               // no history term
    std::vector<std::string> semilogRanges;  // "A,B" (h): the first that k and S start from, later lines kept
    std::string unitSlopeRange;  // "A,B" (h) of the start's straight lines; empty: the block's, else found
    std::string outputDir;
};

struct MatchOptions {
    MatchInputOptions inputs;             // outputDir empty: out/<model name>-match
    std::vector<std::string> parameters;  // PATH[:MIN:MAX[:log|linear]], replacing the block's
    std::optional<int> maxRuns;
    std::optional<int> maxIterations;
    std::optional<double> tolerance;      // of the stopping rule; none: the block's, else 0.1 / (n − P)
    std::string globalStage;              // auto, on, off; empty: the block's, else auto
    bool noDiscretisationShift = false;   // no refined run at the fit
    std::optional<int> jobs;              // runs side by side; 0: one per core
    bool inThreads = false;               // side by side in threads of the program, not worker processes
    bool report = false;                  // also report.html (`welltest report`)
};
int matchCommand(const MatchOptions& options, const Console& console);

// inputs.outputDir empty: out/<model name>-overlay
int overlayCommand(const MatchInputOptions& options, const Console& console);

// `welltest check`: the model run by both engines at the same time nodes,
// the largest differences in Δp and its derivative per flow period.
struct CheckOptions {
    std::string modelFile;
    std::string outputDir;  // empty: out/<model name>-check
    LinearSolver solver = LinearSolver::cholesky;
};
int checkCommand(const CheckOptions& options, const Console& console);

// `welltest report DIR`: DIR/report.html, the page of an analysis's folder.
struct ReportOptions {
    std::string folder;
};
CLI::App* addReportCommand(CLI::App& program, ReportOptions& options);
int reportCommand(const ReportOptions& options, const Console& console);

// `welltest studio [FOLDER]`: the workbench in the browser, serving FOLDER
// on 127.0.0.1 until interrupted (docs/studio.md).
struct StudioOptions {
    std::string folder;  // empty: the current folder
    int port = 0;        // 0: a free port
    bool noBrowser = false;
};
CLI::App* addStudioCommand(CLI::App& program, StudioOptions& options);
int studioCommand(const StudioOptions& options, const Console& console);

// out/<stem of the model file><suffix>
std::string defaultOutputDir(const std::string& inputFile, const std::string& suffix);

}  // namespace welltest::app
