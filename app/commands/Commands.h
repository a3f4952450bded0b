// The program's commands. Each returns the process exit status and reports
// through the console; invalid input gives one message and status 1.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commands/Console.h"

namespace welltest::app {

// How long `run` waits for another simulation to free the documented block
// names before it gives up, in seconds.
inline constexpr double kDefaultLockTimeoutSeconds = 600.0;

struct RunOptions {
    std::string modelFile;
    std::string outputDir;  // empty: out/<model name>
    bool field = false;     // VTK pressure field of every time node
    double lockTimeoutSeconds = kDefaultLockTimeoutSeconds;
    // Blocks of the run's own ("<documented name>.run-<process id>") instead
    // of the documented names: no wait for other simulations.
    bool privateBlocks = false;
    std::string timeScheme;  // empty: the model's schedule.timeScheme
};
int runCommand(const RunOptions& options, const Console& console);

struct BatchOptions {
    std::vector<std::string> inputs;        // model files and folders of model files
    std::string outputDir;                  // empty: out/batch
    int jobs = 0;                           // runs side by side; 0: one per core
    bool vtk = false;
    std::vector<std::string> runArguments;  // more options for every run
};
int batchCommand(const BatchOptions& options, const Console& console);

struct MeshOptions {
    std::string modelFile;
    std::string outputDir;  // empty: out/<model name>-mesh
};
int meshCommand(const MeshOptions& options, const Console& console);

struct LogLogOptions {
    std::string historyFile;
    std::string well;                // column of a wells.csv; empty: the first pressure column
    std::vector<double> durations;
    std::vector<double> rates;
    std::optional<int> period;       // none: every period with two points or more
    std::string outputDir;           // empty: <history name>-loglog
};
int logLogCommand(const LogLogOptions& options, const Console& console);

struct GasOptions {
    std::string compositionFile;
    double temperatureC = 0.0;
    double pressure = 0.0;           // gauge MPa
    bool table = false;
    std::string tableFile;           // empty: the table on standard output
};
int gasCommand(const GasOptions& options, const Console& console);

// out/<stem of the model file><suffix>
std::string defaultOutputDir(const std::string& inputFile, const std::string& suffix);

}  // namespace welltest::app
