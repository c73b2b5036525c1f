/*
 * Checks the small files written around a game's launch: a core option line, an empty cheats
 * marker, a session record in JSON and a line on the game now playing. The fixture maps console
 * paths into the test's data folder, so that each file can be read back after the library's writer
 * has run.
 */
#include "library/launch_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/data_paths.h"
#include "tests/support/test_folders.h"

namespace {

class LaunchFiles : public qxtest::FoldersTest {
protected:
    void SetUp() override {
        FoldersTest::SetUp();
        qxtest::writeFile(data() + "/config/quorvex/.keep", "");
    }
    // Cuts the 5 characters of sdmc: and keeps the slash, so sdmc:/config/x becomes /config/x
    // under the data folder.
    std::string local(const std::string& console) const { return data() + console.substr(5); }
    // Gives the permission bits without the file type, or 0 when stat fails.
    mode_t modeOf(const std::string& path) const {
        struct stat status;
        return stat(path.c_str(), &status) == 0 ? status.st_mode & 0777 : 0;
    }
};

TEST_F(LaunchFiles, BootlogoLineKeepsOtherOptionsAndIsNeverRepeated) {
    const std::string path = local(platform::kPcsxOptionsFile);
    library::rewriteBootlogoOption(true);
    EXPECT_EQ(qxtest::readFile(path), "pcsx_rearmed_show_bios_bootlogo = disabled\n");

    // Passing true writes disabled, and false writes enabled. The old line is quoted and the file
    // lacks a final newline: three rewrites must leave one unquoted line at the end, after a
    // properly ended region line.
    qxtest::writeFile(path,
                      "pcsx_rearmed_frameskip = 0\n"
                      "pcsx_rearmed_show_bios_bootlogo = \"enabled\"\n"
                      "pcsx_rearmed_region = auto");
    library::rewriteBootlogoOption(false);
    library::rewriteBootlogoOption(true);
    library::rewriteBootlogoOption(false);
    EXPECT_EQ(qxtest::readFile(path),
              "pcsx_rearmed_frameskip = 0\n"
              "pcsx_rearmed_region = auto\n"
              "pcsx_rearmed_show_bios_bootlogo = enabled\n");
}

TEST_F(LaunchFiles, NoCheatsMarkerIsAnEmptyFileNamedAfterTheTitle) {
    library::writeNoCheatsMarker("Nintendo - Game Boy Advance", "Zelda (USA)");
    const std::string marker =
        local(library::noCheatsMarkerPath("Nintendo - Game Boy Advance", "Zelda (USA)"));
    EXPECT_EQ(marker,
              data() + "/config/quorvex/cheats/_none/Nintendo - Game Boy Advance/Zelda (USA)");
    ASSERT_TRUE(qxtest::pathExists(marker));
    EXPECT_EQ(qxtest::readFile(marker), "");
}

TEST_F(LaunchFiles, NoCheatsMarkerNeverLeavesItsFolder) {
    // Four steps up from cheats/_none lead to the data folder, hence the check for Game there.
    // Such a name, like an empty one, gives an empty path.
    for (const char* artName : {"../../../..", "a/../../../b", ""}) {
        EXPECT_EQ(library::noCheatsMarkerPath(artName, "Game"), "") << artName;
        library::writeNoCheatsMarker(artName, "Game");
    }
    EXPECT_FALSE(qxtest::pathExists(data() + "/Game"));
    EXPECT_FALSE(qxtest::pathExists(root() + "/Game"));
    EXPECT_FALSE(qxtest::pathExists(data() + "/config/quorvex/cheats/b"));
}

TEST(SessionJson, FieldsInOrderAndTheTokenOnlyWithAUser) {
    // The time doesn't fit a signed 32-bit integer. Quotes and backslashes are escaped, and the
    // token's newline is dropped.
    EXPECT_EQ(library::sessionJson({{"user", "Ann \"A\""}, {"token", "t\\0k\n"}}, 4102444800LL),
              "{\"version\":1,\"created\":4102444800,\"user_id\":\"\",\"user_name\":\"\","
              "\"ra_enabled\":true,\"ra_username\":\"Ann \\\"A\\\"\",\"ra_token\":\"t\\\\0k\","
              "\"ra_hardcore_mode\":false}");
    // With an empty token the user name is left blank too, and ra_enabled turns false.
    EXPECT_EQ(library::sessionJson({{"user", "Ann"}, {"token", ""}}, -5),
              "{\"version\":1,\"created\":-5,\"user_id\":\"\",\"user_name\":\"\","
              "\"ra_enabled\":false,\"ra_username\":\"\",\"ra_token\":\"\","
              "\"ra_hardcore_mode\":false}");
}

TEST_F(LaunchFiles, SessionFileIsPrivateEvenOverAnOpenOldCopy) {
    const std::string path = local(platform::kSessionJsonFile);
    qxtest::writeFile(local(platform::kRetroAchievementsFile), "user = ann\ntoken = secret\n");
    qxtest::writeFile(path, "old");
    // The old copy is readable by others, so the 0600 below shows that its mode isn't carried
    // over.
    chmod(path.c_str(), 0644);
    library::writeSessionFile(1700000000);
    EXPECT_EQ(modeOf(path), 0600u);
    const std::string json = qxtest::readFile(path);
    EXPECT_NE(json.find("\"ra_token\":\"secret\""), std::string::npos);
    EXPECT_NE(json.back(), '\n');
    EXPECT_FALSE(qxtest::pathExists(path + ".tmp"));
    library::removeSessionFile();
    EXPECT_FALSE(qxtest::pathExists(path));
}

TEST_F(LaunchFiles, NowPlayingLine) {
    library::writeNowPlaying("Zelda (USA)", "Game Boy Advance", "retroarch");
    EXPECT_EQ(qxtest::readFile(local(platform::kNowPlayingFile)),
              "Zelda (USA)\tGame Boy Advance\tretroarch\n");
}

}  // namespace
