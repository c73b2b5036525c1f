// The real program on a data folder mounted read-only (root's permission bits don't stop it,
// a read-only mount does): a change it can't save is told on screen by its cause, tried again
// at quit, and the files stay as they were.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <string>

#include "tests/support/screen_probes.h"
#include "tests/support/test_folders.h"
#include "tests/support/ui_driver.h"

namespace {

using qxtest::UiDriver;

// The folder mounted read-only for the length of a scope, in a mount namespace of the test's
// own, which the programs it starts share; one folder below it stays writable.
class ReadOnlyMount {
public:
    ReadOnlyMount(const std::string& folder, const std::string& writable)
        : folder_(folder), writable_(writable) {
        mounted_ =
            unshare(CLONE_NEWNS) == 0 &&
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0 &&
            mount(writable.c_str(), writable.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
            mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyMount() {
        umount2(writable_.c_str(), MNT_DETACH);
        umount2(folder_.c_str(), MNT_DETACH);
    }
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;
    bool mounted() const { return mounted_; }

private:
    std::string folder_;
    std::string writable_;
    bool mounted_ = false;
};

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
        ReadOnlyMount readOnly(ui.app(), ui.configFolder() + "/logs");
        ASSERT_TRUE(readOnly.mounted()) << "a read-only mount could not be made here";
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
