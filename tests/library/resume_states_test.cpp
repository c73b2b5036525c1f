/*
 * Checks how a resume state's origin is read, how the Continue list is built from the recently
 * played games, and how button layouts are collected from ini files. Each test writes real files
 * below the fixture's data folder, then asks the library for them by console path or lets it scan
 * the folder. Origins are remembered between calls, so the order of writing and asking matters.
 */
#include "library/resume_states.h"

#include <gtest/gtest.h>

#include "library/collections.h"
#include "library/remaps.h"
#include "tests/support/test_folders.h"

namespace {

using library::Game;
using library::System;

class ResumeStatesTest : public qxtest::FoldersTest {
protected:
    std::string statePath(const std::string& name) const {
        return "sdmc:/config/quorvex/states/snes9x/" + name + ".auto";
    }
    // Drops the six characters of "sdmc:/", so "sdmc:/config/x" becomes data() + "/config/x"; the
    // path must start with that prefix.
    std::string local(const std::string& console) const { return data() + "/" + console.substr(6); }
};

TEST_F(ResumeStatesTest, OriginFromTheFromFile) {
    struct Case {
        const char* content;  // nullptr: no ".from" file
        const char* origin;
    };
    // The first line up to a tab or line end has to be exactly "Switch", case included; anything
    // else counts as no origin.
    const Case cases[] = {
        {"Switch\tmy console\n", "Switch"},
        {"Switch\n", "Switch"},
        {"Switch\r\n", "Switch"},
        {"Switch", "Switch"},
        {"PC\tSwitch\n", ""},
        {"Switchy\n", ""},
        {"switch\n", ""},
        {"\nSwitch\n", ""},
        {"", ""},
        {nullptr, ""},
    };
    int i = 0;
    for (const Case& c : cases) {
        // A new name for each case, as a remembered origin would otherwise answer for the next
        // one.
        const std::string state = statePath("game" + std::to_string(i++));
        if (c.content) qxtest::writeFile(local(state) + ".from", c.content);
        EXPECT_EQ(library::originOf(state), c.origin) << (c.content ? c.content : "(none)");
    }
    EXPECT_EQ(library::originOf(""), "");
}

TEST_F(ResumeStatesTest, ContinueHoldsTheFirstEightWithStatesAndRereadsOrigins) {
    qxtest::writeFile(app() + "/cores/snes9x", "");
    std::vector<System> systems(1);
    systems[0].romFolder = "sdmc:/roms/snes";
    systems[0].emulator = "sdmc:/switch/quorvex/cores/snes9x.nro";
    std::vector<System> collections = library::makeCollections();
    std::vector<std::string> expected;
    for (int i = 0; i < 12; ++i) {
        Game game;
        game.title = "Game " + std::to_string(i);
        game.file = game.title + ".sfc";
        collections[library::kRecentlyPlayedCollection].games.push_back(game);
        // With game 2 left out, the eight expected are games 0, 1 and 3 to 8; 9 to 11 have states
        // but come too late.
        if (i == 2) continue;  // no resume state
        qxtest::writeFile(local(statePath(game.title)), "state");
        if (expected.size() < library::kContinueLength) expected.push_back(game.title);
    }
    // Three blank games from before, which the build must replace rather than add to.
    collections[library::kContinueCollection].games.resize(3);
    library::Library lib;

    const std::string state = statePath("Game 0");
    // Asked before the file exists, so that the empty answer is the remembered one and only a
    // reread can change it below.
    EXPECT_EQ(library::originOf(state), "");
    qxtest::writeFile(local(state) + ".from", "Switch\n");
    EXPECT_EQ(library::originOf(state), "");  // cached

    library::buildContinue(collections, systems, lib);
    std::vector<std::string> titles;
    for (const Game& game : collections[library::kContinueCollection].games) {
        titles.push_back(game.title);
    }
    EXPECT_EQ(titles, expected);
    EXPECT_EQ(library::originOf(state), "Switch");
}

TEST_F(ResumeStatesTest, RunnerButtonLayouts) {
    const std::string folder = data() + "/config/quorvex-pellion/remaps/";
    const std::string longest(33, 'a');
    const std::string tooLong(34, 'b');
    qxtest::writeFile(folder + "mgba.ini", "# layout\nlayout = 2\n");
    // The key matches in any case, and the value may be a word; the line's "\r" isn't part of it.
    qxtest::writeFile(folder + "snes9x_2010.ini", "LAYOUT=swap\r\n");
    qxtest::writeFile(folder + longest + ".ini", "layout=1");
    // This file and those after it must give no entry: no layout key, capitals or a dot in the
    // name, 34 characters, a capital extension, an empty name.
    qxtest::writeFile(folder + "nolayout.ini", "other = 1\n");
    qxtest::writeFile(folder + "SNES.ini", "layout = 3\n");
    qxtest::writeFile(folder + "a.b.ini", "layout = 4\n");
    qxtest::writeFile(folder + tooLong + ".ini", "layout = 5\n");
    qxtest::writeFile(folder + "gba.INI", "layout = 6\n");
    qxtest::writeFile(folder + ".ini", "layout = 7\n");
    const std::map<std::string, std::string> expected = {
        {"remap_mgba", "2"}, {"remap_snes9x_2010", "swap"}, {"remap_" + longest, "1"}};
    EXPECT_EQ(library::loadRemaps(), expected);
}

TEST_F(ResumeStatesTest, NoRemapsFolder) {
    EXPECT_TRUE(library::loadRemaps().empty());
}

}  // namespace
