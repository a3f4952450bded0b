// `welltest report DIR`: the HTML page of an analysis's output folder.
#include <filesystem>
#include <stdexcept>

#include <CLI/CLI.hpp>

#include "commands/Commands.h"
#include "output/ProgramVersion.h"
#include "output/FolderLock.h"
#include "output/OutputFolder.h"
#include "report/ReportPage.h"

namespace fs = std::filesystem;

namespace welltest::app {

CLI::App* addReportCommand(CLI::App& program, ReportOptions& options) {
    CLI::App* cmd = program.add_subcommand(
        "report", "Write DIR/report.html: one self-contained, printable page of the output folder of run, data, "
                  "match or deconvolve (inputs, results with units, warnings, every plot inlined)");
    cmd->add_option("folder", options.folder, "Output folder of welltest run, data, match or deconvolve")->required();
    return cmd;
}

int reportCommand(const ReportOptions& options, const Console& console) {
    const fs::path folder = fs::absolute(options.folder).lexically_normal();
    if (!fs::is_directory(folder)) {
        console.error("report: " + options.folder + " is not a folder; give the output folder of welltest run, data, "
                      "match or deconvolve");
        return 1;
    }
    // No command writes the folder meanwhile.
    const FolderLock lock(folder.has_filename() ? folder : folder.parent_path());
    const fs::path file = writeReport(folder, std::string("welltest ") + programVersion());
    // The next output into the folder replaces the page with the rest.
    addProgramEntry(folder, "report.html");
    console.result("report: " + file.string());
    return 0;
}

}  // namespace welltest::app
