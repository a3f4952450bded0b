// libFuzzer target: the model-file reader. Any bytes either give a model or
// a ModelError, never a crash, a hang or another exception; and a model
// read back from its own summary form is the same model.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "model/ModelFile.h"

using namespace welltest::app;

namespace {

bool sameToRounding(const nlohmann::json& a, const nlohmann::json& b) {
    if (a.is_number() && b.is_number()) {
        const double x = a.get<double>(), y = b.get<double>();
        return std::fabs(x - y) <= 1e-12 * std::max(std::fabs(x), std::fabs(y));
    }
    if (a.type() != b.type() || a.size() != b.size()) return false;
    if (a.is_object()) {
        for (auto it = a.begin(); it != a.end(); ++it)
            if (!b.contains(it.key()) || !sameToRounding(it.value(), b.at(it.key()))) return false;
        return true;
    }
    if (a.is_array()) {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!sameToRounding(a[i], b[i])) return false;
        return true;
    }
    return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Model model;
    try {
        model = parseModel(text);
    } catch (const ModelError&) {
        return 0;
    }
    // The summary's "model" is the model as understood: reading it again
    // must succeed and give the same summary.
    const std::string once = modelToJson(model).dump();
    try {
        const std::string twice = modelToJson(parseModel(once)).dump();
        // A field model goes through feet and psi and back: the same to
        // rounding, not to the last bit.
        const bool same = model.units == UnitSystem::metric ? twice == once
                                                            : sameToRounding(nlohmann::json::parse(once), nlohmann::json::parse(twice));
        if (!same) std::abort();
    } catch (const ModelError&) {
        std::abort();
    }
    return 0;
}
