// The tables and plots over all the cases of a study, made once every case
// is in:
// - cases.csv: one row per case (its parameter values, status, message,
//   wall time of its run, and the collected figures);
// - loglog-cases: the log-log curves of every case, coloured by a parameter;
// - for a Latin hypercube, envelope.csv and envelope: the P10, P50 and P90
//   of Δp and derivative;
// - for a one-at-a-time design, tornado.csv and tornado.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "study/CaseRecord.h"
#include "study/StudyFile.h"
#include "study/StudyFolder.h"

namespace welltest::app {

struct StudyResultFiles {
    std::vector<std::string> files;   // written into the folder given
    std::vector<std::string> notes;   // what could not be drawn, and why
};

// Writes into `into`, reading each case from its folder in `folder`.
StudyResultFiles writeStudyResults(const Study& study, const std::map<int, CaseResult>& results,
                                   const StudyFolder& folder, const std::filesystem::path& into);

}  // namespace welltest::app
