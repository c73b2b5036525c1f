/*
 * Checks how a command line is split into arguments, that quoted text splits back into the list it
 * was made from, and that text replacement goes over its input only once.
 */
#include "platform/argument_split.h"

#include <gtest/gtest.h>

#include "platform/process_launch.h"

namespace {

using Args = std::vector<std::string>;

TEST(SplitArguments, FollowsTheTokenizerRules) {
    // Quotes may open in the middle of an argument, and a doubled quote inside them stands for
    // one: "a""b" gives a"b. A backslash is an ordinary character, so the quote after it still
    // opens or closes.
    const struct {
        const char* text;
        Args expected;
    } cases[] = {
        {"", {}},
        {" \t ", {}},
        {"-f  --fullscreen\t-v", {"-f", "--fullscreen", "-v"}},
        {"\"C:/My Games/a.iso\" -b", {"C:/My Games/a.iso", "-b"}},
        {"--rom=\"a b\".gba", {"--rom=a b.gba"}},
        {"a \"\" b", {"a", "", "b"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"\"a\"\"\"", {"a\""}},
        {"\"open run to the end", {"open run to the end"}},
        {"C:\\emu\\x.exe \\\"a b\\\"", {"C:\\emu\\x.exe", "\\a b\\"}},
        {"\"a\"\"b\" c", {"a\"b", "c"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::splitArguments(c.text), c.expected) << "text: " << c.text;
    }
}

TEST(SplitArguments, ReadsBackQuotedText) {
    // The last argument would break into several if its quotes weren't doubled.
    platform::LaunchCommand command{{"/usr/bin/emu", "plain", "two words", "", "a\" -L \"/x.so"}};
    EXPECT_EQ(platform::splitArguments(command.quotedText()), command.argv);
}

TEST(ReplaceAll, NeverRescansTheInsertedText) {
    EXPECT_EQ(platform::replaceAll("sdmc:/a sdmc:/b", "sdmc:/", "sdmc:/sdmc:/"),
              "sdmc:/sdmc:/a sdmc:/sdmc:/b");
    EXPECT_EQ(platform::replaceAll("aaa", "a", "b"), "bbb");
    EXPECT_EQ(platform::replaceAll("sdmc:x", "sdmc:/", "/d/"), "sdmc:x");
}

}  // namespace
