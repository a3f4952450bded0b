#include "model/CompositionFile.h"

#include "model/InputFile.h"
#include "model/JsonText.h"
#include "model/ModelFile.h"

namespace welltest::app {

GasComposition readCompositionFile(const std::string& file) {
    const nlohmann::json root = parseJsonText(readInputFile(file, "composition file", kMaxModelFileBytes), file);
    // The field a problem names is a field of this file: its name leads.
    try {
        if (root.is_object() && root.contains("fluid") && root["fluid"].is_object() && root["fluid"].contains("composition"))
            return parseComposition(root["fluid"]["composition"], "fluid.composition");
        if (root.is_object() && root.contains("composition")) return parseComposition(root["composition"], "composition");
        return parseComposition(root, "");
    } catch (const ModelError& e) {
        throw ModelError(file, e.what());
    }
}

}  // namespace welltest::app
