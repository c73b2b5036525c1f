// Saves of the settings and the play records on a full disk (a file size limit stands in for
// it) and in a read-only data folder: the old files stay, the user is told once for a run of
// failures, and the saves are tried again at the next change and at the end of the session.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "library/play_records.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/linux/permission_bits.h"
#include "tests/ui/game_library_fixture.h"

namespace {

using qxtest::readFile;

const char* const fullDisk = "The disk is full: your changes aren't saved";
const char* const key = "sdmc:/roms/snes/Game.sfc";

class SaveFailuresTest : public qxtest::GameLibraryTest {
protected:
    std::string settingsFile() const { return data() + "/config/quorvex/settings.ini"; }
};

TEST_F(SaveFailuresTest, AFullDiskIsToldOnceAndTheSavesAreTriedAgain) {
    ui.saveSettings();
    ui.library.entries[key].fav = true;
    ASSERT_TRUE(ui.library.save());
    const std::string settingsBefore = readFile(settingsFile());
    const std::string libraryBefore = readFile(libraryFile());
    EXPECT_EQ(saveFailureMessage(), "");

    {
        qxtest::FileSizeLimit limit(16);
        ui.crashNotice = !ui.crashNotice;
        ui.saveSettings();
        EXPECT_EQ(saveFailureMessage(), fullDisk);
        // More failures in the same run: no second message.
        ui.library.entries[key].plays = 5;
        EXPECT_FALSE(ui.library.save());
        EXPECT_EQ(saveFailureMessage(), "");
        ui.saveSettings();
        EXPECT_EQ(saveFailureMessage(), "");
        EXPECT_EQ(readFile(settingsFile()), settingsBefore);
        EXPECT_EQ(readFile(libraryFile()), libraryBefore);
    }

    // Room again: the settings' next change saves them, but the records still wait, so the
    // run of failures goes on without a word.
    ui.saveSettings();
    EXPECT_NE(readFile(settingsFile()), settingsBefore);
    EXPECT_EQ(saveFailureMessage(), "");
    EXPECT_FALSE(ui.saveFailureShown.empty());
    // The end of the session saves what is still unsaved, which ends the run.
    ::ui::retryFailedSaves(ui);
    EXPECT_EQ(saveFailureMessage(), "");
    EXPECT_TRUE(ui.saveFailureShown.empty());
    library::Library stored;
    ASSERT_TRUE(stored.load());
    EXPECT_EQ(stored.entries[key].plays, 5);
    EXPECT_TRUE(stored.entries[key].fav);

    // A later failure starts a new run, which is told again.
    {
        qxtest::FileSizeLimit limit(16);
        EXPECT_FALSE(ui.library.save());
    }
    EXPECT_EQ(saveFailureMessage(), fullDisk);
}

TEST_F(SaveFailuresTest, AReadOnlyDataFolderIsToldOnceByItsCause) {
    ui.saveSettings();
    ui.library.entries[key].fav = true;
    ASSERT_TRUE(ui.library.save());
    const std::string settingsBefore = readFile(settingsFile());
    const std::string libraryBefore = readFile(libraryFile());
    const std::string folder = data() + "/config/quorvex";
    {
        // The folder's write bits gone, for a user who keeps to them.
        qxtest::KeepToPermissionBits unprivileged;
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
        ui.crashNotice = !ui.crashNotice;
        ui.saveSettings();
        EXPECT_EQ(saveFailureMessage(), "Your changes can't be saved: permission denied");
        ui.library.entries[key].plays = 5;
        EXPECT_FALSE(ui.library.save());
        EXPECT_EQ(saveFailureMessage(), "");
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    }
    EXPECT_EQ(readFile(settingsFile()), settingsBefore);
    EXPECT_EQ(readFile(libraryFile()), libraryBefore);
    ::ui::retryFailedSaves(ui);
    EXPECT_NE(readFile(settingsFile()), settingsBefore);
    EXPECT_NE(readFile(libraryFile()), libraryBefore);
}

}  // namespace
