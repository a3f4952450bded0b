// The cases of a batch: model files named on the command line or found in
// folders, each with a name for its output folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace welltest::app {

struct BatchCase {
    std::string name;                 // output folder name: the file's stem, made unique
    std::filesystem::path modelFile;
};

// Model files as given, and the *.json files of each folder given (not its
// subfolders), in name order. Throws std::runtime_error for an input that is
// neither, and when no model file is found.
std::vector<BatchCase> collectBatchCases(const std::vector<std::string>& inputs);

}  // namespace welltest::app
