/*
 * Checks the log's time prefix, its rotation to a previous file and the writing of whole lines.
 */
#include "platform/log.h"

#include <gtest/gtest.h>
#include <regex>

#include "tests/support/test_folders.h"

namespace {

TEST(Log, PrefixIsSecondsAndMillisecondsSinceTheOpen) {
    platform::logOpenTick = 1000;
    char buffer[32];
    platform::formatLogPrefix(buffer, sizeof buffer, 1000 + 123456);
    // The 123456 ms since the open become 123.456, padded with blanks to ten characters.
    EXPECT_STREQ(buffer, "[   123.456] ");
    platform::formatLogPrefix(buffer, sizeof buffer, 1000 + 5);
    EXPECT_STREQ(buffer, "[     0.005] ");
    platform::logOpenTick = 4294967000u;  // wraps like the 32-bit tick does
    // Unsigned subtraction carries over the wrap: 296 ticks up to 2^32 plus 704 after it make 1000
    // ms.
    platform::formatLogPrefix(buffer, sizeof buffer, 704);
    EXPECT_STREQ(buffer, "[     1.000] ");
}

TEST(Log, RotatesAndWritesWholeLines) {
    qxtest::TempFolder folder;
    const std::string logs = folder.path();
    qxtest::writeFile(logs + "/halvorn.log", "old run\n");
    qxtest::writeFile(logs + "/halvorn-prev.log", "older run\n");
    platform::openLog(logs);
    platform::logLine("hello %d", 42);
    platform::logLine("%s", std::string(3000, 'x').c_str());
    // Closing flushes the file for the reads below, and the null pointer makes the next logLine
    // drop its text.
    fclose(platform::logFile);
    platform::logFile = nullptr;
    platform::logLine("dropped while no log is open");

    EXPECT_EQ(qxtest::readFile(logs + "/halvorn-prev.log"), "old run\n");
    const std::string text = qxtest::readTextFile(logs + "/halvorn.log");
    // Any millisecond count passes, but the line must come within the first second after the open.
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(^\[ {5}0\.\d{3}\] hello 42\n)"))) << text;
    EXPECT_NE(text.find(std::string(3000, 'x') + "\n"), std::string::npos);
    EXPECT_EQ(text.find("dropped"), std::string::npos);
}

}  // namespace
