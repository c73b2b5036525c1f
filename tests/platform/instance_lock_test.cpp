#include "platform/instance_lock.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>

#include "tests/support/child_process.h"
#include "tests/support/test_folders.h"

namespace {

using qxtest::killHard;

class InstanceLockTest : public qxtest::FoldersTest {};

// A second program on the same data folder is refused while the first runs, another data
// folder is not, and once the first has been killed the next claim succeeds: with the lock
// file as the first one leaves it, and with a folder in its place, which the first one's
// claim names.
TEST_F(InstanceLockTest, ASecondClaimIsRefusedUntilTheFirstIsKilled) {
#ifdef _WIN32
    // Under Wine the desktop's first use starts the desktop process, which keeps the standard
    // handles of the program that asked: started by a holder, it would hold the holder's output
    // pipe open, so the test brings the desktop up itself first.
    GetDesktopWindow();
#endif
    const std::string holder = qxtest::testProgram("instance_lock_holder");
    for (const bool folderInThePlace : {false, true}) {
        SCOPED_TRACE(folderInThePlace ? "a folder in the lock file's place" : "the lock file");
        const std::string place = folderInThePlace ? "/blocked" : "/free";
        const std::string config = data() + place + "/config/quorvex";
        const std::string other = root() + place + "/other/config/quorvex";
        qxtest::writeFile(config + "/keep.txt", "");
        qxtest::writeFile(other + "/keep.txt", "");
        if (folderInThePlace) qxtest::writeFile(platform::instanceLockPath(config) + "/in", "");
        bool tried = false;
        qxtest::ChildResult second;
        qxtest::ChildResult elsewhere;
        const qxtest::ChildResult first =
            qxtest::runChild({holder, config, "hold"}, {}, 60, "", [&](pid_t pid) {
                if (tried || qxtest::readFile(config + "/holder.pid") != std::to_string(pid)) {
                    return;
                }
                tried = true;
                second = qxtest::runChild({holder, config});
                elsewhere = qxtest::runChild({holder, other});
                killHard(pid);
            });
        ASSERT_TRUE(tried) << first.output;
        EXPECT_FALSE(first.exited && first.exitCode == 0);
        EXPECT_TRUE(second.exited && second.exitCode == 3) << second.output;
        EXPECT_NE(second.output.find("Quorvex is already running"), std::string::npos)
            << second.output;
        EXPECT_TRUE(elsewhere.exited && elsewhere.exitCode == 0) << elsewhere.output;
        const std::string named = "the lock file " + platform::instanceLockPath(config) +
                                  " can't be used (a folder stands in its place): the data "
                                  "folder is held by the lock on its config folder";
        EXPECT_EQ(first.output.find(named) != std::string::npos, folderInThePlace) << first.output;

        const qxtest::ChildResult after = qxtest::runChild({holder, config});
        EXPECT_TRUE(after.exited && after.exitCode == 0) << after.output;
    }
}

// The data folder goes away and comes back with new files (a stick plugged back, a folder put
// back as a copy): the locks of the start lie on the files that went, so a second start would run
// beside this one. The reclaim takes them on the folder that is there now; a holder that took it
// meanwhile keeps it.
TEST_F(InstanceLockTest, AReclaimHoldsTheFolderBackUnlessAnotherTookItMeanwhile) {
#ifdef _WIN32
    GetDesktopWindow();
#endif
    const std::string holder = qxtest::testProgram("instance_lock_holder");
    const std::string folder = data() + "/stick";
    const std::string config = folder + "/config/quorvex";
    qxtest::writeFile(config + "/keep.txt", "");
    ASSERT_TRUE(platform::claimDataFolder(config));
    EXPECT_TRUE(platform::claimStands());
    // The folder that went stays where it went: a lock of it may still be held there.
    int moves = 0;
    const auto comesBackAnew = [&] {
        const std::string away = folder + "-away-" + std::to_string(++moves);
        std::filesystem::rename(folder, away);
        std::filesystem::copy(away, folder, std::filesystem::copy_options::recursive);
    };
    comesBackAnew();
    // The locks are known to lie on the files that went.
    EXPECT_FALSE(platform::claimStands());
    const qxtest::ChildResult beside = qxtest::runChild({holder, config});
    EXPECT_TRUE(beside.exited && beside.exitCode == 0) << beside.output;
    EXPECT_EQ(platform::claimDataFolderAgain(), platform::InstanceLock::taken);
    EXPECT_TRUE(platform::claimStands());
    const qxtest::ChildResult second = qxtest::runChild({holder, config});
    EXPECT_TRUE(second.exited && second.exitCode == 3) << second.output;
    EXPECT_NE(second.output.find("Quorvex is already running"), std::string::npos) << second.output;

    // Another start on the folder while it was away with this one's locks.
    platform::releaseInstanceLock();
    comesBackAnew();
    bool tried = false;
    platform::InstanceLock again = platform::InstanceLock::taken;
    const qxtest::ChildResult other =
        qxtest::runChild({holder, config, "hold"}, {}, 60, "", [&](pid_t pid) {
            if (tried || qxtest::readFile(config + "/holder.pid") != std::to_string(pid)) return;
            tried = true;
            again = platform::claimDataFolderAgain();
            killHard(pid);
        });
    ASSERT_TRUE(tried) << other.output;
    EXPECT_EQ(again, platform::InstanceLock::heldElsewhere);
    platform::releaseInstanceLock();
}

#ifndef _WIN32
// A config folder its user may enter but neither list nor write: the folder can't be locked
// and the lock file can't be made. Nothing then tells whether another launcher uses the folder,
// so the claim is refused with both causes. Run as an unprivileged user, whom the folder's
// mode binds (root passes every mode); the holder is copied where that user may run it.
TEST_F(InstanceLockTest, AClaimThatCanTakeNeitherLockIsRefusedWithBothCauses) {
    const uid_t nobody = 65534;
    const std::string holder = root() + "/instance_lock_holder";
    std::filesystem::copy_file(qxtest::testProgram("instance_lock_holder"), holder);
    const std::string config = root() + "/shut/config/quorvex";
    std::filesystem::create_directories(config);
    chmod(root().c_str(), 0755);
    ASSERT_EQ(chown(config.c_str(), nobody, nobody), 0);
    ASSERT_EQ(chmod(config.c_str(), 0111), 0);
    const qxtest::ChildResult claim =
        qxtest::runChild({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                          "--", holder, config});
    EXPECT_TRUE(claim.exited && claim.exitCode == 3) << claim.output;
    EXPECT_NE(claim.output.find("Quorvex can't make sure it is the only one on its data folder: "
                                "the config folder " +
                                config + " can't be locked (permission denied); the lock file " +
                                config + "/quorvex.lock can't be used (permission denied)\n"),
              std::string::npos)
        << claim.output;
    EXPECT_EQ(claim.output.find("already running"), std::string::npos) << claim.output;
}
#endif

}  // namespace
