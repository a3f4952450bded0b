#include "studio/StudioImport.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <CLI/CLI.hpp>

#include "model/ModelFile.h"

namespace welltest::app {

namespace {

// The sources of the rates are the request's own (the rate file chosen on
// the page, inside the studio's folder), never a path or list given here.
const std::set<std::string> kChosenElsewhere = {"rates-file", "durations", "rates"};

std::string valueText(const nlohmann::json& v, const std::string& field) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer() || v.is_number_unsigned()) return v.dump();
    if (v.is_number()) {
        const double x = v.get<double>();
        if (!std::isfinite(x)) throw ModelError(field, "must be a finite number");
        return v.dump();
    }
    throw ModelError(field, "must be a string or a number");
}

}  // namespace

DataImportOptions studioImportOptions(const nlohmann::json& import) {
    DataImportOptions options;
    options.edits.decimatePerDecade = kAutomaticDecimation;  // as `welltest data`: a dense record averaged unless told
    if (import.is_null()) return options;
    if (!import.is_object()) throw ModelError("import", "must be an object of welltest data's import options");

    CLI::App parser("import");
    parser.set_help_flag();  // none: "help" is no import option
    addDataImportOptions(parser, options);
    std::vector<std::string> args;
    for (const auto& [key, value] : import.items()) {
        const std::string field = "import." + key;
        if (kChosenElsewhere.count(key))
            throw ModelError(field, "is chosen on the page (the rate file), not as an import option");
        const CLI::Option* option = key.empty() || key[0] == '-' ? nullptr : parser.get_option_no_throw("--" + key);
        if (!option)
            throw ModelError(field, "is not an option of welltest data for reading the files (see welltest data --help)");
        if (value.is_null() || (value.is_string() && value.get<std::string>().empty())) continue;
        const bool flag = option->get_expected_max() == 0;  // a flag takes no value
        if (flag) {
            if (!value.is_boolean()) throw ModelError(field, "is a flag: true or false");
            if (value.get<bool>()) args.push_back("--" + key);
            continue;
        }
        const bool repeated = option->get_multi_option_policy() == CLI::MultiOptionPolicy::TakeAll;
        if (value.is_array()) {
            if (!repeated) throw ModelError(field, "takes one value, not a list");
            for (const nlohmann::json& item : value) {
                args.push_back("--" + key);
                args.push_back(valueText(item, field));
            }
            continue;
        }
        args.push_back("--" + key);
        args.push_back(valueText(value, field));
    }
    // CLI11 takes the arguments last first.
    std::reverse(args.begin(), args.end());
    try {
        parser.parse(args);
    } catch (const CLI::ParseError& e) {
        throw ModelError("import", e.what());
    }
    return options;
}

}  // namespace welltest::app
