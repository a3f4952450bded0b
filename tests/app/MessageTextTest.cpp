// What reaches the terminal: outside text escaped and cut, JSON errors in
// the program's words with their line and column.
#include <gtest/gtest.h>

#include <string>

#include "model/JsonText.h"
#include "model/ModelFile.h"
#include "output/DisplayText.h"

using namespace welltest::app;

namespace {

struct Shown {
    std::string in;
    std::string out;
};

TEST(DisplayText, EscapesWhatATerminalWouldObey) {
    // Literals such as "\xc2\x9b" "31m" are split because a hex escape takes in every hex digit
    // that follows it. The explicit length 7 keeps the bytes after the NUL, where a plain literal
    // would end at "nul".
    const Shown cases[] = {
        {"W1-a_b.c", "W1-a_b.c"},
        {"90 °C, 1.866 · q … 流量", "90 °C, 1.866 · q … 流量"},            // printable UTF-8 stays
        {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},       // ANSI and OSC sequences
        {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"\x7f", "\\x7f"},
        {"\xc2\x9b" "31m", "\\u009b31m"},                                // C1 CSI as UTF-8
        {"abc\xe2\x80\xae" "fdp.exe", "abc\\u202efdp.exe"},              // right-to-left override
        {"\xff\xfe", "\\xff\\xfe"},                                      // not UTF-8
        {"\xc0\xaf", "\\xc0\\xaf"},                                      // overlong '/'
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                             // a surrogate
        {"\xe2\x82", "\\xe2\\x82"},                                      // a cut character
    };
    for (const Shown& c : cases) EXPECT_EQ(displayText(c.in), c.out) << c.in;
}

TEST(DisplayText, CutsLongTextAtACharacterBoundary) {
    // 10 << 20 is 10 × 1048576 = 10485760, the byte count expected in the cut text.
    const std::string huge(10 << 20, 'x');
    EXPECT_EQ(displayText(huge, 8), "xxxxxxxx… (10485760 bytes)");
    // Neither a character nor an escape is split.
    EXPECT_EQ(displayText("ab°cd", 3), "ab… (6 bytes)");
    // The limit counts escaped bytes: "ab" takes 2 and \x1b takes 4, so 6 would pass the limit of
    // 4 and the cut falls before the escape. The count in brackets is that of the input, 5 bytes.
    EXPECT_EQ(displayText("ab\x1b" "cd", 4), "ab… (5 bytes)");
    // The leading 1 is the opening quote; the closing one is counted in the suffix. The limit
    // therefore covers the value alone, and size() counts "…" as its 3 UTF-8 bytes.
    EXPECT_EQ(shownValue(huge).size(), 1 + kShownValueBytes + std::string("… (10485760 bytes)\"").size());
}

struct BadJson {
    std::string text;
    std::string message;
};

// Returns the message of the ModelError, or an empty string when the text is accepted. An
// exception of another type passes through and fails the test.
std::string jsonProblem(const std::string& text) {
    try {
        parseJsonText(text, "the file");
    } catch (const ModelError& e) {
        return e.what();
    }
    return "";
}

TEST(JsonText, ErrorsNameTheLineAndColumnInTheProgramsWords) {
    // Columns count from 1: in {"a": [1, 2} the stray brace is the 12th character. Syntax errors
    // open with the name given to parseJsonText, while a repeated field or too deep nesting opens
    // with the path of the element.
    const BadJson cases[] = {
        {"{\n  \"a\": 1,\n}", "the file is not valid JSON: line 3, column 1: found '}' where a field name in double quotes was expected"},
        {"{\"a\": [1, 2}", "the file is not valid JSON: line 1, column 12: found '}' where ']' was expected"},
        {"{\"a\": tru}", "the file is not valid JSON: line 1, column 10: not a JSON value (a value is a number, a string in "
                         "double quotes, true, false, null, [ … ] or { … })"},
        {"{\"a\": 1", "the file is not valid JSON: line 1, column 7: the text ends before the JSON is complete"},
        {"{\"a\": -1e400}", "the file is not valid JSON: line 1, column 7: the number \"-1e400\" is beyond the range of a "
                            "double (about ±1.8e308)"},
        {"{\"a\": \"x\ty\"}", "the file is not valid JSON: line 1, column 9: invalid string: control character U+0009 (HT) "
                              "must be escaped to \\u0009 or \\t"},
        {"[1] [2]", "the file is not valid JSON: line 1, column 5: found '[' where the end of the text was expected"},
        {R"({"wells": [{"name": "A"}, {"name": "B", "name": "C"}]})", "wells[1].name: is given twice; give each field once"},
        {std::string(100, '[') + std::string(100, ']'),
         "[0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0]"
         "[0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0]: arrays and objects nest more than 64 deep"},
    };
    for (const BadJson& c : cases) {
        const std::string got = jsonProblem(c.text);
        const std::string ellipsis = "…";
        // An expected message that ends in "…" is compared only up to it. The size test must come
        // first, since subtracting from a shorter message would wrap round and make compare()
        // throw.
        if (c.message.size() > ellipsis.size() && c.message.compare(c.message.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0)
            EXPECT_EQ(got.substr(0, c.message.size() - ellipsis.size()), c.message.substr(0, c.message.size() - ellipsis.size()))
                << c.text;
        else
            EXPECT_EQ(got, c.message) << c.text;
    }
    EXPECT_EQ(jsonProblem(R"({"a": {"x": 1}, "b": {"x": 2}})"), "") << "the same key in two objects is fine";
}

}  // namespace
