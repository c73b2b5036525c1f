#include "platform/text_utils.h"

#include <gtest/gtest.h>

#include "tests/support/test_folders.h"

namespace {

using namespace platform;

class TextUtilsTest : public qxtest::FoldersTest {};

TEST_F(TextUtilsTest, ReadIniKeepsTheRulesOfTheFlatFormat) {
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
    EXPECT_EQ(lowerCased("\xC3\x84"
                         "BC"),
              "\xC3\x84"
              "bc");
    EXPECT_EQ(fileName("a/b/"), "");
    EXPECT_EQ(fileName("a\\b"), "a\\b");
    EXPECT_EQ(fileName("sdmc:/roms/x.gba"), "x.gba");
}

TEST(TextUtils, PlayTimeText) {
    const std::pair<int32_t, const char*> cases[] = {{-5, ""},
                                                     {59, ""},
                                                     {60, "about 1 min"},
                                                     {3599, "about 59 min"},
                                                     {3600, "about 1 h 0 min"},
                                                     {3661, "about 1 h 1 min"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(playTimeText(seconds), text) << seconds;
}

TEST(TextUtils, JsonHelpers) {
    EXPECT_EQ(jsonQuoteSimple("a\"\\\n"), "\"a\\\"\\\\\"");
    const std::string json = "{\"ok\": 12 , \"name\":\"Ann\"}";
    EXPECT_EQ(jsonValueSimple(json, "ok"), "12 ");
    EXPECT_EQ(jsonValueSimple(json, "name"), "Ann");
    EXPECT_EQ(jsonValueSimple(json, "gone"), "");
    EXPECT_EQ(jsonValueSimple("{\"k\":\"open", "k"), "");
}

TEST(TextUtils, SplitFieldsLikeAStreamReadUpToTheDelimiter) {
    using V = std::vector<std::string>;
    EXPECT_EQ(splitFields("", '|'), V{});
    EXPECT_EQ(splitFields("a|b|", '|'), (V{"a", "b"}));
    EXPECT_EQ(splitFields("a||b", '|'), (V{"a", "", "b"}));
    EXPECT_EQ(splitFields("a||", '|'), (V{"a", ""}));
    EXPECT_EQ(splitFields("|a", '|'), (V{"", "a"}));
}

TEST_F(TextUtilsTest, CopyFileCopiesBytesAndCreatesNothingFromAMissingSource) {
    std::string big(40000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    qxtest::writeFile(data() + "/src.bin", big);
    copyFile("sdmc:/src.bin", "sdmc:/dst.bin");
    EXPECT_EQ(qxtest::readFile(data() + "/dst.bin"), big);
    copyFile("sdmc:/missing", "sdmc:/never");
    EXPECT_FALSE(qxtest::pathExists(data() + "/never"));
}

}  // namespace
