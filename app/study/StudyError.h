// An invalid study file: `path` names the field ("parameters[1].range.count"),
// empty for the file as a whole.
#pragma once

#include <stdexcept>
#include <string>

namespace welltest::app {

class StudyError : public std::runtime_error {
public:
    StudyError(std::string path, const std::string& problem)
        : std::runtime_error(path.empty() ? problem : path + ": " + problem), path_(std::move(path)) {}
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace welltest::app
