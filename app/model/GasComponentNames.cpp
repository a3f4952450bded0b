#include "model/GasComponentNames.h"

#include <array>
#include <cctype>
#include <utility>

#include <welltest/records.h>

namespace welltest::app {

namespace {

struct ComponentNames {
    std::string name;
    std::string formula;
};

const std::array<ComponentNames, kGasComponentCount>& componentNames() {
    static const std::array<ComponentNames, kGasComponentCount> names{{
        {"methane", "C1"},          {"ethane", "C2"},           {"propane", "C3"},
        {"isobutane", "iC4"},       {"n-butane", "nC4"},        {"isopentane", "iC5"},
        {"n-pentane", "nC5"},       {"n-hexane", "C6"},         {"n-heptane", "C7"},
        {"n-octane", "C8"},         {"n-nonane", "C9"},         {"n-decane", "C10"},
        {"n-undecane", "C11"},      {"n-dodecane", "C12"},      {"n-tridecane", "C13"},
        {"n-tetradecane", "C14"},   {"n-pentadecane", "C15"},   {"n-hexadecane", "C16"},
        {"n-heptadecane", "C17"},   {"n-octadecane", "C18"},    {"n-nonadecane", "C19"},
        {"n-eicosane", "C20"},      {"n-heneicosane", "C21"},   {"n-docosane", "C22"},
        {"hydrogen sulfide", "H2S"}, {"carbon dioxide", "CO2"}, {"nitrogen", "N2"},
        {"water", "H2O"},           {"hydrogen", "H2"},         {"helium", "He"},
        {"oxygen", "O2"},           {"carbon monoxide", "CO"},
    }};
    return names;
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
    const auto& names = componentNames();
    for (int row = 0; row < kGasComponentCount; ++row) {
        if (key == normalised(names[row].name) || key == normalised(names[row].formula)) return row;
    }
    // Common spellings besides the table's.
    static const std::array<std::pair<const char*, int>, 6> aliases{{
        {"butane", 4}, {"pentane", 6}, {"hexane", 7}, {"ic4h10", 3}, {"hydrogensulphide", 24}, {"ch4", 0}}};
    for (const auto& [alias, row] : aliases)
        if (key == alias) return row;
    return std::nullopt;
}

const std::string& gasComponentName(int row) { return componentNames().at(row).name; }

std::string gasComponentNameList() {
    std::string list;
    for (const auto& c : componentNames()) {
        if (!list.empty()) list += ", ";
        list += c.name;
    }
    return list;
}

}  // namespace welltest::app
