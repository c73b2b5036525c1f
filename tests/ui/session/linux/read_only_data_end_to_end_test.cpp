// The real program on a data folder mounted read-only (root's permission bits don't stop it,
// a read-only mount does): a change it can't save is told on screen by its cause, tried again
// at quit, and the files stay as they were.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/linux/read_only_folder.h"
#include "tests/support/screen_probes.h"
#include "tests/support/test_folders.h"
#include "tests/support/ui_driver.h"

namespace {

using qxtest::UiDriver;

TEST(ReadOnlyDataEndToEnd, AChangeThatCantBeSavedIsToldByItsCauseAndTheFilesStayAsTheyWere) {
    UiDriver ui;
    ui.writeSystems("Test Console|sdmc:/roms/test|/bin/true|bin|rom|#3050A0\n");
    ui.writeSettings();
    ui.writeAppFile("config/quorvex/library.tsv",
                    "sdmc:/roms/test/Game.bin\t1\t3\t120\t1700000000\t0\t\n");
    // The log, which the test reads, is the one folder the program may write to.
    ui.writeAppFile("config/quorvex/logs/halvorn.log");
    const std::string settingsFile = ui.configFolder() + "/settings.ini";
    const std::string libraryFile = ui.configFolder() + "/library.tsv";
    const std::string settings = qxtest::readFile(settingsFile);
    const std::string library = qxtest::readFile(libraryFile);
    {
        qxtest::ReadOnlyFolder readOnly(ui.app(), ui.configFolder() + "/logs");
        if (readOnly.refused()) GTEST_SKIP() << readOnly.why();
        ASSERT_TRUE(readOnly.mounted()) << readOnly.why();
        ASSERT_TRUE(ui.start());
        ASSERT_TRUE(ui.waitForLog("first frame shown")) << ui.log() << ui.output();
        ui.pressKey("y");  // home: show every system, saved at once
        ASSERT_TRUE(ui.waitForLog(
            "on screen: Your changes can't be saved: the data folder is read-only", 120))
            << ui.log();
        const qxtest::Screenshot shot = qxtest::screenShowing(ui, "told", qxtest::toastShown);
        EXPECT_TRUE(qxtest::toastShown(shot)) << shot.path;
        const size_t before = ui.log().size();
        EXPECT_EQ(ui.stop(), 0) << ui.log();
        // Quitting tried again.
        EXPECT_NE(
            ui.log().find("settings.ini could not be written (Read-only file system)", before),
            std::string::npos)
            << ui.log();
    }
    EXPECT_EQ(qxtest::readFile(settingsFile), settings);
    EXPECT_EQ(qxtest::readFile(libraryFile), library);
}

}  // namespace
