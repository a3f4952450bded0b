// A gas composition read from a file: a bare composition, {"composition": …}
// or a gas model file (its fluid.composition).
#pragma once

#include <string>

#include <welltest/records.h>

namespace welltest::app {

// Throws ModelError naming the file and, for a value that does not parse,
// the field.
GasComposition readCompositionFile(const std::string& file);

}  // namespace welltest::app
