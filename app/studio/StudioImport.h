// The import options of a studio data request, read as `welltest data`
// reads its flags: {"pressure-column": "Pressure (psia)", "cut": ["1,2"],
// "decimate": 0, "drop-outliers": true, …} is `--pressure-column
// "Pressure (psia)" --cut 1,2 --decimate 0 --drop-outliers`. Each key is a
// flag's name without its dashes, given to the same option parser the
// command registers (addDataImportOptions), so that the page can offer no
// option the command lacks and reads none differently. A flag is true or
// false, a repeated option (cut) a list, every other option a string or a
// number; null or "" leaves the option at the command's default.
#pragma once

#include <nlohmann/json.hpp>

#include "data/ImportOptions.h"

namespace welltest::app {

// The options of `welltest data` for reading the gauge and rate files
// (the files themselves are the request's "gauge" and "rates"). Throws
// ModelError naming the option ("import.NAME") when one is unknown, names
// a file or a rate list (chosen otherwise on the page), has a value of the
// wrong kind, or is refused by the command's parser.
DataImportOptions studioImportOptions(const nlohmann::json& import);

}  // namespace welltest::app
