/*
 * Supplies the program's version string and builds a copy of a JSON object that leads with it.
 */
#include "output/ProgramVersion.h"

namespace welltest::app {

const char* programVersion() { return WELLTEST_VERSION; }

nlohmann::ordered_json withProgramVersion(const nlohmann::ordered_json& output) {
    nlohmann::ordered_json j;
    // ordered_json keeps insertion order, so this key goes in before the copy; a "programVersion"
    // already in the input is skipped and cannot overwrite it.
    j["programVersion"] = programVersion();
    for (const auto& [key, value] : output.items())
        if (key != "programVersion") j[key] = value;
    return j;
}

}  // namespace welltest::app
