#include "online/reports.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "tests/support/test_folders.h"

using namespace online;

namespace {

class ReportsTest : public qxtest::FoldersTest {
protected:
    std::string runnerLog() const { return data() + "/config/quorvex-pellion/last-run.log"; }
    std::string cache() const { return data() + "/config/quorvex/cache"; }

    // Writes the runner log with the given modification time (Unix seconds).
    void writeRunnerLog(const std::string& text, int64_t mtime) {
        qxtest::writeFileWithTime(runnerLog(), text, mtime);
    }
    std::string usage() const { return qxtest::readFile(cache() + "/usage.tsv"); }
};

const int64_t logTime = 1700000000;

TEST_F(ReportsTest, CrashPendingFollowsTheRunnerLogsTexts) {
    struct Case {
        const char* log;
        bool crashed;
    };
    const Case cases[] = {
        {"start\nload result: Can't open\nno quitting at all\n", false},
        {"load result: The game is broken\nquitting\nsaving the resume state\n", false},
        {"start\nrunning frames\n", true},
        {"quitting\nsaving the resume state\n", true},
        {"quitting\nunloading the game\n", true},
        {"quitting\nsaving the resume state\nclosed\n", false},
        {"quitting\nunloading the game\n  closed\n", true},  // "closed" must start a line
        {"quitting\n", false},
        {"", false},
    };
    for (const Case& c : cases) {
        writeRunnerLog(c.log, logTime);
        EXPECT_EQ(online::Reports::runnerCrashPending(), c.crashed) << c.log;
        EXPECT_EQ(online::Reports::lastGameCrashed(), c.crashed) << c.log;
    }
}

TEST_F(ReportsTest, AReportedOrDismissedCrashIsNoLongerPending) {
    EXPECT_FALSE(online::Reports::lastGameCrashed());  // no runner log at all
    writeRunnerLog("running\n", logTime);
    qxtest::writeFile(cache() + "/crash-reported.txt", std::to_string(logTime));
    EXPECT_FALSE(online::Reports::lastGameCrashed());
    // Only exactly the log's time counts; a newer log is a new crash.
    for (const std::string& marker : {std::to_string(logTime) + "\n", std::to_string(logTime - 1),
                                      " " + std::to_string(logTime)}) {
        qxtest::writeFile(cache() + "/crash-reported.txt", marker);
        EXPECT_TRUE(online::Reports::lastGameCrashed()) << marker;
    }
    writeRunnerLog("running\n", 0);  // a time of 0 reads as no log
    EXPECT_FALSE(online::Reports::lastGameCrashed());
}

TEST_F(ReportsTest, ClosedRecentlyNeedsACleanCloseWithin600Seconds) {
    const std::string clean = "quitting\nsaving the resume state\nclosed\n";
    writeRunnerLog(clean, logTime);
    EXPECT_TRUE(online::Reports::runnerClosedRecently(logTime + 600));
    EXPECT_FALSE(online::Reports::runnerClosedRecently(logTime + 601));
    EXPECT_TRUE(online::Reports::runnerClosedRecently(logTime));

    writeRunnerLog("quitting\nunloading the game\nclose\n", logTime);  // crash pending
    EXPECT_FALSE(online::Reports::runnerClosedRecently(logTime + 1));
    writeRunnerLog("quitting\n", logTime);  // no crash, but no clean close either
    EXPECT_FALSE(online::Reports::runnerClosedRecently(logTime + 1));

    // Against the clock: a log written just now, and one 601 s old.
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    writeRunnerLog(clean, now - 5);
    EXPECT_TRUE(online::Reports::runnerClosedRecently());
    writeRunnerLog(clean, now - 601);
    EXPECT_FALSE(online::Reports::runnerClosedRecently());

    std::filesystem::remove(runnerLog());
    EXPECT_FALSE(online::Reports::runnerClosedRecently(logTime));
}

TEST_F(ReportsTest, ReadFileCappedStopsAfterTheBlockThatPasses2MiB) {
    EXPECT_EQ(online::Reports::readFileCapped("sdmc:/missing.log"), "");
    const std::string big(3 * 1024 * 1024, 'x');
    qxtest::writeFile(data() + "/big.log", big);
    // 512 blocks of 4096 reach 0x200000 bytes, which is past 0x1FFFFF: the next block is refused.
    EXPECT_EQ(online::Reports::readFileCapped("sdmc:/big.log").size(), 0x200000u);
    qxtest::writeFile(data() + "/small.log", "a\r\nb");
    EXPECT_EQ(online::Reports::readFileCapped("sdmc:/small.log"), "a\r\nb");
}

TEST_F(ReportsTest, CountLaunchKeepsSortedCountsInUsageTsv) {
    std::filesystem::create_directories(data() + "/config/quorvex");
    online::Reports::countLaunch("retroarch");
    EXPECT_EQ(usage(), "retroarch\t1\n");
    online::Reports::countLaunch("retroarch");
    online::Reports::countLaunch("Dolphin Emu.exe");
    online::Reports::countLaunch("a\tb\nc\rd");
    online::Reports::countLaunch("\xC3\xA9mu");  // bytes above 0x7F sort after ASCII
    EXPECT_EQ(usage(), "Dolphin_Emu.exe\t1\na_b_c_d\t1\nretroarch\t2\n\xC3\xA9mu\t1\n");
    online::Reports::countLaunch("Dolphin_Emu.exe");  // the same key as the name with the blank
    online::Reports::countLaunch("");                 // ignored: an empty key can't be read back
    EXPECT_EQ(usage(), "Dolphin_Emu.exe\t2\na_b_c_d\t1\nretroarch\t2\n\xC3\xA9mu\t1\n");
    // Written through a temporary name, which does not stay behind.
    EXPECT_FALSE(qxtest::pathExists(cache() + "/usage.tsv.part"));

    const std::map<std::string, int32_t> expected = {
        {"Dolphin_Emu.exe", 2}, {"a_b_c_d", 1}, {"retroarch", 2}, {"\xC3\xA9mu", 1}};
    EXPECT_EQ(online::Reports::loadUsage(), expected);
}

TEST_F(ReportsTest, UsageReadingStopsAtTheFirstMalformedPair) {
    qxtest::writeFile(cache() + "/usage.tsv",
                      "b\t2\r\na 3\nb\t4\nbroken\tmany\nc\t9\n");  // CR LF and blanks read too
    const std::map<std::string, int32_t> read = {{"a", 3}, {"b", 6}};
    EXPECT_EQ(online::Reports::loadUsage(), read);
    online::Reports::countLaunch("a");
    EXPECT_EQ(usage(), "a\t4\nb\t6\n");  // the rest after the malformed pair is gone

    qxtest::writeFile(cache() + "/usage.tsv", "big\t2147483647\nbig\t5\nx\t99999999999\ny\t1\n");
    online::Reports::countLaunch("big");
    EXPECT_EQ(usage(), "big\t2147483647\n");  // held at the limit; the overlong count stops it
}

TEST_F(ReportsTest, AFailedUsageWriteKeepsTheOldCounts) {
    qxtest::writeFile(cache() + "/usage.tsv", "retroarch\t5\n");
    // A folder where the temporary file goes makes the write fail.
    std::filesystem::create_directories(cache() + "/usage.tsv.part/inside");
    online::Reports::countLaunch("retroarch");
    EXPECT_EQ(usage(), "retroarch\t5\n");
    std::filesystem::remove_all(cache() + "/usage.tsv.part");
    online::Reports::countLaunch("retroarch");
    EXPECT_EQ(usage(), "retroarch\t6\n");
}

}  // namespace
