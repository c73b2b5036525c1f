#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::utf8Cut;

TEST(Utf8Cut, NeverSplitsACharacter) {
    const std::string text = "ab\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xAE!";  // ab é € 🎮 !
    const struct {
        size_t bytes;
        std::string expected;
    } rows[] = {
        {0, ""},
        {2, "ab"},
        {3, "ab"},
        {4, "ab\xC3\xA9"},
        {5, "ab\xC3\xA9"},
        {6, "ab\xC3\xA9"},
        {7, "ab\xC3\xA9\xE2\x82\xAC"},
        {10, "ab\xC3\xA9\xE2\x82\xAC"},
        {11, "ab\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xAE"},
        {100, text},
    };
    for (const auto& row : rows) EXPECT_EQ(utf8Cut(text, row.bytes), row.expected) << row.bytes;
}

}  // namespace
