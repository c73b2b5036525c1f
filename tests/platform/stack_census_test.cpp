/*
 * Feeds made-up words to the stack census and checks which of them count as code addresses, in
 * what order they are reported and how many are kept. The counting tests share two fake modules
 * and a helper that turns the filled array into a vector, so no real stack is read. The last test
 * looks up the modules of the running test program instead.
 */
#include "platform/stack_census.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using platform::CensusEntry;
using platform::CensusModule;

// The code range includes its begin and excludes its end: below, 0x11000 counts for "exe", while
// 0x10fff and 0x20000 do not.
const CensusModule kModules[] = {
    {"exe", 0x10000, 0x11000, 0x20000},
    {"libSDL2", 0x50000, 0x51000, 0x60000},
};

std::vector<CensusEntry> census(const std::vector<uintptr_t>& words) {
    CensusEntry out[platform::kCensusReported];
    const int count =
        platform::takeStackCensus(words.data(), words.data() + words.size(), kModules, 2, out);
    // Only the entries that the returned count covers are copied; the rest of the array is not a
    // result.
    return std::vector<CensusEntry>(out, out + count);
}

TEST(StackCensus, CountsCodeAddressesMostFrequentFirst) {
    // Six of the ten words count: 0x11234 three times, 0x52000 twice and 0x11000 once.
    const std::vector<uintptr_t> words = {
        0x11234,
        0x0,
        0x11234,
        0x10fff /* headers */,
        0x52000,
        0x11234,
        0x20000 /* past code */,
        0x7ffd0000,
        0x52000,
        0x11000,
    };
    const auto entries = census(words);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].count, 3u);
    EXPECT_EQ(entries[0].address, 0x11234u);
    EXPECT_STREQ(entries[0].module->label, "exe");
    EXPECT_EQ(entries[1].count, 2u);
    EXPECT_EQ(entries[1].address, 0x52000u);
    EXPECT_STREQ(entries[1].module->label, "libSDL2");
    EXPECT_EQ(entries[2].address, 0x11000u);
}

TEST(StackCensus, TiesGoToTheLowerSlot) {
    // Two addresses seen twice each, given in the order opposite to their slots.
    uintptr_t low = 0, high = 0;
    // Asks the census itself for start slots until it has an address for 10 and one for 200; 0
    // means not found yet.
    for (uintptr_t a = 0x11000; a < 0x20000 && (!low || !high); a += 4) {
        const uint32_t slot = platform::censusStartSlot(a);
        if (slot == 10) low = a;
        if (slot == 200) high = a;
    }
    ASSERT_TRUE(low && high);
    const auto entries = census({high, low, high, low});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].address, low);
    EXPECT_EQ(entries[1].address, high);
}

TEST(StackCensus, KeepsTheFirst256DistinctAddressesAndReportsAtMost16) {
    std::vector<uintptr_t> words;
    // The last address is 0x11000 + 8 * 299 = 0x11958, still inside the code range, so only the
    // lack of slots can drop one.
    for (uintptr_t i = 0; i < 300; ++i) words.push_back(0x11000 + 8 * i);
    // Seen again: one of the first 256 counts; one that found no slot stays dropped however
    // often it comes back.
    words.push_back(0x11000 + 8 * 5);
    // Index 290 now occurs four times, more than any other, and would head the list if it were
    // counted.
    for (int i = 0; i < 3; ++i) words.push_back(0x11000 + 8 * 290);
    const auto entries = census(words);
    ASSERT_EQ(entries.size(), 16u);
    EXPECT_EQ(entries[0].address, 0x11000u + 8 * 5);
    EXPECT_EQ(entries[0].count, 2u);
    for (size_t i = 1; i < entries.size(); ++i) EXPECT_EQ(entries[i].count, 1u);
}

TEST(StackCensus, FindsTheProgramItself) {
    CensusModule modules[2];
    const int count = platform::findCensusModules(modules);
    ASSERT_GE(count, 1);
    EXPECT_STREQ(modules[0].label, "exe");
    // This helper is compiled into the test program, so its address must fall within the program's
    // own code.
    const auto code = reinterpret_cast<uintptr_t>(&census);
    EXPECT_GE(code, modules[0].codeBegin);
    EXPECT_LT(code, modules[0].codeEnd);
}

}  // namespace
