// The figures a study collects from every case, one column of cases.csv
// each, as its "collect" section asks:
//   { "what": "pressure", "well": "W1", "times": [1, 10] }          W1:p@1h
//   { "what": "logLog", "well": "W1", "period": 2, "times": [0.1] } W1:p2:dp@0.1h, W1:p2:derivative@0.1h
//   { "what": "finalPressure", "well": "W1" }                       W1:pfinal
// ("well" left out: every well of the model). The column names stay short
// and stable for scripts; each figure also has a label for people, with the
// unit of its values, the base model's ("W1: Δp of period 2 at 0.1 h (psi)").
//
// Each kind of figure is one entry of figureKinds(): a builder that checks
// its item of the section and returns its columns. Figures of other kinds
// plug in there. The straight-line results of app/data/ (permeability and
// skin from the semilog line, storage from the unit slope, …) are meant to
// be the next entry, "straightLine": its columns would take the case's
// history and its own model.json from the CaseData (a study may vary the
// formation properties the formulas use) and read the results off the data
// room's analysis of the period.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/Model.h"
#include "study/CaseData.h"

namespace welltest::app {

struct FigureColumn {
    std::string name;                          // column of cases.csv
    std::string label;                         // for plots: what, where, when and the unit
    std::function<double(CaseData&)> value;    // NaN where the case cannot give it
    std::string unit;                          // of the base model's outputs: "MPa", "psia" …
};

// Builds the columns of one item of the section; `path` names the item in
// messages ("collect[2]"). Throws StudyError.
using FigureKind =
    std::function<std::vector<FigureColumn>(const nlohmann::json& item, const std::string& path, const Model& base)>;

// Kinds by their "what".
const std::map<std::string, FigureKind>& figureKinds();

// The columns of the whole section (absent or null: the final pressure of
// every well), checked against the base model. Throws StudyError.
std::vector<FigureColumn> figureColumns(const nlohmann::json& collect, const Model& base);

}  // namespace welltest::app
