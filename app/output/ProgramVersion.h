// The program's version in every JSON output, so that a result can be traced
// to the program that made it.
#pragma once

#include <nlohmann/json.hpp>

namespace welltest::app {

// "1.4.0", from the project's version.
const char* programVersion();

// `output` with "programVersion" as its first key.
nlohmann::ordered_json withProgramVersion(const nlohmann::ordered_json& output);

}  // namespace welltest::app
