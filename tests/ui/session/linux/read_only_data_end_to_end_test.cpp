// The real program on a data folder mounted read-only (root's permission bits don't stop it,
// a read-only mount does): a change it can't save is told on screen by its cause, tried again
// at quit, and the files stay as they were.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/support/linux/private_mount_namespace.h"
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
        if (!mounts_.ready()) {
            why_ = mounts_.why();
            return;
        }
        bound_ = mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0;
        writableBound_ =
            bound_ && mount(writable.c_str(), writable.c_str(), nullptr, MS_BIND, nullptr) == 0;
        if (!writableBound_ || mount(nullptr, folder.c_str(), nullptr,
                                     MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            why_ = std::string("a read-only mount could not be made here: ") + std::strerror(errno);
        }
    }
    ~ReadOnlyMount() {
        if (writableBound_) umount2(writable_.c_str(), MNT_DETACH);
        if (bound_) umount2(folder_.c_str(), MNT_DETACH);
    }
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;
    bool mounted() const { return why_.empty(); }
    // The kernel gives this user no mount namespace at all.
    bool refused() const { return mounts_.refused(); }
    const std::string& why() const { return why_; }

private:
    qxtest::PrivateMountNamespace mounts_;
    std::string folder_;
    std::string writable_;
    std::string why_;
    bool bound_ = false;
    bool writableBound_ = false;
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
