// The output folder of an analysis, recognised by its files: `match`
// (match.json), `deconvolve` (results.json beside deconvolved.csv), `data`
// (results.json and summary.json) and `run` (summary.json alone), with the
// JSON documents it holds and its pictures.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace welltest::app {

enum class AnalysisKind { run, data, match, deconvolve };

// "run", "data", "match", "deconvolve": the command that wrote the folder.
const char* analysisName(AnalysisKind kind);

struct AnalysisFolder {
    std::filesystem::path folder;
    AnalysisKind kind = AnalysisKind::run;
    // The folder's result documents, by file name, the main one first.
    std::vector<std::pair<std::string, nlohmann::ordered_json>> documents;
    std::vector<std::filesystem::path> pictures;  // every *.svg, below the folder too, sorted
    std::vector<std::filesystem::path> files;     // every file, relative to the folder, sorted
};

// Throws std::runtime_error naming the folder and the files looked for when
// it is not the output of one of these commands, or a document is not JSON.
AnalysisFolder readAnalysisFolder(const std::filesystem::path& folder);

}  // namespace welltest::app
