/*
 * Checks the small text helpers: the flat ini reader, trimming, lower-casing, file names, and
 * splitting into lines and fields. The ini test writes a real file and reads it back through an
 * sdmc:/ path; the others only compare strings.
 */
#include "platform/text_utils.h"

#include <gtest/gtest.h>

#include "tests/support/test_folders.h"

namespace {

using namespace platform;

class TextUtilsTest : public qxtest::FoldersTest {};

TEST_F(TextUtilsTest, ReadIniKeepsTheRulesOfTheFlatFormat) {
    // Only the first '=' splits a line, '#' starts a comment only at the line's start, and section
    // headers are skipped. Names are lower-cased, so Theme and theme are one key and the later
    // value wins.
    qxtest::writeFile(data() + "/a.ini",
                      "  Name = Value  \r\n"
                      "a=b=c\r\n#x=1\n;y=2\nz=1 # note\nno equals sign\n= orphan\n"
                      "[section]\nTheme=one\ntheme=two\n\xEF\xBB\xBFkey=bom");
    const auto values = readIni("sdmc:/a.ini");
    const std::map<std::string, std::string> expected = {
        {"name", "Value"}, {"a", "b=c"},     {"z", "1 # note"},
        {"", "orphan"},    {"theme", "two"}, {"\xEF\xBB\xBFkey", "bom"}};
    EXPECT_EQ(values, expected);
    EXPECT_TRUE(readIni("sdmc:/missing.ini").empty());
}

TEST(TextUtils, TrimLowerAndFileName) {
    EXPECT_EQ(trim(" \t\r\n"), "");
    EXPECT_EQ(trim(" a b "), "a b");
    EXPECT_EQ(trim("\va\f"), "\va\f");
    // The two bytes of a non-ASCII letter stay as they are. The literal is split because B and C
    // would otherwise be read as more hex digits.
    EXPECT_EQ(lowerCased("\xC3\x84"
                         "BC"),
              "\xC3\x84"
              "bc");
    EXPECT_EQ(fileName("a/b/"), "");
    EXPECT_EQ(fileName("a\\b"), "a\\b");
    EXPECT_EQ(fileName("sdmc:/roms/x.gba"), "x.gba");
}

TEST(TextUtils, SplitLinesAtLineFeeds) {
    using Lines = std::vector<std::string>;
    // One carriage return goes with its line feed; a last line without a line feed keeps its own.
    EXPECT_EQ(splitLines("a\r\n\r\nb\n"), (Lines{"a", "", "b"}));
    EXPECT_EQ(splitLines("a\nlast\r"), (Lines{"a", "last\r"}));
    EXPECT_EQ(splitLines("\r\r\n"), (Lines{"\r"}));
    EXPECT_EQ(splitLines(""), Lines{});
    EXPECT_EQ(splitLines("\n\n"), (Lines{"", ""}));
}

TEST(TextUtils, SplitFieldsLikeAStreamReadUpToTheDelimiter) {
    using V = std::vector<std::string>;
    EXPECT_EQ(splitFields("", '|'), V{});
    // A delimiter at the end closes the last field and opens no empty one.
    EXPECT_EQ(splitFields("a|b|", '|'), (V{"a", "b"}));
    EXPECT_EQ(splitFields("a||b", '|'), (V{"a", "", "b"}));
    EXPECT_EQ(splitFields("a||", '|'), (V{"a", ""}));
    EXPECT_EQ(splitFields("|a", '|'), (V{"", "a"}));
}

}  // namespace
