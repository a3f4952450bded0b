// Names by which a model file may give the 32 gas components, in the order of
// the library's component table.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace welltest::app {

// The component's row (0 … 31) for a name such as "methane", "n-butane",
// "carbon dioxide" or a formula such as "C1", "nC4", "CO2" (case and the
// separators ' ', '-', '_' do not matter). No value for an unknown name.
std::optional<int> gasComponentRow(std::string_view name);

// The canonical name of row 0 … 31.
std::string gasComponentName(int row);

// All canonical names, comma separated, for messages.
std::string gasComponentNameList();

}  // namespace welltest::app
