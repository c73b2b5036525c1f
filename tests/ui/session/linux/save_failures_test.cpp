// Saves of the settings and the play records on a full disk (a file size limit stands in for
// it): the old files stay, the user is told once for a run of failures, and the saves are
// tried again at the next change and at the end of the session.
#include <gtest/gtest.h>

#include <filesystem>

#include "library/play_records.h"
#include "tests/support/file_size_limit.h"
#include "tests/ui/game_library_fixture.h"
#include "ui/session/job_results.h"

namespace {

using qxtest::readFile;

const char* const fullDisk = "The disk is full: your changes aren't saved";
const char* const key = "sdmc:/roms/snes/Game.sfc";

class SaveFailuresTest : public qxtest::GameLibraryTest {
protected:
    std::string settingsFile() const { return data() + "/config/quorvex/settings.ini"; }
    // The message a frame shows, then cleared for the next look.
    std::string frameMessage() {
        ::ui::takeSaveFailures(ui);
        const std::string text = ui.toastText;
        ui.toastText.clear();
        return text;
    }
};

TEST_F(SaveFailuresTest, AFullDiskIsToldOnceAndTheSavesAreTriedAgain) {
    ui.saveSettings();
    ui.library.entries[key].fav = true;
    ASSERT_TRUE(ui.library.save());
    const std::string settingsBefore = readFile(settingsFile());
    const std::string libraryBefore = readFile(libraryFile());
    EXPECT_EQ(frameMessage(), "");

    {
        qxtest::FileSizeLimit limit(16);
        ui.crashNotice = !ui.crashNotice;
        ui.saveSettings();
        EXPECT_EQ(frameMessage(), fullDisk);
        // More failures in the same run: no second message.
        ui.library.entries[key].plays = 5;
        EXPECT_FALSE(ui.library.save());
        EXPECT_EQ(frameMessage(), "");
        ui.saveSettings();
        EXPECT_EQ(frameMessage(), "");
        EXPECT_EQ(readFile(settingsFile()), settingsBefore);
        EXPECT_EQ(readFile(libraryFile()), libraryBefore);
    }

    // Room again: the settings' next change saves them, but the records still wait, so the
    // run of failures goes on without a word.
    ui.saveSettings();
    EXPECT_NE(readFile(settingsFile()), settingsBefore);
    EXPECT_EQ(frameMessage(), "");
    EXPECT_TRUE(ui.diskFullShown);
    // The end of the session saves what is still unsaved, which ends the run.
    ::ui::retryFailedSaves(ui);
    EXPECT_EQ(frameMessage(), "");
    EXPECT_FALSE(ui.diskFullShown);
    library::Library stored;
    ASSERT_TRUE(stored.load());
    EXPECT_EQ(stored.entries[key].plays, 5);
    EXPECT_TRUE(stored.entries[key].fav);

    // A later failure starts a new run, which is told again.
    {
        qxtest::FileSizeLimit limit(16);
        EXPECT_FALSE(ui.library.save());
    }
    EXPECT_EQ(frameMessage(), fullDisk);
}

TEST_F(SaveFailuresTest, AFailureThatIsNotAFullDiskSaysNothingButIsTriedAgain) {
    // A folder where settings.ini belongs: the save fails, not for want of room.
    qxtest::writeFile(settingsFile() + "/in the way", "");
    ui.saveSettings();
    EXPECT_NE(ui.settingsSaveError, 0);
    EXPECT_EQ(frameMessage(), "");
    std::filesystem::remove_all(settingsFile());
    ::ui::retryFailedSaves(ui);
    EXPECT_EQ(ui.settingsSaveError, 0);
    EXPECT_TRUE(qxtest::pathExists(settingsFile()));
}

}  // namespace
