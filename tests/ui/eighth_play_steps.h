#pragma once
// The end-to-end tests of play records that can't be read or written for a while: one game that
// the quick emulator runs, with 7 plays and 2 hours in library.tsv beside another game's
// favourite, and the file as one more quick play leaves it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/library_records.h"
#include "tests/support/test_folders.h"
#include "tests/support/ui_driver.h"

namespace qxtest {

inline const std::string kPlayedKey = "sdmc:/roms/test/Short Game.bin";

// The systems, the settings, the game, and its records as `recordsFile` below the app folder.
inline void writeTheGamePlayedSevenTimes(UiDriver& driver, const std::string& recordsFile) {
    driver.writeSystems("Test System | sdmc:/roms/test | " + testProgram("quick_emulator") +
                        " | bin | rom | #2E3A87\n");
    driver.writeSettings();
    driver.writeAppFile("roms/test/Short Game.bin", "x");
    driver.writeAppFile(recordsFile, kPlayedKey + "\t0\t\t1600000000\t7\t0\t0\t0\t7200\n" +
                                         "sdmc:/roms/test/Gone.bin\t1\t\t0\t0\t0\t0\n");
}

// library.tsv holds the eighth play, a quick exit, the same play time and the other game's
// favourite, and nothing was set aside beside it.
inline void expectTheEighthPlay(const UiDriver& driver) {
    const std::string config = driver.configFolder();
    const std::vector<std::string> played = libraryRecord(config, kPlayedKey);
    ASSERT_GT(played.size(), kPlaySecondsColumn) << readFile(config + "/library.tsv");
    EXPECT_EQ(played[kPlaysColumn], "8");
    EXPECT_EQ(played[kQuickExitsColumn], "1");
    EXPECT_EQ(played[kPlaySecondsColumn], "7200");
    EXPECT_EQ(libraryField(config, "sdmc:/roms/test/Gone.bin", kFavColumn), "1");
    for (const auto& item : std::filesystem::directory_iterator(config))
        EXPECT_EQ(item.path().filename().string().find("library.tsv."), std::string::npos);
}

// library.tsv holds the eighth play as a game of `seconds` (no quick exit), give or take what a
// loaded machine took around its end: at most `slack` seconds more.
inline void expectAnEighthPlayOf(const UiDriver& driver, int seconds, int slack) {
    const std::vector<std::string> played = libraryRecord(driver.configFolder(), kPlayedKey);
    ASSERT_GT(played.size(), kPlaySecondsColumn)
        << readFile(driver.configFolder() + "/library.tsv");
    EXPECT_EQ(played[kPlaysColumn], "8");
    EXPECT_EQ(played[kQuickExitsColumn], "0");
    const int booked = std::stoi(played[kPlaySecondsColumn]) - 7200;
    EXPECT_GE(booked, seconds);
    EXPECT_LT(booked, seconds + slack);
}

}  // namespace qxtest
