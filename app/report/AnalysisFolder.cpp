/*
 * Recognises which command wrote an output folder from the files in it, then loads its JSON
 * documents and lists its files and pictures. readAnalysisFolder settles the kind first, since
 * that decides which documents are read and in what order. It then walks the folder and its
 * subfolders once to fill both lists. A folder that fits no kind, or a document that does not
 * parse, ends in an exception instead of a partial result.
 */
#include "report/AnalysisFolder.h"

#include <algorithm>
#include <stdexcept>

#include "model/InputFile.h"

namespace fs = std::filesystem;

namespace welltest::app {

const char* analysisName(AnalysisKind kind) {
    switch (kind) {
        case AnalysisKind::run: return "run";
        case AnalysisKind::data: return "data";
        case AnalysisKind::match: return "match";
        case AnalysisKind::deconvolve: return "deconvolve";
    }
    // Reached only by a value that is none of the enumerators, for which the switch has no case.
    return "run";
}

namespace {

nlohmann::ordered_json readDocument(const fs::path& file) {
    try {
        // Only errors of the JSON library are reworded below. What readInputFile throws for a file
        // it cannot read passes through as it is.
        return nlohmann::ordered_json::parse(readInputFile(file, "result file", kMaxMeasuredFileBytes));
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(file.string() + " is not valid JSON (" + e.what() +
                                 "); run the command that wrote the folder again");
    }
}

}  // namespace

AnalysisFolder readAnalysisFolder(const fs::path& folder) {
    if (!fs::is_directory(folder))
        throw std::runtime_error("report: " + folder.string() + " is not a folder; give the output folder of "
                                 "welltest run, data, match or deconvolve");
    AnalysisFolder a;
    a.folder = folder;
    const auto has = [&](const char* name) { return fs::is_regular_file(folder / name); };
    std::vector<std::string> names;
    // The tests go from the most telling file to the least. results.json alone means `data`, so
    // the pair with deconvolved.csv has to be tried before it, and summary.json comes last because
    // `data` folders may hold one too.
    if (has("match.json")) {
        a.kind = AnalysisKind::match;
        names = {"match.json"};
    } else if (has("results.json") && has("deconvolved.csv")) {
        a.kind = AnalysisKind::deconvolve;
        names = {"results.json"};
    } else if (has("results.json")) {
        a.kind = AnalysisKind::data;
        names = {"results.json", "summary.json"};
    } else if (has("summary.json")) {
        a.kind = AnalysisKind::run;
        names = {"summary.json"};
    } else {
        throw std::runtime_error("report: " + folder.string() + " holds none of match.json, results.json, "
                                 "summary.json; give the output folder of welltest run, data, match or deconvolve");
    }
    // Names that are not there are skipped, so a `data` folder without summary.json is still
    // accepted.
    for (const std::string& name : names)
        if (fs::is_regular_file(folder / name)) a.documents.emplace_back(name, readDocument(folder / name));
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        // The report is left out only at the top of the folder, because the whole relative path is
        // compared. The leading dot is looked for in the file's own name, at any depth.
        const fs::path relative = fs::relative(e.path(), folder);
        // The page itself, and the program's marker and lock files.
        if (relative == "report.html" || relative.filename().string().front() == '.') continue;
        a.files.push_back(relative);
        if (e.path().extension() == ".svg") a.pictures.push_back(e.path());
    }
    // The order of a directory walk is unspecified, so sorting keeps the lists the same from one
    // run to the next.
    std::sort(a.files.begin(), a.files.end());
    std::sort(a.pictures.begin(), a.pictures.end());
    return a;
}

}  // namespace welltest::app
