/*
 * Turns the JSON text of a study into a checked Study, and a Study back into the documents and
 * names of its cases. parseStudy takes the sections in order of dependence: base model,
 * parameters, design and cases, figures, then the plots, which name things found earlier. The
 * helpers carry a path such as "parameters[2].range.to" along with the JSON, and a StudyError with
 * that path stops the parse at the first fault. The base model is kept twice: its JSON is what
 * parameter pointers address and caseDocument copies, while the parsed Model serves to check wells
 * and figures.
 */
#include "study/StudyFile.h"

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "model/InputFile.h"
#include "model/ModelFile.h"
#include "model/ModelParameter.h"
#include "model/NearestName.h"
#include "output/NumberText.h"
#include "study/StudyError.h"

namespace welltest::app {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

std::string typeOf(const json& v) { return v.type_name(); }

// Throws at the first key of the object that is not in `allowed`, so a misspelt optional field
// stops the study instead of silently leaving its default in force. An empty path stands for the
// top level, where the key alone names the field.
void checkFields(const json& object, const std::string& path, const std::set<std::string>& allowed) {
    for (const auto& [key, value] : object.items())
        if (!allowed.contains(key)) {
            std::string known;
            for (const std::string& k : allowed) known += (known.empty() ? "" : ", ") + k;
            throw StudyError(path.empty() ? key : path + "." + key,
                             "unknown field" + didYouMean(key, allowed) + " (known here: " + known + ")");
        }
}

// `key` finds the value and `path` only names it in messages, so callers pass the full path, key
// included. The type is tested before get<double>(), which throws an exception of the JSON
// library's own on text or a list.
double numberAt(const json& parent, const std::string& key, const std::string& path) {
    if (!parent.contains(key)) throw StudyError(path, "is required");
    const json& v = parent[key];
    if (!v.is_number() || !std::isfinite(v.get<double>()))
        throw StudyError(path, "must be a number (got " + typeOf(v) + ")");
    return v.get<double>();
}

double positiveAt(const json& parent, const std::string& key, const std::string& path) {
    const double v = numberAt(parent, key, path);
    if (!(v > 0.0)) throw StudyError(path, "must be above 0 (got " + shortest(v) + ")");
    return v;
}

// Spreads `count` levels from `from` to `to`, both included. From 1 to 100 with count 3, s runs 0,
// 0.5, 1: linear gives 1, 50.5, 100 and log gives 1, 10, 100. `from` may lie above `to`, and the
// levels then descend.
std::vector<double> rangeLevels(const json& range, const std::string& path) {
    checkFields(range, path, {"from", "to", "count", "scale"});
    const double from = numberAt(range, "from", path + ".from");
    const double to = numberAt(range, "to", path + ".to");
    // At least 2, because the step below divides by count - 1. The value is compared as long long
    // before it is read as int, so a huge count is refused rather than cut down to a small one.
    if (!range.contains("count") || !range["count"].is_number_integer() || range["count"].get<long long>() < 2 ||
        range["count"].get<long long>() > kMaxStudyCases)
        throw StudyError(path + ".count", "must be a whole number of values, 2 or more");
    const int count = range["count"].get<int>();
    bool log = false;
    if (range.contains("scale")) {
        const json& s = range["scale"];
        // A scale that is not text, such as a number, differs from both words and is refused here
        // too; parameterOf relies on this when it reads the scale again as a string.
        if (s == "log") log = true;
        else if (s != "linear") throw StudyError(path + ".scale", "must be \"linear\" or \"log\"");
    }
    if (from == to) throw StudyError(path, "from and to must differ");
    // The log formula takes a power of to / from and multiplies by from, so a zero or a negative
    // end has no meaning there.
    if (log && !(from > 0.0 && to > 0.0)) throw StudyError(path, "a log range needs from and to above 0");
    std::vector<double> levels;
    for (int i = 0; i < count; ++i) {
        const double s = static_cast<double>(i) / (count - 1);
        // The two ends are taken as written, not computed, so that rounding in the power or the
        // product cannot shift them off the values the user gave.
        levels.push_back(i == 0 ? from : i == count - 1 ? to : log ? from * std::pow(to / from, s) : from + (to - from) * s);
    }
    return levels;
}

// Each type first checks its own list of fields, so a field of another type, such as "sd" on a
// uniform distribution, is an error. What an optional field leaves out keeps the initial value of
// Distribution; uniform also relies on that for its kind.
Distribution distributionOf(const json& d, const std::string& path) {
    if (!d.contains("type") || !d["type"].is_string())
        throw StudyError(path + ".type", "is required: uniform, logUniform, normal, logNormal or triangular");
    const std::string type = d["type"].get<std::string>();
    Distribution out;
    // With `required` false a missing bound keeps its initial value, and the order test still
    // runs, so a single given bound is compared with the default of the other. Equal bounds are
    // refused.
    const auto bounds = [&](bool required) {
        if (required || d.contains("low")) out.low = numberAt(d, "low", path + ".low");
        if (required || d.contains("high")) out.high = numberAt(d, "high", path + ".high");
        if (!(out.low < out.high)) throw StudyError(path + ".high", "must be above low");
    };
    if (type == "uniform") {
        checkFields(d, path, {"type", "low", "high"});
        bounds(true);
    } else if (type == "logUniform") {
        checkFields(d, path, {"type", "low", "high"});
        out.kind = DistributionKind::logUniform;
        bounds(true);
        if (!(out.low > 0.0)) throw StudyError(path + ".low", "must be above 0 for a log-uniform distribution");
    } else if (type == "normal") {
        checkFields(d, path, {"type", "mean", "sd", "low", "high"});
        out.kind = DistributionKind::normal;
        out.mean = numberAt(d, "mean", path + ".mean");
        out.sd = positiveAt(d, "sd", path + ".sd");
        bounds(false);
    } else if (type == "logNormal") {
        checkFields(d, path, {"type", "median", "sigma", "mean", "sd", "low", "high"});
        out.kind = DistributionKind::logNormal;
        // One of median and sigma is enough to choose this form; the other is then reported as
        // required. Mixing the two forms is refused because they could contradict each other.
        if (d.contains("median") || d.contains("sigma")) {
            if (d.contains("mean") || d.contains("sd"))
                throw StudyError(path, "give either median and sigma (of ln x) or mean and sd (of x), not both");
            out.median = positiveAt(d, "median", path + ".median");
            out.sigma = positiveAt(d, "sigma", path + ".sigma");
        } else {
            // The mean and standard deviation of x itself.
            const double mean = positiveAt(d, "mean", path + ".mean");
            const double sd = positiveAt(d, "sd", path + ".sd");
            // For a lognormal x, 1 + (sd/mean)² equals exp(sigma²), and the mean is the median
            // times exp(sigma²/2). With mean 10 and sd 10 the spread is 2, sigma is √(ln 2) ≈
            // 0.833 and the median is 10/√2 ≈ 7.07.
            const double spread = 1.0 + (sd / mean) * (sd / mean);
            out.sigma = std::sqrt(std::log(spread));
            out.median = mean / std::sqrt(spread);
        }
        bounds(false);
        // Only a low that was given is tested; zero is allowed here, unlike for logUniform, which
        // needs the logarithm of the bound itself.
        if (d.contains("low") && !(out.low >= 0.0)) throw StudyError(path + ".low", "must be 0 or more for a lognormal distribution");
    } else if (type == "triangular") {
        checkFields(d, path, {"type", "low", "mode", "high"});
        out.kind = DistributionKind::triangular;
        bounds(true);
        out.mode = numberAt(d, "mode", path + ".mode");
        // The mode may coincide with either bound, which gives a triangle with one upright side.
        if (!(out.mode >= out.low && out.mode <= out.high)) throw StudyError(path + ".mode", "must lie between low and high");
    } else {
        throw StudyError(path + ".type", "unknown distribution \"" + type +
                                             "\" (known: uniform, logUniform, normal, logNormal, triangular)");
    }
    return out;
}

// Default name: the pointer without its leading slash, with dots for the
// other slashes ("/wells/0/skin" → "wells.0.skin").
std::string nameFromPointer(const std::string& pointer) {
    // The test for an empty pointer keeps substr from starting past the end, which would throw.
    // The empty name that results is then refused by validName.
    std::string name = pointer.substr(pointer.empty() ? 0 : 1);
    for (char& c : name)
        if (c == '/') c = '.';
    return name;
}

// Default names pass through this check too. A pointer with an escaped character, such as "~1",
// gives a name with '~' in it, so that parameter needs an explicit "name".
bool validName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') return false;
    return true;
}

// Checks one entry of "parameters" and resolves it against the base model's JSON, not the parsed
// Model. Exactly one source of values is accepted: values and range fill `levels`, a distribution
// fills `distribution` and leaves `levels` empty.
StudyParameter parameterOf(const json& p, const std::string& path, const json& base) {
    if (!p.is_object()) throw StudyError(path, "must be an object with a pointer and values, a range or a distribution");
    checkFields(p, path, {"pointer", "name", "values", "range", "distribution"});
    StudyParameter out;
    if (!p.contains("pointer") || !p["pointer"].is_string())
        throw StudyError(path + ".pointer", "is required: the JSON pointer of a number of the model file, like "
                                            "/reservoir/permeability");
    out.pointer = p["pointer"].get<std::string>();
    try {
        out.base = modelNumber(base, out.pointer);
    } catch (const ModelError& e) {
        std::string why = e.what();
        // Recognises the case by the wording of the ModelError. If that text changes where it is
        // thrown, the hint about defaults disappears without any error.
        if (why.find("no such field") != std::string::npos)
            why += " (a field left to its default cannot be varied: write it into the base model with its base value)";
        throw StudyError(path + ".pointer", why);
    }
    out.name = nameFromPointer(out.pointer);
    if (p.contains("name")) {
        if (!p["name"].is_string()) throw StudyError(path + ".name", "must be text");
        out.name = p["name"].get<std::string>();
    }
    if (!validName(out.name))
        throw StudyError(path + ".name", "\"" + out.name + "\" must be 1 to 64 letters, digits, '_', '-' or '.'");
    // contains() gives a bool, so the sum counts how many of the three are present; none is
    // refused as well as two.
    const int given = p.contains("values") + p.contains("range") + p.contains("distribution");
    if (given != 1) throw StudyError(path, "give exactly one of values, range and distribution");
    if (p.contains("values")) {
        const json& v = p["values"];
        if (!v.is_array() || v.empty()) throw StudyError(path + ".values", "must be a non-empty list of numbers");
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_number() || !std::isfinite(v[i].get<double>()))
                throw StudyError(path + ".values[" + std::to_string(i) + "]", "must be a number (got " + typeOf(v[i]) + ")");
            out.levels.push_back(v[i].get<double>());
        }
        bool positive = true;
        for (double x : out.levels) positive = positive && x > 0.0;
        double lo = out.levels.front(), hi = lo;
        for (double x : out.levels) lo = std::min(lo, x), hi = std::max(hi, x);
        // The limit is strict and needs all values above 0: 1, 5, 20 stays linear as 20 is not
        // above 20 × 1, while 1, 10, 100 turns to a log scale.
        out.logScale = positive && hi > 20.0 * lo;  // values over decades read best on a log colour scale
    } else if (p.contains("range")) {
        const json& r = p["range"];
        if (!r.is_object()) throw StudyError(path + ".range", "must be an object with from, to and count");
        out.levels = rangeLevels(r, path + ".range");
        // Must follow rangeLevels: value() throws a JSON type error for a scale that is not text,
        // and rangeLevels has already refused that with a StudyError.
        out.logScale = r.value("scale", std::string("linear")) == "log";
    } else {
        const json& d = p["distribution"];
        if (!d.is_object()) throw StudyError(path + ".distribution", "must be an object with a type and its numbers");
        out.distribution = distributionOf(d, path + ".distribution");
        out.logScale = logScaled(*out.distribution);
    }
    return out;
}

// Reads the design without making cases; designCases does that in parseStudy.
StudyDesign designOf(const json& root) {
    if (!root.contains("design")) throw StudyError("design", "is required: grid, oneAtATime or latinHypercube");
    json d = root["design"];
    // "design": "grid" is short for { "type": "grid" }. The short form of latinHypercube still
    // fails below, as it has no samples.
    if (d.is_string()) d = json{{"type", d}};
    if (!d.is_object() || !d.contains("type") || !d["type"].is_string())
        throw StudyError("design", "must be an object with a type: grid, oneAtATime or latinHypercube");
    StudyDesign out;
    const std::string type = d["type"].get<std::string>();
    if (type == "grid" || type == "oneAtATime") {
        checkFields(d, "design", {"type"});
        out.kind = type == "grid" ? DesignKind::grid : DesignKind::oneAtATime;
    } else if (type == "latinHypercube") {
        checkFields(d, "design", {"type", "samples", "seed"});
        out.kind = DesignKind::latinHypercube;
        if (!d.contains("samples") || !d["samples"].is_number_integer() || d["samples"].get<long long>() < 1 ||
            d["samples"].get<long long>() > kMaxStudyCases)
            throw StudyError("design.samples", "must be a whole number of cases, 1 to " + std::to_string(kMaxStudyCases));
        out.samples = d["samples"].get<int>();
        if (d.contains("seed")) {
            const json& s = d["seed"];
            // The JSON parser stores whole numbers from 0 up as unsigned, so this one test refuses
            // -1, 2.5 and text, and keeps the full 64-bit range for the seed.
            if (!s.is_number_unsigned()) throw StudyError("design.seed", "must be a whole number, 0 or more");
            out.seed = s.get<std::uint64_t>();
        }
    } else {
        throw StudyError("design.type", "unknown design \"" + type + "\" (known: grid, oneAtATime, latinHypercube)");
    }
    return out;
}

// Needs the base model, parameters and figures of `s` already filled in, since it looks the names
// up there. Names given in the section must exist; names left out are chosen afterwards, so a
// study without "plots" gets the same defaults.
StudyPlots plotsOf(const json& root, const Study& s) {
    StudyPlots out;
    if (root.contains("plots")) {
        const json& p = root["plots"];
        if (!p.is_object()) throw StudyError("plots", "must be an object");
        checkFields(p, "plots", {"well", "period", "colourBy", "tornado"});
        if (p.contains("well")) {
            if (!p["well"].is_string()) throw StudyError("plots.well", "must be the name of a well of the model");
            out.well = p["well"].get<std::string>();
            bool found = false;
            for (const Well& w : s.base.wells) found = found || w.name == out.well;
            if (!found) throw StudyError("plots.well", "the model has no well \"" + out.well + "\"");
        }
        if (p.contains("period")) {
            if (!p["period"].is_number_integer() || p["period"].get<long long>() < 1)
                throw StudyError("plots.period", "must be a flow period, from 1");
            out.period = p["period"].get<int>();
        }
        if (p.contains("colourBy")) {
            if (!p["colourBy"].is_string()) throw StudyError("plots.colourBy", "must be the name of a parameter");
            out.colourBy = p["colourBy"].get<std::string>();
            bool found = false;
            for (const StudyParameter& q : s.parameters) found = found || q.name == out.colourBy;
            if (!found) throw StudyError("plots.colourBy", "the study has no parameter \"" + out.colourBy + "\"");
        }
        if (p.contains("tornado")) {
            if (!p["tornado"].is_string()) throw StudyError("plots.tornado", "must be the name of a collected figure");
            out.tornado = p["tornado"].get<std::string>();
            bool found = false;
            for (const FigureColumn& f : s.figures) found = found || f.name == out.tornado;
            if (!found) throw StudyError("plots.tornado", "no collected figure is called \"" + out.tornado + "\"");
        }
    }
    if (out.well.empty()) {
        for (const Well& w : s.base.wells)
            for (const FlowPeriod& f : w.flowPeriods)
                if (out.well.empty() && f.rate != 0.0) out.well = w.name;
        // When no well has a rate the first one is taken; front() needs a model with at least one
        // well.
        if (out.well.empty()) out.well = s.base.wells.front().name;
    }
    if (out.colourBy.empty() && !s.parameters.empty()) out.colourBy = s.parameters.front().name;
    // With no collected figures the tornado name stays empty.
    if (out.tornado.empty() && !s.figures.empty()) out.tornado = s.figures.front().name;
    return out;
}

std::string readText(const fs::path& file, const std::string& what) {
    try {
        return readInputFile(file, what, kMaxModelFileBytes);
    } catch (const ModelError& e) {
        // The path is empty because the file as a whole failed, not one of its fields.
        throw StudyError("", e.what());
    }
}

json parseJson(const std::string& text, const std::string& what) {
    try {
        return json::parse(text);
    } catch (const json::parse_error& e) {
        std::string message = e.what();
        // The library starts its messages with a tag like "[json.exception.parse_error.101] ".
        // Cutting after "] " leaves the part with the line and column; a message without the tag
        // is kept whole.
        const auto pos = message.find("] ");
        if (pos != std::string::npos) message = message.substr(pos + 2);
        throw StudyError("", "the " + what + " is not valid JSON: " + message);
    }
}

}  // namespace

Study parseStudy(const std::string& jsonText, const fs::path& folder) {
    const json root = parseJson(jsonText, "study file");
    if (!root.is_object()) throw StudyError("", "a study file is one JSON object");
    checkFields(root, "", {"description", "model", "parameters", "design", "collect", "plots"});
    Study s;
    if (root.contains("description")) {
        if (!root["description"].is_string()) throw StudyError("description", "must be text");
        s.description = root["description"].get<std::string>();
    }

    if (!root.contains("model")) throw StudyError("model", "is required: the base model file, or the model itself");
    const json& model = root["model"];
    if (model.is_string()) {
        fs::path file = model.get<std::string>();
        // An absolute path is used as it is. For a study in "studies" that names "base.json", the
        // file read is "studies/base.json", whatever the working directory.
        if (file.is_relative()) file = folder / file;
        s.modelSource = model.get<std::string>();
        s.baseDocument = parseJson(readText(file, "base model file"), "base model file " + file.string());
    } else if (model.is_object()) {
        s.modelSource = "(inline)";
        s.baseDocument = model;
    } else {
        throw StudyError("model", "must be the path of a model file or a model object");
    }
    try {
        // The model is parsed from the JSON just read, so the Model and the document that the
        // pointers address cannot come from different states of the file.
        s.base = parseModel(s.baseDocument.dump());
    } catch (const ModelError& e) {
        throw StudyError("model", std::string("the base model is not valid: ") + e.what());
    }

    if (!root.contains("parameters") || !root["parameters"].is_array() || root["parameters"].empty())
        throw StudyError("parameters", "must be a non-empty list of the model's fields that vary");
    std::set<std::string> names, pointers;
    for (std::size_t i = 0; i < root["parameters"].size(); ++i) {
        const std::string path = "parameters[" + std::to_string(i) + "]";
        StudyParameter p = parameterOf(root["parameters"][i], path, s.baseDocument);
        // Default and explicit names share this set: "/wells/0/skin" without a name clashes with
        // another parameter named "wells.0.skin".
        if (!names.insert(p.name).second) throw StudyError(path + ".name", "another parameter is called \"" + p.name + "\"");
        // Two parameters on one pointer would overwrite each other in caseDocument, and the later
        // one would win.
        if (!pointers.insert(p.pointer).second) throw StudyError(path + ".pointer", "another parameter varies " + p.pointer);
        s.parameters.push_back(std::move(p));
    }
    s.design = designOf(root);
    s.cases = designCases(s.parameters, s.design);

    // A missing section becomes null, which figureColumns takes as the request for its default
    // figures.
    s.collect = root.contains("collect") ? root["collect"] : json();
    s.figures = figureColumns(s.collect, s.base);
    for (const FigureColumn& f : s.figures)
        if (names.contains(f.name)) throw StudyError("collect", "a figure has the name of parameter " + f.name);
    s.plots = plotsOf(root, s);
    return s;
}

Study readStudyFile(const std::string& path) {
    const fs::path file(path);
    // A bare file name has an empty parent path, which is replaced by the current folder.
    return parseStudy(readText(file, "study file"), file.parent_path().empty() ? fs::path(".") : file.parent_path());
}

// Leaves out the description, the collected figures, the plots and the model's path, so a change
// to those alone keeps the definition equal. The values of the cases are written out in full, so a
// change in how a design draws them shows up even if the design reads the same.
json studyDefinition(const Study& s) {
    json parameters = json::array();
    for (const StudyParameter& p : s.parameters) parameters.push_back({{"name", p.name}, {"pointer", p.pointer}});
    json cases = json::array();
    for (const StudyCase& c : s.cases) cases.push_back(c.values);
    json design = {{"type", designName(s.design.kind)}};
    if (s.design.kind == DesignKind::latinHypercube) {
        design["samples"] = s.design.samples;
        design["seed"] = s.design.seed;
    }
    return {{"model", s.baseDocument}, {"parameters", parameters}, {"design", design}, {"cases", cases}};
}

// Works on a copy, so the base document stays as it is for the next case. values[j] belongs to
// parameters[j], so both must be in the same order and of the same length.
json caseDocument(const Study& s, const StudyCase& c) {
    json doc = s.baseDocument;
    for (std::size_t j = 0; j < s.parameters.size(); ++j) setModelNumber(doc, s.parameters[j].pointer, c.values[j]);
    return doc;
}

std::string caseName(const Study& s, int number) {
    // The width follows the number of cases in the study: 12000 cases give five digits and case 7
    // becomes "case-00007". As the width depends on the study, names have to be made from the same
    // Study to match.
    const int width = std::max<int>(4, static_cast<int>(std::to_string(s.cases.size()).size()));
    std::string digits = std::to_string(number);
    // max with 0 guards a number longer than the width; the negative difference would turn into a
    // huge count of zeros when cast to size_t.
    return "case-" + std::string(static_cast<std::size_t>(std::max<int>(0, width - static_cast<int>(digits.size()))), '0') +
           digits;
}

}  // namespace welltest::app
