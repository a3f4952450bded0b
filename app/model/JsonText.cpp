#include "model/JsonText.h"

#include <optional>
#include <set>
#include <vector>

#include "model/ModelFile.h"

namespace welltest::app {

using nlohmann::json;

namespace {

// One open array or object while parsing, for the path of a value.
struct Level {
    bool array = false;
    std::size_t count = 0;        // values seen so far in an array
    std::string key;              // the current key of an object
    std::set<std::string> keys;   // every key of an object so far
};

std::string pathOf(const std::vector<Level>& levels, std::size_t depth) {
    std::string path;
    for (std::size_t i = 0; i < depth; ++i) {
        const Level& l = levels[i];
        if (l.array) path += "[" + std::to_string(l.count == 0 ? 0 : l.count - 1) + "]";
        else path += (path.empty() ? "" : ".") + l.key;
    }
    return path;
}

// nlohmann's own words for its tokens, in ours.
std::string tokenName(std::string t, bool inKey) {
    if (t == "string literal") return inKey ? "a field name in double quotes" : "a string";
    if (t == "end of input") return "the end of the text";
    if (t == "'[', '{', or a literal") return "a value";
    if (t == "number literal") return "a number";
    if (t == "true literal" || t == "false literal" || t == "null literal") return t.substr(0, t.find(' '));
    return t;
}

// The part of a parse error that says what was wrong, in the program's
// words: nlohmann writes "syntax error while parsing CONTEXT - DETAIL".
std::string problemText(const std::string& what) {
    std::string text = what;
    // What nlohmann last read can be a whole long string, and the line and
    // column say where: leave it out.
    const auto lastRead = text.find("; last read: ");
    if (lastRead != std::string::npos) text = text.substr(0, lastRead);
    const auto column = text.find(", column ");
    if (column != std::string::npos) {
        const auto colon = text.find(": ", column);
        if (colon != std::string::npos) text = text.substr(colon + 2);
    }
    std::string context;
    if (text.rfind("syntax error while parsing ", 0) == 0) {
        const auto dash = text.find(" - ");
        context = text.substr(27, dash == std::string::npos ? std::string::npos : dash - 27);
        text = dash == std::string::npos ? "" : text.substr(dash + 3);
    }
    const bool inKey = context == "object key";
    if (text.rfind("unexpected end of input", 0) == 0) return "the text ends before the JSON is complete";
    if (text.rfind("unexpected ", 0) == 0) {
        const auto semicolon = text.find("; expected ");
        const std::string found = tokenName(text.substr(11, semicolon == std::string::npos ? std::string::npos
                                                                                                  : semicolon - 11),
                                            false);
        if (semicolon == std::string::npos) return "unexpected " + found;
        return "found " + found + " where " + tokenName(text.substr(semicolon + 11), inKey) + " was expected";
    }
    if (text.rfind("invalid literal", 0) == 0)
        return "not a JSON value (a value is a number, a string in double quotes, true, false, null, [ … ] or { … })" +
               text.substr(15);
    return text;
}

// Builds the document through nlohmann's own DOM builder and watches the
// keys and the depth on the way.
class CheckedSax {
public:
    explicit CheckedSax(json& root) : dom_(root, true) {}

    bool null() { return value() && dom_.null(); }
    bool boolean(bool v) { return value() && dom_.boolean(v); }
    bool number_integer(json::number_integer_t v) { return value() && dom_.number_integer(v); }
    bool number_unsigned(json::number_unsigned_t v) { return value() && dom_.number_unsigned(v); }
    bool number_float(json::number_float_t v, const json::string_t& s) { return value() && dom_.number_float(v, s); }
    bool string(json::string_t& v) { return value() && dom_.string(v); }
    bool binary(json::binary_t& v) { return value() && dom_.binary(v); }
    bool start_object(std::size_t n) { return open(false) && dom_.start_object(n); }
    bool end_object() {
        levels_.pop_back();
        return dom_.end_object();
    }
    bool start_array(std::size_t n) { return open(true) && dom_.start_array(n); }
    bool end_array() {
        levels_.pop_back();
        return dom_.end_array();
    }
    bool key(json::string_t& k) {
        Level& l = levels_.back();
        l.key = k;
        if (!l.keys.insert(k).second) {
            failure_ = ModelError(pathOf(levels_, levels_.size()), "is given twice; give each field once");
            return false;
        }
        return dom_.key(k);
    }
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e) {
        position_ = position;
        token_ = token;
        error_ = e.what();
        errorId_ = e.id;
        return false;
    }

    std::optional<ModelError> failure_;
    std::size_t position_ = 0;
    std::string token_;
    std::string error_;
    int errorId_ = 0;

private:
    bool value() {
        if (!levels_.empty() && levels_.back().array) ++levels_.back().count;
        return true;
    }
    bool open(bool array) {
        value();
        if (levels_.size() >= kMaxJsonDepth) {
            failure_ = ModelError(pathOf(levels_, levels_.size()),
                                  "arrays and objects nest more than " + std::to_string(kMaxJsonDepth) + " deep");
            return false;
        }
        levels_.push_back({array, 0, {}, {}});
        return true;
    }

    nlohmann::detail::json_sax_dom_parser<json> dom_;
    std::vector<Level> levels_;
};

}  // namespace

json parseJsonText(const std::string& text, const std::string& what) {
    json root;
    CheckedSax sax(root);
    if (json::sax_parse(text, &sax, json::input_format_t::json, true, false)) return root;
    if (sax.failure_) throw *sax.failure_;
    // nlohmann counts the characters it read, the offending one included;
    // a number out of range is shown where it starts.
    std::size_t at = std::min(sax.position_, text.size());
    if (at > 0) --at;
    if (sax.errorId_ == 406 && sax.token_.size() <= at + 1) at = at + 1 - sax.token_.size();
    std::size_t line = 1, lineStart = 0;
    for (std::size_t i = 0; i < at; ++i)
        if (text[i] == '\n') ++line, lineStart = i + 1;
    const std::string where = "line " + std::to_string(line) + ", column " + std::to_string(at - lineStart + 1);
    std::string problem;
    if (sax.errorId_ == 406)  // out_of_range: a number beyond double range
        problem = "the number " + shownValue(sax.token_) + " is beyond the range of a double (about ±1.8e308)";
    else
        problem = problemText(sax.error_);
    throw ModelError("", what + " is not valid JSON: " + where + ": " + problem);
}

}  // namespace welltest::app
