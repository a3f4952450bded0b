// The output folder of a study, which fills up case by case so that an
// interrupted study can be resumed, and in which nothing half-written is
// ever taken for a result:
// - the folder is locked (flock on .lock) while a study writes into it;
// - study.json, the study's definition and state, is replaced atomically
//   (written aside, synced, renamed);
// - a case is written into .pending/ and renamed into cases/<case>/ only
//   when all of it is on disk, result.json last; a case folder without a
//   readable result.json of the expected values is not a result, and
//   whatever .pending/ holds is removed at the next start;
// - the tables and plots over all cases are made in .pending/ once every
//   case is in and renamed into place one by one, cases.csv last, before
//   study.json says "complete"; when cases remain to be run, the earlier
//   ones are removed first.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "study/CaseRecord.h"

namespace welltest::app {

class StudyFolder {
public:
    // Opens the folder for the study of `definition`: a new or empty folder,
    // or one holding the same study (resumed). Another study in it, or
    // another output of welltest, is refused; `fresh` empties a folder of
    // welltest's whatever it holds. A folder that is not welltest's is never
    // touched. Throws std::runtime_error.
    StudyFolder(std::filesystem::path target, const nlohmann::json& definition, bool fresh);
    ~StudyFolder();
    StudyFolder(const StudyFolder&) = delete;
    StudyFolder& operator=(const StudyFolder&) = delete;

    const std::filesystem::path& target() const { return target_; }
    bool resumed() const { return resumed_; }

    // The committed cases, by number. `expected` gives every case's name
    // and values; a case folder that does not hold them is removed (with a
    // line in `dropped`).
    struct Expected {
        std::string name;
        std::vector<double> values;
    };
    std::map<int, CaseResult> committedCases(const std::vector<Expected>& expected,
                                             const std::vector<std::string>& parameterNames,
                                             std::vector<std::string>& dropped);

    std::filesystem::path caseFolder(const std::string& name) const { return target_ / "cases" / name; }
    void removeCase(const std::string& name);

    // Writes the case's files, its model and result.json, and renames the
    // whole into cases/<name>.
    void commitCase(const std::string& name, const CaseResult& result, const std::vector<CaseFile>& files,
                    const std::string& model, const std::vector<std::string>& parameterNames);

    // Replaces study.json.
    void writeState(const nlohmann::json& state);

    // A fresh folder for the final tables and plots, and their publication:
    // each file renamed into the study folder, `last` after the others.
    std::filesystem::path stageFinal();
    void publishFinal(const std::filesystem::path& staging, const std::string& last);
    // Removes the final tables and plots of an earlier run.
    void removeFinal();

private:
    std::filesystem::path target_;
    int lock_ = -1;
    bool resumed_ = false;
};

// Writes the text into the file through a synced temporary file renamed
// over it, so that the file holds either its old or its new text.
void writeFileAtomically(const std::filesystem::path& file, const std::string& text);

}  // namespace welltest::app
