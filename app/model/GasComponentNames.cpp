#include "model/GasComponentNames.h"

#include <array>
#include <cctype>
#include <utility>

#include "gas/GasComponentTable.h"

namespace welltest::app {

namespace {

// Chemical formulas and the usual short names, row by row; the full names
// are those of the library's component table.
const std::array<const char*, kGasComponentCount>& formulas() {
    static const std::array<const char*, kGasComponentCount> f{
        "C1",  "C2",  "C3",  "iC4", "nC4", "iC5", "nC5", "C6",  "C7",  "C8",  "C9",  "C10", "C11", "C12", "C13", "C14",
        "C15", "C16", "C17", "C18", "C19", "C20", "C21", "C22", "H2S", "CO2", "N2",  "H2O", "H2",  "He",  "O2",  "CO"};
    return f;
}

// Lower case without separators, so "Carbon Dioxide", "carbon_dioxide" and
// "carbondioxide" compare equal.
std::string normalised(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c == ' ' || c == '-' || c == '_') continue;
        out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return out;
}

}  // namespace

std::optional<int> gasComponentRow(std::string_view name) {
    const std::string key = normalised(name);
    if (key.empty()) return std::nullopt;
    for (int row = 0; row < kGasComponentCount; ++row) {
        if (key == normalised(kGasComponents[row].name) || key == normalised(formulas()[row])) return row;
    }
    // Common spellings besides the table's.
    static const std::array<std::pair<const char*, int>, 6> aliases{{
        {"butane", 4}, {"pentane", 6}, {"hexane", 7}, {"ic4h10", 3}, {"hydrogensulphide", 24}, {"ch4", 0}}};
    for (const auto& [alias, row] : aliases)
        if (key == alias) return row;
    return std::nullopt;
}

std::string gasComponentName(int row) { return kGasComponents.at(row).name; }

std::string gasComponentNameList() {
    std::string list;
    for (int row = 0; row < kGasComponentCount; ++row) {
        if (!list.empty()) list += ", ";
        list += kGasComponents[row].name;
    }
    return list;
}

}  // namespace welltest::app
