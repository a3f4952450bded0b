// libFuzzer target: the model-file reader. Any bytes either give a model or
// a ModelError, never a crash, a hang or another exception; and a model
// read back from its own summary form is the same model.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "model/ModelFile.h"

using namespace welltest::app;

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
        if (twice != once) std::abort();
    } catch (const ModelError&) {
        std::abort();
    }
    return 0;
}
