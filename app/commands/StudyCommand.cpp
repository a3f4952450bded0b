// welltest study: the cases of a study file, run side by side on this
// machine or over the ranks of an MPI job, committed one by one into the
// output folder so that an interrupted study resumes where it stopped;
// the tables and plots over all cases once every case is in.
#include <string.h>  // sigabbrev_np

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "commands/CaseProgress.h"
#include "commands/Commands.h"
#include "output/NumberText.h"
#include "run/Interrupt.h"
#include "study/MpiSession.h"
#include "study/StudyFile.h"
#include "study/StudyFolder.h"
#include "study/StudyResults.h"
#include "study/StudyRun.h"

namespace welltest::app {

namespace {

using nlohmann::json;

// The failed part appears only when there is a failure, and adding 0.5 before the cast rounds the
// seconds. With 3 of 10 done, 1 failed, 2 running and 12.6 s this gives "study: 3/10 done (1
// failed), 2 running, 13 s".
std::string progressLine(const StudyProgress& p) {
    std::ostringstream s;
    s << "study: " << p.done << "/" << p.total << " done";
    if (p.failed) s << " (" << p.failed << " failed)";
    s << ", " << p.running << " running, " << static_cast<int>(p.elapsedSeconds + 0.5) << " s";
    return s.str();
}

// Values belong to parameters by position, so r.values must hold one for each parameter of the
// study, in the same order.
std::string valuesText(const Study& study, const CaseResult& r) {
    std::string text;
    for (std::size_t j = 0; j < study.parameters.size(); ++j)
        text += (j ? ", " : "") + study.parameters[j].name + " = " + shortest(r.values[j]);
    return text;
}

// The counts come from the committed cases alone. With 20 cases, 12 committed and 11 of them ok,
// it says failed 1; the 8 still to come show only as the difference between cases and committed.
json stateOf(const Study& study, const std::string& studyFile, const json& definition, const std::string& state,
             const std::map<int, CaseResult>& committed) {
    int ok = 0;
    for (const auto& [n, r] : committed) ok += r.ok;
    json s;
    s["program"] = "welltest";
    s["kind"] = "study";
    s["studyFile"] = studyFile;
    s["state"] = state;
    s["cases"] = study.cases.size();
    s["committed"] = committed.size();
    s["ok"] = ok;
    s["failed"] = static_cast<int>(committed.size()) - ok;
    s["definition"] = definition;
    return s;
}

// `released`: set once the other ranks have been let go.
int coordinate(const StudyOptions& options, const Console& console, MpiSession& mpi, bool& released) {
    const Study study = readStudyFile(options.studyFile);
    json definition = studyDefinition(study);
    // The engine decides the cases' results as much as the design does: a
    // folder is resumed only with the engine that ran it. (The numerical
    // engine is not named, so folders of earlier programs resume as before.)
    if (options.engine != "numerical") definition["engine"] = options.engine;
    StudyFolder folder(options.outputDir.empty() ? defaultOutputDir(options.studyFile, "") : options.outputDir,
                       definition, options.fresh);

    std::vector<std::string> names;
    for (const StudyParameter& p : study.parameters) names.push_back(p.name);
    // What the folder should hold: each case under its name with its parameter values, so that
    // results are matched to this design.
    std::vector<StudyFolder::Expected> expected;
    for (const StudyCase& c : study.cases) expected.push_back({caseName(study, c.number), c.values});
    std::vector<std::string> dropped;
    std::map<int, CaseResult> committed = folder.committedCases(expected, names, dropped);
    for (const std::string& d : dropped) console.warning(d);
    // Failed cases leave both the folder and the map, so the list built next takes them up as if
    // they had never run.
    if (options.retryFailed)
        std::erase_if(committed, [&](const auto& entry) {
            if (entry.second.ok) return false;
            folder.removeCase(caseName(study, entry.first));
            return true;
        });
    std::vector<int> toRun;
    for (const StudyCase& c : study.cases)
        if (!committed.contains(c.number)) toRun.push_back(c.number);

    // hardware_concurrency may return 0 when the count is unknown; one core is then assumed.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // A given --jobs wins. Without it an MPI rank runs one case at a time, and a plain run takes
    // every core.
    int slots = options.jobs > 0 ? options.jobs : mpi.active() ? 1 : cores;
    // In a single process more slots than cases are of no use: 8 cores and 3 cases give 3 slots,
    // and no cases give 1. With several ranks the number holds for each rank and is left as it is.
    if (!mpi.active() || mpi.size() == 1) slots = std::clamp(slots, 1, std::max<int>(1, static_cast<int>(toRun.size())));

    std::string plan = "study: " + std::to_string(study.cases.size()) + " cases (" + designName(study.design.kind) + ")";
    if (!committed.empty()) plan += ", " + std::to_string(committed.size()) + " done before";
    plan += ", " + std::to_string(toRun.size()) + " to run";
    if (!toRun.empty()) {
        if (mpi.size() > 1)
            plan += " over " + std::to_string(mpi.size()) + " MPI ranks, " + std::to_string(slots) + " at a time each";
        else
            plan += ", " + std::to_string(slots) + " side by side";
    }
    console.note(plan);

    if (!toRun.empty()) {
        folder.removeFinal();  // the tables of an earlier start no longer cover every case
        folder.writeState(stateOf(study, options.studyFile, definition, "running", committed));
    }
    StudyRunReport report;
    // With nothing to run, runStudyCases is not called, yet the other ranks still wait for work,
    // so they are let go here.
    if (toRun.empty()) {
        releaseWorkers(mpi);
        released = true;
    } else {
        CaseProgress progress(console);
        StudyRunSettings settings;
        settings.slots = slots;
        settings.keepAll = options.caseOutputs;
        settings.engine = options.engine;
        settings.stop = interruptFlag();
        settings.onProgress = [&](const StudyProgress& p) { progress.show(p.done, progressLine(p)); };
        report = runStudyCases(study, folder, toRun, settings, mpi);
        // Reached only when the run returned. If it throws, the flag stays false and studyCommand
        // releases the ranks.
        released = true;
        progress.clear();
        std::vector<std::string> ignored;
        // The results are read back from the folder, so the tables and counts rest on what was
        // committed there, as they would after a resume.
        committed = folder.committedCases(expected, names, ignored);
        folder.writeState(stateOf(study, options.studyFile, definition, "running", committed));
    }

    const int missing = static_cast<int>(study.cases.size() - committed.size());
    const std::string resume = "; the " + std::to_string(committed.size()) + " cases done are kept in " +
                               folder.target().string() + ", and the same command runs the other " +
                               std::to_string(missing);
    // The signal is looked at before the error and the missing cases, so an interrupted study ends
    // with the shell's status for it: 128 + 2 = 130 for SIGINT.
    if (report.signal) {
        console.error(std::string("interrupted by SIG") + sigabbrev_np(report.signal) + resume);
        return 128 + report.signal;
    }
    if (!report.error.empty()) throw std::runtime_error(report.error + resume);
    // Here the run reported neither a signal nor an error, but the tables need every case, so the
    // study stops short of them.
    if (missing > 0) {
        console.error(std::to_string(missing) + " cases were stopped by a signal before they finished" + resume);
        return 1;
    }

    // Tables and plots are first written to a staging folder. An interrupt or an exception before
    // publishFinal thus leaves no half-written set among the results.
    const std::filesystem::path staging = folder.stageFinal();
    const StudyResultFiles results = writeStudyResults(study, committed, folder, staging);
    if (const int s = interruptSignal()) {
        console.error(std::string("interrupted by SIG") + sigabbrev_np(s) + " before the tables were written" + resume);
        return 128 + s;
    }
    folder.publishFinal(staging, "cases.csv");
    // Written after publishing, so that a failure there cannot leave a state that says "complete"
    // without its tables.
    folder.writeState(stateOf(study, options.studyFile, definition, "complete", committed));
    for (const std::string& n : results.notes) console.warning(n);

    int failed = 0;
    std::string failures;
    for (const auto& [number, r] : committed) {
        if (r.ok) continue;
        // Every failure is counted but only the first ten are spelled out: 13 failures give ten
        // lines and "… and 3 more".
        if (++failed <= 10) failures += caseName(study, number) + " (" + valuesText(study, r) + "): " + r.message + "\n";
    }
    if (failed > 10) failures += "… and " + std::to_string(failed - 10) + " more\n";
    std::string files;
    for (const std::string& f : results.files) files += (files.empty() ? "" : ", ") + f;
    console.result("study: " + std::to_string(committed.size()) + " cases, " + std::to_string(committed.size() - failed) +
                   " ok, " + std::to_string(failed) + " failed\n" + failures + "wrote " + folder.target().string() +
                   " (" + files + ")");
    // Failed cases do not hold back the tables, but the status tells a script that not every case
    // is good.
    if (failed > 0) {
        console.error(std::to_string(failed) + " of " + std::to_string(committed.size()) +
                      " cases failed; their messages are in cases.csv and cases/*/log.txt");
        return 1;
    }
    return 0;
}

}  // namespace

int studyCommand(const StudyOptions& options, const Console& console) {
    MpiSession mpi;
    // Only rank 0 goes on to read the study and own the folder. The others serve cases here, with
    // the same default of one at a time that coordinate assumes for a rank.
    if (mpi.rank() > 0) return serveStudyCases(mpi, options.jobs > 0 ? options.jobs : 1, interruptFlag());
    // Declared outside the try block so that the handler can see how far coordinate came;
    // releasing happens once on either path.
    bool released = false;
    try {
        return coordinate(options, console, mpi, released);
    } catch (...) {
        // The other ranks wait for cases: tell them there are none, and
        // wait for them, before MPI ends with this session.
        if (!released) releaseWorkers(mpi);
        throw;
    }
}

}  // namespace welltest::app
