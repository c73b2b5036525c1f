/*
 * Tests the play journal, which keeps a folder per game key with a text file per session, an
 * optional picture, a list of cores and a note. The fixture sets up two systems whose ROM folders
 * share a prefix, and record() passes them to recordSession, which finds the key's system, copies
 * a fresh resume picture and drops the oldest sessions. The tests look at the files through the
 * folders on the PC, while the library names them with sdmc: paths. listSessions gives the newest
 * first.
 */
#include "library/journal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>

#include "library/fnv1a.h"
#include "tests/support/test_folders.h"

namespace {

using library::Session;
using library::System;

const int32_t start = 1700000000;
const std::string key = "sdmc:/roms/gba/Folder/Game (USA).gba";

class JournalTest : public qxtest::FoldersTest {
protected:
    void SetUp() override {
        FoldersTest::SetUp();
        systems.resize(2);
        systems[0].romFolder = "sdmc:/roms/gb";
        systems[1].romFolder = "sdmc:/roms/gba";
        // A built-in engine keeps the resume state whose picture the journal copies.
        systems[1].emulator = "sdmc:/switch/quorvex/cores/mgba.nro";
        qxtest::writeFile(app() + "/cores/mgba", "");
    }
    // Uses the library's own hash, so it would follow a change of it; the fixed names in
    // FolderIsNamedByTheHashOfTheKey are what pins the folder names.
    std::string folder(const std::string& k = key) const {
        return data() + "/config/quorvex/journal/" + library::fnv1aText(k);
    }
    std::string picture() const {
        return data() + "/config/quorvex/states/mgba/Game (USA).auto.bmp";
    }
    // The modification time is set after the write, since writing would set it to the present;
    // recordSession compares it with the session's start.
    void writePicture(const std::string& content, int64_t mtime) {
        qxtest::writeFile(picture(), content);
        const timespec times[2] = {{mtime, 0}, {mtime, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, picture().c_str(), times, 0), 0);
    }
    void record(int32_t when, int32_t seconds, const std::string& k = key) {
        library::recordSession(systems, lib, k, when, seconds);
    }
    std::vector<System> systems;
    library::Library lib;
};

TEST_F(JournalTest, FolderIsNamedByTheHashOfTheKey) {
    EXPECT_EQ(library::journalDir("abc"), "sdmc:/config/quorvex/journal/e16801510db89efd");
    EXPECT_EQ(library::journalDir(""), "sdmc:/config/quorvex/journal/14650fb0739d0383");
    EXPECT_FALSE(qxtest::pathExists(data() + "/config/quorvex/journal"));
}

// Each core a game is started in is noted once, beside its sessions.
TEST_F(JournalTest, TheCoresAGameRanInAreNotedOnceEach) {
    EXPECT_EQ(library::coresRunIn(key), std::vector<std::string>{});
    library::noteCoreRun(key, "gambatte");
    library::noteCoreRun(key, "mgba");
    library::noteCoreRun(key, "gambatte");
    library::noteCoreRun(key, "");
    EXPECT_EQ(library::coresRunIn(key), (std::vector<std::string>{"gambatte", "mgba"}));
    EXPECT_EQ(qxtest::readFile(folder() + "/cores"), "gambatte\nmgba\n");
    EXPECT_EQ(library::listSessions(key).size(), 0u);
    // One that can't be read is left as it is.
    std::filesystem::remove(folder() + "/cores");
    // A folder under the file's name makes the list unreadable; noteCoreRun must not replace it
    // with a new list of one core.
    std::filesystem::create_directories(folder() + "/cores");
    library::noteCoreRun(key, "snes9x");
    EXPECT_TRUE(std::filesystem::is_directory(folder() + "/cores"));
}

TEST_F(JournalTest, SessionsOfAMinuteOrMore) {
    // 59 seconds is one too few, and a start of 0 or below is no valid time even for a long
    // session. None of them may create the folder.
    record(start, 59);
    record(0, 600);
    record(-5, 600);
    EXPECT_FALSE(qxtest::pathExists(folder()));
    record(start, 60);
    EXPECT_EQ(qxtest::readFile(folder() + "/" + std::to_string(start) + ".txt"), "60\tPC\n");
    const std::vector<Session> sessions = library::listSessions(key);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].start, start);
    EXPECT_EQ(sessions[0].seconds, 60);
    EXPECT_EQ(sessions[0].device, "PC");
    EXPECT_EQ(sessions[0].picture, "");
}

TEST_F(JournalTest, KeyWithoutItsSystemBooksNothing) {
    record(start, 3600, "sdmc:/roms/gbc/Game.gbc");
    // The text begins with sdmc:/roms/gba, but without a slash after it the file isn't in that
    // folder.
    record(start, 3600, "sdmc:/roms/gbaGame.gba");
    EXPECT_FALSE(qxtest::pathExists(data() + "/config/quorvex/journal"));
    // roms/gb does not claim a key of roms/gba: the picture proves the gba system was used.
    writePicture("BM picture", start);
    record(start, 3600);
    EXPECT_EQ(qxtest::readFile(folder() + "/" + std::to_string(start) + ".bmp"), "BM picture");
}

TEST_F(JournalTest, PictureOnlyWhenTheSessionWroteIt) {
    // Six seconds before the start is too old, so the picture isn't taken for this session's. Five
    // seconds before, as in the next one, is still accepted.
    writePicture("old", start - 6);
    record(start, 120);
    EXPECT_FALSE(qxtest::pathExists(folder() + "/" + std::to_string(start) + ".bmp"));
    writePicture("new", start + 100 - 5);
    record(start + 100, 120);
    EXPECT_EQ(qxtest::readFile(folder() + "/" + std::to_string(start + 100) + ".bmp"), "new");
    const std::vector<Session> sessions = library::listSessions(key);
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0].picture, "sdmc:/config/quorvex/journal/" + library::fnv1aText(key) + "/" +
                                       std::to_string(start + 100) + ".bmp");
    EXPECT_EQ(sessions[1].picture, "");
}

TEST_F(JournalTest, ListingReadsOtherDevicesAndSkipsWhatIsNoSession) {
    const std::string f = folder();
    // A CR before the line end is dropped, a missing TAB leaves the device empty, an empty file
    // counts as 0 seconds, and only the first TAB splits, so a device name may hold another.
    qxtest::writeFile(f + "/1600000000.txt", "3600\tSwitch\r\n");
    qxtest::writeFile(f + "/1600000100.txt", "90\n");
    qxtest::writeFile(f + "/1600000200.txt", "");
    qxtest::writeFile(f + "/1500000000.txt", "45\tSteam\tDeck\n");
    // The next four names are no sessions: the part before .txt has to be a positive number and
    // the extension has to be lower case.
    qxtest::writeFile(f + "/notes.txt", "1\tx\n");
    qxtest::writeFile(f + "/0.txt", "1\tx\n");
    qxtest::writeFile(f + "/-5.txt", "1\tx\n");
    qxtest::writeFile(f + "/1600000300.TXT", "1\tx\n");
    qxtest::writeFile(f + "/note", "not a session");
    qxtest::writeFile(f + "/1600000000.bmp", "");
    const std::vector<Session> sessions = library::listSessions(key);
    ASSERT_EQ(sessions.size(), 4u);
    EXPECT_EQ(sessions[0].start, 1600000200);
    EXPECT_EQ(sessions[0].seconds, 0);
    EXPECT_EQ(sessions[1].start, 1600000100);
    EXPECT_EQ(sessions[1].seconds, 90);
    EXPECT_EQ(sessions[1].device, "");
    EXPECT_EQ(sessions[2].start, 1600000000);
    EXPECT_EQ(sessions[2].seconds, 3600);
    EXPECT_EQ(sessions[2].device, "Switch");
    EXPECT_NE(sessions[2].picture, "");
    EXPECT_EQ(sessions[3].device, "Steam\tDeck");
    EXPECT_TRUE(library::listSessions("sdmc:/roms/gba/other.gba").empty());
}

TEST_F(JournalTest, KeepsTheThirtyNewest) {
    const std::string f = folder();
    for (int i = 0; i < 30; ++i) {
        const std::string base = f + "/" + std::to_string(start + i * 1000);
        qxtest::writeFile(base + ".txt", "100\tSwitch\n");
        qxtest::writeFile(base + ".bmp", "");
    }
    // The 31st session pushes out the oldest, at start, together with its picture; start + 1000
    // becomes the oldest one kept.
    writePicture("pic", start + 40000);
    record(start + 40000, 200);
    const std::vector<Session> sessions = library::listSessions(key);
    ASSERT_EQ(sessions.size(), 30u);
    EXPECT_EQ(sessions.front().start, start + 40000);
    EXPECT_EQ(sessions.back().start, start + 1000);
    EXPECT_FALSE(qxtest::pathExists(f + "/" + std::to_string(start) + ".txt"));
    EXPECT_FALSE(qxtest::pathExists(f + "/" + std::to_string(start) + ".bmp"));
    EXPECT_TRUE(qxtest::pathExists(f + "/" + std::to_string(start + 1000) + ".bmp"));

    // An older session than all thirty is removed at once.
    record(start - 100, 200);
    EXPECT_EQ(library::listSessions(key).size(), 30u);
    EXPECT_FALSE(qxtest::pathExists(f + "/" + std::to_string(start - 100) + ".txt"));
}

TEST_F(JournalTest, Note) {
    EXPECT_EQ(library::readNote(key), "");
    qxtest::writeFile(folder() + "/note", " \r\n  Beat the second boss.\n\t");
    EXPECT_EQ(library::readNote(key), "Beat the second boss.");
    qxtest::writeFile(folder() + "/note", std::string("before\0after", 12));
    EXPECT_EQ(library::readNote(key), "before");
    // At most 599 bytes count: 598 x and the y fit, z and the rest are cut off. The next note
    // shows that trimming follows the cut, as its 599th byte is the blank, which goes too.
    qxtest::writeFile(folder() + "/note", std::string(598, 'x') + "yz" + std::string(100, 'w'));
    EXPECT_EQ(library::readNote(key), std::string(598, 'x') + "y");
    qxtest::writeFile(folder() + "/note", std::string(598, 'x') + " z");
    EXPECT_EQ(library::readNote(key), std::string(598, 'x'));
}

}  // namespace
