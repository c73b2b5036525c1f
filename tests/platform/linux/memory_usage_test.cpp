/*
 * Checks how a process's memory is summed from Linux status text, first on fixed strings and then
 * on the running process itself. The sum needs the RssAnon line and adds VmSwap when present, so
 * VmRSS alone is a failure.
 */
#include "platform/memory_usage.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(MemoryUsage, SumsAnonymousResidentAndSwappedMemory) {
    struct Case {
        const char* status;
        bool ok;
        uint64_t bytes;
    };
    const Case cases[] = {
        {"Name:\tquorvex\nVmRSS:\t  900 kB\nRssAnon:\t  500 kB\nRssFile:\t  400 kB\nVmSwap:\t  "
         "20 kB\n",
         true, 520 * 1024},
        {"VmSwap:\t1572864 kB\nRssAnon:\t1 kB", true, (1572864ull + 1) * 1024},
        {"RssAnon:\t 7 kB\n", true, 7 * 1024},
        {"VmRSS:\t 900 kB\nVmSwap:\t 20 kB\n", false, 0},
        {"RssAnonX:\t 7 kB\n", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        uint64_t bytes = 0;
        EXPECT_EQ(platform::parseProcessMemory(c.status, &bytes), c.ok) << c.status;
        if (c.ok) {
            EXPECT_EQ(bytes, c.bytes) << c.status;
        }
    }
}

TEST(MemoryUsage, GrowsWithWhatTheProcessTouches) {
    uint64_t before = 0;
    ASSERT_TRUE(platform::readProcessMemory(&before));
    EXPECT_GT(before, 0u);
    // Writing 1 into all 64 MiB makes the pages resident. The check asks for 48 MiB only, which
    // leaves 16 MiB of slack.
    std::vector<char> block(64 << 20, 1);
    uint64_t after = 0;
    ASSERT_TRUE(platform::readProcessMemory(&after));
    EXPECT_GE(after, before + (48u << 20)) << static_cast<int>(block[12345]);
}

}  // namespace
