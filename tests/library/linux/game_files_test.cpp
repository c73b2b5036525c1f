/*
 * Checks which files library::filesOfGame gives for a game: the game's own file first, then the
 * sheets and tracks that it leads to. A test writes small ROM files through file() and asks for
 * the list through filesOf(), which strips the folder and sorts the companions, so their order
 * doesn't matter. A playlist is followed through its sheets to their tracks, and names that climb
 * out of the ROM folder give nothing.
 */
#include "library/game_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/test_folders.h"

namespace {

class GameFilesTest : public qxtest::FoldersTest {
protected:
    void file(const std::string& name, const std::string& content = "x") const {
        qxtest::writeFile(data() + "/roms/ps/" + name, content);
    }
    // The files of the game, as names relative to the ROM folder, sorted.
    std::vector<std::string> filesOf(const std::string& game) const {
        std::vector<std::string> names;
        for (const std::string& path : library::filesOfGame("sdmc:/roms/ps", game)) {
            EXPECT_EQ(path.rfind("sdmc:/roms/ps/", 0), 0u) << path;
            names.push_back(path.substr(14));
        }
        // The first name has to be the game itself, so it stays in place and the rest is sorted;
        // an empty list has no first name to step over.
        std::sort(names.begin() + (names.empty() ? 0 : 1), names.end());
        return names;
    }
};

TEST_F(GameFilesTest, PlaylistTakesItsSheetsAndTheirTracksFromItsOwnFolderInAnyCase) {
    // CD/ is dropped from the entry: the sheet beside the playlist is taken, and CD/Game (Disc
    // 1).bin must not appear in the result.
    file("Game.m3u", "#EXTM3U\nCD/Game (Disc 1).cue\nGame (Disc 2).cue\n");
    file("Game (Disc 1).cue", "FILE \"Game (Disc 1).bin\" BINARY\n");
    file("GAME (DISC 2).CUE", "FILE \"game (disc 2).bin\" BINARY\r\n");
    file("Game (Disc 1).bin");
    file("Game (Disc 2).BIN");
    file("Other.bin");
    file("CD/Game (Disc 1).bin");
    EXPECT_EQ(filesOf("Game.m3u"),
              (std::vector<std::string>{"Game.m3u", "GAME (DISC 2).CUE", "Game (Disc 1).bin",
                                        "Game (Disc 1).cue", "Game (Disc 2).BIN"}));
}

TEST_F(GameFilesTest, SheetsAndTheirCompanions) {
    file("Disc.ccd");
    file("disc.IMG");
    file("DISC.sub");
    file("disc.cue", "FILE \"disc.bin\" BINARY\n");
    file("disc.bin");
    // One track name is quoted because of its blank and the other is bare; both forms have to be
    // read.
    file("Race.gdi", "2\n1 0 4 2352 \"Race 01.bin\" 0\n2 600 0 2352 race02.raw 0\n");
    file("Race 01.bin");
    file("race02.raw");
    file("Plain.gba");
    EXPECT_EQ(filesOf("Disc.ccd"), (std::vector<std::string>{"Disc.ccd", "DISC.sub", "disc.IMG"}));
    EXPECT_EQ(filesOf("disc.cue"), (std::vector<std::string>{"disc.cue", "disc.bin"}));
    EXPECT_EQ(filesOf("Race.gdi"),
              (std::vector<std::string>{"Race.gdi", "Race 01.bin", "race02.raw"}));
    EXPECT_EQ(filesOf("Plain.gba"), (std::vector<std::string>{"Plain.gba"}));
}

TEST_F(GameFilesTest, OnlyRegularFilesAreCompanions) {
    // A sheet that names a sibling folder, another game's, and a FIFO on the way.
    file("Game.m3u", "Other Game\nwaiting.cue\nGame.bin\n");
    file("Game.bin");
    file("Other Game/Other Game.bin");
    ASSERT_EQ(mkfifo((data() + "/roms/ps/waiting.cue").c_str(), 0600), 0);
    // Opening a FIFO without a writer blocks, so the listing runs in a child process, where a hang
    // fails the test instead of stopping the run.
    EXPECT_TRUE(qxtest::finishesInChild(20, [&] {
        return filesOf("Game.m3u") == std::vector<std::string>{"Game.m3u", "Game.bin"};
    }));
    // The game that is a sheet FIFO itself is only its own name.
    EXPECT_TRUE(qxtest::finishesInChild(
        20, [&] { return filesOf("waiting.cue") == std::vector<std::string>{"waiting.cue"}; }));
}

TEST_F(GameFilesTest, NoFilesForAnEmptyNameOrOneThatClimbsOut) {
    EXPECT_TRUE(filesOf("").empty());
    EXPECT_TRUE(filesOf("../ps/Plain.gba").empty());
    EXPECT_TRUE(filesOf("sub/../../ps/Plain.gba").empty());
    // Dots within a name climb nowhere.
    EXPECT_EQ(filesOf("Wait... What.gba"), std::vector<std::string>{"Wait... What.gba"});
    EXPECT_EQ(filesOf("sub/..x.gba"), std::vector<std::string>{"sub/..x.gba"});
}

}  // namespace
