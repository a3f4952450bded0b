// Study files (JSON): a base model, the parameters that vary, the design,
// the figures to collect and the plots; see docs/studies.md. Every invalid
// study stops with one message naming the field.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/Model.h"
#include "study/StudyDesign.h"
#include "study/StudyFigures.h"

namespace welltest::app {

// What the study's plots show: one well's flow period, coloured by one
// parameter; the tornado of one collected figure.
struct StudyPlots {
    std::string well;     // empty: the first well that flows
    int period = 1;
    std::string colourBy; // a parameter name; empty: the first parameter
    std::string tornado;  // a figure column; empty: the first
};

struct Study {
    std::string description;
    std::string modelSource;       // the base model file as given, or "(inline)"
    nlohmann::json baseDocument;   // the base model file's JSON
    Model base;                    // the base model as understood
    std::vector<StudyParameter> parameters;
    StudyDesign design;
    std::vector<StudyCase> cases;
    nlohmann::json collect;        // the section as written (null: the default)
    std::vector<FigureColumn> figures;
    StudyPlots plots;
};

// Parses and checks a study; a base model file named by a relative path is
// looked for next to the study file, in `folder`. Throws StudyError (and
// ModelError, prefixed with "model", for the base model).
Study parseStudy(const std::string& jsonText, const std::filesystem::path& folder);
Study readStudyFile(const std::string& path);

// What fixes the cases and their results: the base model, the parameters,
// the design and every case's values. A study folder is resumed only by a
// study of the same definition.
nlohmann::json studyDefinition(const Study& study);

// The model document of a case: the base with the case's values set.
nlohmann::json caseDocument(const Study& study, const StudyCase& c);

// "case-0007": the case's folder name; at least four digits, more for a
// study of more cases, so that names sort in case order.
std::string caseName(const Study& study, int number);

}  // namespace welltest::app
