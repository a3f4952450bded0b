// welltest batch: many model files, each run by a child process of its own
// with a private set of shared-memory blocks, a bounded number at a time.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

#include "batch/BatchCases.h"
#include "batch/ProcessPool.h"
#include "commands/CaseProgress.h"
#include "commands/Commands.h"
#include "output/CheckedFile.h"
#include "output/OutputFolder.h"
#include "run/Interrupt.h"

namespace welltest::app {

namespace {

namespace fs = std::filesystem;

// A status other than "ok" counts as a failed case in batchCommand(). The summary stays a null
// JSON value unless it was read and parsed, which writeTable() tests before looking inside.
struct CaseRow {
    std::string status;       // "ok", or what went wrong
    double seconds = 0.0;     // wall time of the child
    nlohmann::json summary;   // the case's summary.json, when it has one
};

// The test of started comes first: a job never started also has exited = false and would otherwise
// be taken for one that failed.
CaseRow describe(const BatchCase& c, const ProcessOutcome& o, const fs::path& caseDir, const fs::path& log) {
    CaseRow row;
    row.seconds = o.seconds;
    if (!o.started) {
        row.status = "not run";
    } else if (o.ok()) {
        row.status = "ok";
        std::ifstream in(caseDir / "summary.json");
        try {
            // A missing file lands in the handler as well, since parsing an unopened stream
            // throws. Such a case counts as failed although its child exited with 0.
            row.summary = nlohmann::json::parse(in);
        } catch (const std::exception&) {
            row.status = "no summary";
        }
    } else {
        row.status = childFailure(o, log);
    }
    (void)c;
    return row;
}

// Quotes a field only if it holds a comma, a quote or a line break, and doubles the quotes inside:
// a "b", c becomes "a ""b"", c".
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char ch : text) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return quoted + "\"";
}

// The format must take exactly one double; text beyond 63 characters is cut.
std::string number(double v, const char* format = "%.6g") {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// One row per case: its name, model file, status, wall time, mesh and
// schedule sizes, the final pressure of every well and the unit of those
// pressures (the case's own: a field-units model's are in psia).
void writeTable(const fs::path& file, const std::vector<BatchCase>& cases, const std::vector<CaseRow>& rows) {
    std::ostringstream out;
    out << "case,model,status,seconds,nodes,timeNodes,finalPressures,pressureUnit\n";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const CaseRow& r = rows[i];
        std::string nodes, timeNodes, finals, unit;
        // A case without a summary keeps these four columns empty, so its row still has all eight.
        if (r.summary.is_object()) {
            // A run of the analytical engine has no mesh.
            if (r.summary.contains("mesh") && r.summary["mesh"].is_object())
                nodes = r.summary["mesh"].value("nodes", nlohmann::json()).dump();
            // A missing count falls back to a null value, whose dump is the text "null"; the
            // output below turns that into an empty field.
            if (r.summary.contains("schedule"))
                timeNodes = r.summary["schedule"].value("timeNodes", nlohmann::json()).dump();
            // The wells share one field, separated by blanks, such as "A=250.000000 B=251.500000".
            // A well without a final pressure is shown as 0.
            for (const auto& w : r.summary.value("wells", nlohmann::json::array())) {
                if (!finals.empty()) finals += " ";
                finals += w.value("name", "?") + "=" + number(w.value("finalPressure", 0.0), "%.6f");
            }
            if (r.summary.contains("units")) unit = r.summary["units"].value("pressure", "");
        }
        out << csvField(cases[i].name) << ',' << csvField(cases[i].modelFile.string()) << ',' << csvField(r.status)
            << ',' << number(r.seconds, "%.2f") << ',' << (nodes == "null" ? "" : nodes) << ','
            << (timeNodes == "null" ? "" : timeNodes) << ',' << csvField(finals) << ',' << csvField(unit) << '\n';
    }
    writeCheckedFile(file, out.str());
}

// The seconds are rounded by adding 0.5 before the cast: 12.6 is shown as 13.
std::string progressLine(const PoolProgress& p) {
    std::ostringstream s;
    s << "batch: " << p.done << "/" << p.total << " done";
    if (p.failed) s << " (" << p.failed << " failed)";
    s << ", " << p.running << " running, " << static_cast<int>(p.elapsedSeconds + 0.5) << " s";
    return s.str();
}

}  // namespace

// Builds one job per case, runs them through the pool, then turns the outcomes into batch.csv and
// a printed list. Returns 0 when each case is "ok", else 1.
int batchCommand(const BatchOptions& options, const Console& console) {
    const std::vector<BatchCase> cases = collectBatchCases(options.inputs);
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // Zero or fewer jobs asked for means one per core, and there are no more workers than cases: 8
    // cores and 3 cases give 3. The clamp needs at least one case; collectBatchCases() throws when
    // it finds none.
    const int workers = std::clamp(options.jobs > 0 ? options.jobs : cores, 1, static_cast<int>(cases.size()));
    OutputFolder folder(options.outputDir.empty() ? std::string("out/batch") : options.outputDir);
    // Must exist before the first child starts: opening a log creates the file but not its folder.
    fs::create_directories(folder.file("logs"));

    const fs::path self = currentExecutable();
    std::vector<ProcessJob> jobs;
    for (const BatchCase& c : cases) {
        ProcessJob job;
        job.arguments = {self.string(), "-q", "run", fs::absolute(c.modelFile).string(), "-o",
                         folder.file(c.name).string(), "--private-blocks"};
        if (options.vtk) job.arguments.push_back("--vtk");
        // Added only for an engine other than "numerical". The user's extra arguments follow last,
        // after those set by the batch.
        if (options.engine != "numerical") job.arguments.insert(job.arguments.end(), {"--engine", options.engine});
        for (const std::string& extra : options.runArguments) job.arguments.push_back(extra);
        // Case names are unique, so no two children write to the same log or output folder.
        job.log = folder.file("logs") / (c.name + ".txt");
        job.sameProgram = true;  // a fork of the batch, as a study's cases (ChildProcesses.h)
        jobs.push_back(std::move(job));
    }
    console.note("batch: " + std::to_string(cases.size()) + " cases, " + std::to_string(workers) +
                 " side by side");

    CaseProgress progress(console);
    const std::vector<ProcessOutcome> outcomes = runProcesses(
        jobs, workers, [&](const PoolProgress& p) { progress.show(p.done, progressLine(p)); }, interruptFlag());
    progress.clear();
    // By now the pool has waited for its children. An interrupt leaves here, before the table is
    // written and the folder committed.
    throwIfInterrupted();

    std::vector<CaseRow> rows;
    int failed = 0;
    // cases, jobs and outcomes share one index, as jobs was filled in the order of cases.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        rows.push_back(describe(cases[i], outcomes[i], folder.file(cases[i].name), jobs[i].log));
        if (rows.back().status != "ok") ++failed;
    }
    writeTable(folder.file("batch.csv"), cases, rows);
    // Failed cases do not hold back the commit: their messages are in the table and logs that the
    // error below points to.
    folder.commit();

    std::string table;
    for (std::size_t i = 0; i < cases.size(); ++i)
        table += cases[i].name + ": " + rows[i].status + " (" + number(rows[i].seconds, "%.1f") + " s)\n";
    console.result(table + "wrote " + folder.target().string());
    if (failed > 0) {
        console.error(std::to_string(failed) + " of " + std::to_string(cases.size()) +
                      " cases failed; their messages are in batch.csv and logs/");
        return 1;
    }
    return 0;
}

}  // namespace welltest::app
