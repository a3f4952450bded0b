/*
 * Gathers the model files from the inputs, then gives each a name that no earlier case has. Files
 * keep the order of the inputs and those of one folder are sorted, so the same files get the same
 * names in every start.
 */
#include "batch/BatchCases.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace welltest::app {

namespace fs = std::filesystem;

std::vector<BatchCase> collectBatchCases(const std::vector<std::string>& inputs) {
    std::vector<fs::path> files;
    for (const std::string& input : inputs) {
        std::error_code ec;
        if (fs::is_directory(input, ec)) {
            std::vector<fs::path> found;
            for (const auto& entry : fs::directory_iterator(input, ec))
                if (entry.is_regular_file() && entry.path().extension() == ".json") found.push_back(entry.path());
            // Directory iteration has no defined order.
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else if (fs::is_regular_file(input, ec)) {
            files.emplace_back(input);
        } else {
            throw std::runtime_error(input + ": no such model file or folder");
        }
    }
    if (files.empty()) throw std::runtime_error("no model file (*.json) among the inputs");

    std::vector<BatchCase> cases;
    std::set<std::string> taken;
    for (const fs::path& file : files) {
        std::string name = file.stem().string();
        // A file named ".json" has ".json" as its stem too, and becomes "case.json".
        if (name.empty() || name[0] == '.') name = "case" + name;
        std::string unique = name;
        // a/w.json, b/w.json and c/w.json become w, w-2 and w-3.
        for (int k = 2; taken.contains(unique); ++k) unique = name + "-" + std::to_string(k);
        taken.insert(unique);
        cases.push_back({unique, file});
    }
    return cases;
}

}  // namespace welltest::app
