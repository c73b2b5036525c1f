/*
 * Checks, from tables of byte strings, that cutting text to a byte limit keeps whole characters
 * and that validation rejects malformed UTF-8.
 */
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::utf8Cut;

TEST(Utf8Cut, NeverSplitsACharacter) {
    // The characters end at bytes 1, 2, 4, 7, 11 and 12, so a limit of 5 or 6 falls inside the
    // three-byte one and the cut goes back to 4.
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

TEST(Utf8Valid, EveryFaultOfASequenceIsFound) {
    // The last three faults are well-formed in their lead and continuation bits: C0 AF spells '/'
    // in two bytes, ED A0 80 would be U+D800 and F4 90 80 80 would be U+110000.
    const struct {
        const char* what;
        std::string text;
        bool valid;
    } rows[] = {
        {"empty", "", true},
        {"ASCII and one of each length", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xAE", true},
        {"U+FFFD itself", "\xEF\xBF\xBD", true},
        {"a code page 437 letter", "Caf\x82.txt", false},
        {"cut short", "\xE2\x82", false},
        {"overlong", "\xC0\xAF", false},
        {"a surrogate", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
    };
    for (const auto& row : rows) EXPECT_EQ(platform::isValidUtf8(row.text), row.valid) << row.what;
}

}  // namespace
