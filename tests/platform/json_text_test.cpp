/*
 * Tests a JSON reader that looks a key up in raw text without building a tree, and the writers
 * that quote text as JSON literals. The tables pin down the reader first, on sound and on
 * malformed text, then the writer's literals. After that the two are joined: quoted texts are read
 * back both by Python's json module and by jsonValue. The last tests cover the simpler quoting
 * form and the decoder that also reports where a string ended.
 */
#include "platform/json_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace {

using platform::jsonQuote;
using platform::jsonValue;

// Gives two lower-case digits for each byte, the form Python's bytes.hex() prints, so the
// read-back test can compare the two outputs as text.
std::string hexOf(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // The byte must be unsigned: 0xC3 gives indexes 12 and 3, so "c3", while a negative char would
    // shift to an index before the start of digits.
    for (unsigned char byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

TEST(JsonValue, ReadsStringsAndRawValues) {
    struct Case {
        const char* what;
        std::string json;
        std::string key;
        std::string value;
    };
    // A string value comes back decoded, any other value as the raw text up to a comma, a closing
    // brace or a line end. Blanks before that end stay, so 42 before " }" reads as "42 ", and a
    // nested object or array is cut at its first such character. A missing key and an empty string
    // both give "". The pair d83d, de00 joins to U+1F600, while a lone surrogate is kept as its
    // own three bytes.
    const Case cases[] = {
        {"missing key", R"({"name":"x"})", "id", ""},
        {"string", R"({"id":"F1","name":"x"})", "name", "x"},
        {"number before a blank and the brace", R"({"n": 42 })", "n", "42 "},
        {"number before a comma", R"({"n":42,"m":1})", "n", "42"},
        {"literal true", R"({"ready":true})", "ready", "true"},
        {"literal null before a line end", "{\"x\":null\r\n}", "x", "null"},
        {"blanks around the colon", "{\"id\" \r\n\t:\t \"F1\"}", "id", "F1"},
        {"empty string", R"({"id":""})", "id", ""},
        {"escaped quote", R"({"s":"a\"b"})", "s", "a\"b"},
        {"short escapes", R"({"s":"\b\f\n\r\t\/\\\'"})", "s", "\b\f\n\r\t/\\'"},
        {"\\u of U+00E9", R"({"s":"caf\u00e9"})", "s", "caf\xC3\xA9"},
        {"upper-case hexadecimal", R"({"s":"\u00C9\u20AC"})", "s", "\xC3\x89\xE2\x82\xAC"},
        {"\\u0041 is plain ASCII", R"({"s":"\u0041"})", "s", "A"},
        {"surrogate pair", R"({"s":"\ud83d\ude00!"})", "s", "\xF0\x9F\x98\x80!"},
        {"lone high surrogate", R"({"s":"\ud83dx"})", "s", "\xED\xA0\xBDx"},
        {"high surrogate before another escape", R"({"s":"\ud83d\u0041"})", "s",
         "\xED\xA0\xBD"
         "A"},
        {"lone low surrogate", R"({"s":"\ude00"})", "s", "\xED\xB8\x80"},
        {"short \\u escape", R"({"s":"\u12"})", "s", "u12"},
        {"raw UTF-8 passes through", "{\"s\":\"\xE2\x82\xAC\"}", "s", "\xE2\x82\xAC"},
        {"a key that ends another", R"({"xid":"no","id":"yes"})", "id", "yes"},
        {"nested message", R"({"error":{"code":401,"message":"Invalid Credentials"}})", "message",
         "Invalid Credentials"},
        {"nested object is raw text to its first end", R"({"a":{"b":1},"c":2})", "a", R"({"b":1)"},
        {"blanks and a number", "{\"ok\": 12 , \"name\":\"Ann\"}", "ok", "12 "},
        {"a string after a number", "{\"ok\": 12 , \"name\":\"Ann\"}", "name", "Ann"},
        {"array is raw text to its first comma", R"({"a":[1,2]})", "a", "[1"},
        {"key found inside an array", R"({"files":[{"id":"F9"}]})", "id", "F9"},
    };
    for (const Case& c : cases) EXPECT_EQ(jsonValue(c.json, c.key), c.value) << c.what;
}

TEST(JsonValue, OnlyAQuotedTextFollowedByAColonIsAKey) {
    struct Case {
        const char* what;
        std::string json;
        std::string key;
        std::string value;
    };
    // Strings have to be stepped over whole, escaped quotes included, or the \"id\": inside the
    // note would pass for a key. Depth plays no part: the first matching key in the text wins,
    // even one in a nested object that stands before the top-level member.
    const Case cases[] = {
        // A Dropbox entry for a file named "rev": its name is not its rev.
        {"name equal to the key",
         R"({".tag":"file","name":"rev","path_lower":"/saves/rev","rev":"015abc"})", "rev",
         "015abc"},
        // A Drive file named "id".
        {"value equal to the key", R"({"name":"id","mimeType":"text/plain","id":"F1"})", "id",
         "F1"},
        {"value equal to the key, last", R"({"id":"F1","name":"id"})", "id", "F1"},
        {"array of keys", R"({"list":["size","id"],"size":"7"})", "size", "7"},
        {"only as a value", R"({"error":"message"})", "message", ""},
        {"escaped inside a string", R"({"note":"say \"id\": 5","id":"F1"})", "id", "F1"},
        {"first of two members", R"({"id":"first","inner":{"id":"second"}})", "id", "first"},
        {"nested before top-level", R"({"inner":{"id":"second"},"id":"first"})", "id", "second"},
    };
    for (const Case& c : cases) EXPECT_EQ(jsonValue(c.json, c.key), c.value) << c.what;
}

TEST(JsonValue, StartAndLimitBoundWhereTheKeyMayStand) {
    const std::string list = R"({"entries":[{"id":"a","size":"1"},{"id":"b"}],"size":"9"})";
    const size_t first = list.find("{\"id\"");
    const size_t second = list.find("{\"id\"", first + 1);
    // The first closing bracket ends the entries array, so a search limited to it can't reach the
    // outer "size".
    const size_t end = list.find(']');
    struct Case {
        const char* what;
        std::string key;
        size_t start;
        size_t limit;
        std::string value;
    };
    // The limit is exclusive and applies to the key's opening quote, not to the value. That quote
    // stands at first + 1: a limit of first + 1 finds nothing, while first + 2 finds the key and
    // still reads "a" beyond the limit. A caller that wants one element's member must pass a
    // limit, since without one the second element's missing "size" is answered by the outer "9".
    const Case cases[] = {
        {"first element", "id", first, second, "a"},
        {"second element", "id", second, end, "b"},
        {"a member the second element lacks", "size", second, end, ""},
        {"without a limit the search runs on", "size", second, std::string::npos, "9"},
        {"key beginning at the limit", "id", first + 1, first + 1, ""},
        {"value running past the limit", "id", first, first + 2, "a"},
        {"start past the end", "id", list.size() + 5, std::string::npos, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(jsonValue(list, c.key, c.start, c.limit), c.value) << c.what;
    }
}

TEST(JsonValue, MalformedTextGivesEmptyOrWhatStands) {
    struct Case {
        std::string json;
        std::string value;
    };
    // An unterminated string gives what was read, without a trailing lone backslash, and a raw
    // value with no end mark runs to the end of the text. The last case passes its lengths, 18 and
    // 10, because a plain literal would be cut at the NUL.
    const Case cases[] = {
        {"", ""},
        {"{\"a\"", ""},
        {"{\"a\"   ", ""},
        {"{\"a\":", ""},
        {"{\"a\":  \r\n", ""},
        {"{\"a\":,}", ""},
        {"{\"a\":\"unterminated", "unterminated"},
        {"{\"a\":\"ends in a backslash\\", "ends in a backslash"},
        {"{\"a\":12", "12"},
        {"\"a\":\"no braces\"", "no braces"},
        {"}}]\"a\"{{", ""},
        {"<html>\"a\": x</html>", "x</html>"},
        {std::string("{\"a\":\"nul\0inside\"}", 18), std::string("nul\0inside", 10)},
    };
    for (const Case& c : cases) EXPECT_EQ(jsonValue(c.json, "a"), c.value) << c.json;
}

TEST(JsonQuote, WritesPureAsciiLiterals) {
    struct Case {
        std::string text;
        std::string literal;
    };
    const Case cases[] = {
        {"", "\"\""},
        {"plain text 123", "\"plain text 123\""},
        {"tab\there", "\"tab\\u0009here\""},
        {"line\r\n", "\"line\\u000d\\u000a\""},
        {std::string("\0", 1), "\"\\u0000\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"/ and \x7F", "\"/ and \x7F\""},
        {"caf\xC3\xA9", "\"caf\\u00e9\""},
        {"\xE2\x82\xAC", "\"\\u20ac\""},
        {"\xF0\x9F\x98\x80", "\"\\ud83d\\ude00\""},
        {"\xF4\x8F\xBF\xBF", "\"\\udbff\\udfff\""},
        // Each byte that is no part of a whole character is U+FFFD, and the bytes after it are
        // read again: nothing is swallowed, least of all a quote.
        {"\x80", "\"\\ufffd\""},
        {"x\xBF", "\"x\\ufffd\""},
        {"a\xFF-b", "\"a\\ufffd-b\""},
        {"\xC3", "\"\\ufffd\""},  // a lead byte with nothing after it
        {"\xC3\"", "\"\\ufffd\\\"\""},
        {"\xE2\x82", "\"\\ufffd\\ufffd\""},
        {"\xE2\x82!", "\"\\ufffd\\ufffd!\""},
        {"\xC0\xAF", "\"\\ufffd\\ufffd\""},                        // an overlong '/'
        {"\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},             // a surrogate's own form
        {"\xF4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},  // past U+10FFFF
        {"\xF8\x88\x80\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\""},
    };
    for (const Case& c : cases) EXPECT_EQ(jsonQuote(c.text), c.literal) << hexOf(c.text);
}

TEST(JsonQuote, AJsonParserReadsTheTextBack) {
    const std::vector<std::string> texts = {
        "",
        "Mario & Luigi \"Superstar\" Saga \\ 1/2",
        std::string("controls \x01\x1F\t\n\0 end", 18),
        "Pok\xC3\xA9mon \xE2\x80\x94 \xE3\x83\x9D\xE3\x82\xB1\xE3\x83\xA2\xE3\x83\xB3",
        "\xF0\x9F\x8E\xAE\xF0\x9F\x98\x80 U+10FFFF \xF4\x8F\xBF\xBF",
        "\x7F del",
    };
    // Broken UTF-8 reads back as U+FFFD in place of each bad byte, the rest unchanged.
    const std::vector<std::pair<std::string, std::string>> broken = {
        {"a\xFF-b", "a\xEF\xBF\xBD-b"},
        {"\xC3\"", "\xEF\xBF\xBD\""},
        {"\xF4\x90\x80\x80!", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD!"},
    };
    // Python's json module as an independent reader; it prints the UTF-8 bytes in hex.
    std::vector<std::string> argv = {"/usr/bin/python3", "-c",
                                     "import json, sys\n"
                                     "for literal in sys.argv[1:]:\n"
                                     "    print(json.loads(literal).encode('utf-8').hex())\n"};
    for (const std::string& text : texts) argv.push_back(jsonQuote(text));
    for (const auto& [text, read] : broken) argv.push_back(jsonQuote(text));
    const qxtest::ChildResult parsed = qxtest::runChild(argv);
    ASSERT_TRUE(parsed.exited && parsed.exitCode == 0) << parsed.output;
    std::string expected;
    // The empty text still counts here: it adds a blank line, as Python prints for it.
    for (const std::string& text : texts) expected += hexOf(text) + "\n";
    for (const auto& [text, read] : broken) expected += hexOf(read) + "\n";
    EXPECT_EQ(parsed.output, expected);

    // And jsonValue, the reader of the replies, gives the same text back.
    for (const std::string& text : texts) {
        // Only the sound texts are compared here, since a broken one comes back with U+FFFD in it
        // and so differs from its source.
        EXPECT_EQ(jsonValue("{\"k\": " + jsonQuote(text) + "}", "k"), text) << hexOf(text);
    }
}

// Control bytes vanish instead of being escaped, so this form doesn't read back to the same text:
// "t", tab, "k" becomes "tk". Quotes, backslashes and non-ASCII characters are still escaped.
TEST(JsonQuote, TheSimpleFormDropsControlBytes) {
    EXPECT_EQ(platform::jsonQuoteSimple("a\"\\\n"), "\"a\\\"\\\\\"");
    EXPECT_EQ(platform::jsonQuoteSimple("t\tk\r\n\x01n"), "\"tkn\"");
    EXPECT_EQ(platform::jsonQuoteSimple("caf\xC3\xA9"), "\"caf\\u00e9\"");
}

TEST(JsonString, DecodesTheEscapesAndLeavesThePositionAtTheClosingQuote) {
    struct Case {
        std::string text;
        std::string value;
        size_t end;  // where the position is left
    };
    // The position goes in at the opening quote and comes out on the closing one, not after it: 15
    // in the first case, where the comma is at 16. An escaped quote doesn't end the string. With
    // no closing quote the position ends at the text's size, 16 for the open string, so a caller
    // has to check it before reading there.
    const Case cases[] = {
        {"\"A\\u00e9\\/b.png\",", "A\xC3\xA9/b.png", 15},
        {"\"\\u20ac\\n\\t\\r\\b\\f\\\"\\\\\"", "\xE2\x82\xAC\n\t\r\b\f\"\\", 21},
        {"\"x\\u00\"", "xu00", 6},  // too short for a code unit
        {"\"open to the end", "open to the end", 16},
        {"\"ends in \\", "ends in ", 10},
    };
    for (const Case& c : cases) {
        // Set anew for each case, because the call moves it.
        size_t position = 0;
        EXPECT_EQ(platform::jsonString(c.text, position), c.value) << c.text;
        EXPECT_EQ(position, c.end) << c.text;
    }
}

}  // namespace
