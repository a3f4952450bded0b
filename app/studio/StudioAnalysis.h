// What the studio's page asks of the program, answered by the program's own
// code: the data read and analysed by loadMeasuredTest, periodResponse and
// analysePeriod (as `welltest data`), the results as results.json has them
// (resultsJson), and a model's response from the analytical engine
// (analyticalModel, analyticalDrawdowns) with its derivative by the same
// Bourdet code as the data's. Requests and answers are JSON; the files a
// request names are resolved inside the studio's folder.
//
// A data request:
//   {"gauge": "build-up.csv", "rates": "rates.csv",
//    "properties": {"thickness": 10, "viscosity": 1, "volumeFactor": 1.2, "porosity": 0.15,
//                   "totalCompressibility": 0.001, "wellRadius": 0.1},   (metric: m, mPa·s, 1/MPa)
//    "bourdetL": 0.1, "period": 2, "semilogRange": [A, B],               (the last four optional)
//    "lineRanges": {"squareRoot": [A, B], "quarterRoot": [A, B], "cartesian": [A, B]}}
// A model request adds {"model": {"permeability": k, "skin": S, "storage": C}}.
#pragma once

#include <nlohmann/json.hpp>

#include "studio/StudioFolder.h"

namespace welltest::app {

// The import's preview (columns, units, time zero, findings: the summary of
// `welltest data`), the history, each period's log-log data and the lines'
// results; of a chosen period, its specialised plots (semilog, Horner, √t,
// ¼-root, Cartesian) as `welltest data` draws them, each with its line when
// it has one. Throws ModelError naming the field at fault.
nlohmann::ordered_json studioData(const StudioFolder& folder, const nlohmann::json& request);

// The model's Δp and derivative at the data's times, per period, and its
// pressure history. Throws ModelError.
nlohmann::ordered_json studioModel(const StudioFolder& folder, const nlohmann::json& request);

}  // namespace welltest::app
