/*
 * Cases are turned into JSON and back in two forms. Tasks and outcomes are messages, packed as
 * CBOR; results become records whose values are keyed by parameter name. The readers fetch
 * required fields with at(), so an absent one throws instead of leaving a default.
 */
#include "study/CaseRecord.h"

#include <stdexcept>

namespace welltest::app {

using nlohmann::json;

std::string encodeMessage(const json& message) {
    const std::vector<std::uint8_t> bytes = json::to_cbor(message);
    return std::string(bytes.begin(), bytes.end());
}

json decodeMessage(const std::string& bytes) { return json::from_cbor(bytes); }

json taskToJson(const CaseTask& t) {
    return {{"kind", "task"}, {"number", t.number}, {"model", t.model}, {"keepAll", t.keepAll}, {"engine", t.engine}};
}

CaseTask taskFromJson(const json& m) {
    // Only the engine may be absent, and then means numerical.
    return {m.at("number").get<int>(), m.at("model").get<std::string>(), m.at("keepAll").get<bool>(),
            m.value("engine", std::string("numerical"))};
}

json outcomeToJson(const CaseOutcome& o) {
    json files = json::array();
    // Contents go as binary values rather than strings, because JSON strings are meant to be UTF-8
    // text and a picture is not.
    for (const CaseFile& f : o.files)
        files.push_back({{"name", f.name}, {"bytes", json::binary(std::vector<std::uint8_t>(f.bytes.begin(), f.bytes.end()))}});
    return {{"number", o.number}, {"ok", o.ok}, {"message", o.message}, {"seconds", o.seconds}, {"rank", o.rank},
            {"interrupted", o.interrupted}, {"files", files}};
}

CaseOutcome outcomeFromJson(const json& m) {
    CaseOutcome o;
    o.number = m.at("number").get<int>();
    o.ok = m.at("ok").get<bool>();
    o.message = m.at("message").get<std::string>();
    o.seconds = m.at("seconds").get<double>();
    o.rank = m.at("rank").get<int>();
    o.interrupted = m.at("interrupted").get<bool>();
    for (const json& f : m.at("files")) {
        // Throws when the value is not binary, a plain string included.
        const auto& bytes = f.at("bytes").get_binary();
        CaseFile file{f.at("name").get<std::string>(), std::string(bytes.begin(), bytes.end())};
        // The name arrives from outside this process, so it is checked again here: "../x" is
        // refused for its slash.
        if (!plainFileName(file.name)) throw std::runtime_error("a case's file is called \"" + file.name + "\"");
        o.files.push_back(std::move(file));
    }
    return o;
}

// The leading-dot test covers ".", ".." and hidden names at once. A NUL is refused because C file
// functions would end the name there.
bool plainFileName(const std::string& name) {
    return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

nlohmann::ordered_json resultToJson(const CaseResult& r, const std::vector<std::string>& names) {
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    // Pairs by position, so r.values must hold at least as many entries as names; the index is not
    // checked.
    for (std::size_t j = 0; j < names.size(); ++j) values[names[j]] = r.values[j];
    return {{"number", r.number}, {"status", r.ok ? "ok" : "failed"}, {"message", r.message},
            {"seconds", r.seconds}, {"rank", r.rank}, {"values", values}};
}

CaseResult resultFromJson(const json& record, const std::vector<std::string>& names) {
    CaseResult r;
    r.number = record.at("number").get<int>();
    const std::string status = record.at("status").get<std::string>();
    // Without this, a misspelt status would read as a failed case.
    if (status != "ok" && status != "failed") throw std::runtime_error("unknown status " + status);
    r.ok = status == "ok";
    r.message = record.at("message").get<std::string>();
    r.seconds = record.at("seconds").get<double>();
    r.rank = record.at("rank").get<int>();
    const json& values = record.at("values");
    // The lookups below would notice a missing name but not an extra one: a record with two values
    // read for one parameter is caught only by the count.
    if (values.size() != names.size()) throw std::runtime_error("another number of parameters");
    for (const std::string& n : names) r.values.push_back(values.at(n).get<double>());
    return r;
}

}  // namespace welltest::app
