// The data folder on a drive that is pulled and plugged back, or that an empty drive or another
// install's takes the place of: the data folder is here only while the folder at its path is the
// one this run marked at its start, and while it isn't, nothing is made or written in its place.
// The drive holds the data folder itself (a stick mounted on the data folder's own path, or a
// portable install at the root of a drive) or the folder above it (a stick mounted on Documents).
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <ostream>
#include <set>
#include <string>

#include "platform/data_folder_reach.h"
#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/folder_trees.h"
#include "platform/instance_lock.h"
#include "platform/path_mapping.h"
#include "platform/replace_file.h"
#include "platform/whole_file.h"
#include "tests/support/drive_slot.h"
#include "tests/support/test_folders.h"

namespace {

using platform::DataFolderPresence;

struct Layout {
    const char* name;
    bool onParent;  // the drive holds the folder above the data folder
};

void PrintTo(const Layout& layout, std::ostream* out) {
    *out << layout.name;
}

class DataFolderOnADrive : public ::testing::TestWithParam<Layout> {
protected:
    void SetUp() override {
        const std::string within = GetParam().onParent ? "/Quorvex" : "";
        // The user's stick, with the data folder the run starts on.
        qxtest::writeFile(stick() + within + "/config/quorvex/library.tsv", "kept\n");
        // Another install's stick, with a mark of its own; and an empty one.
        qxtest::writeFile(other() + within + "/config/quorvex/data-folder-id.txt",
                          "0123456789abcdef0123456789abcdef\n");
        qxtest::writeFile(other() + within + "/config/quorvex/settings.ini", "theirs\n");
        std::filesystem::create_directories(empty() + within);
        const std::string mountPoint =
            root_.path() + (GetParam().onParent ? "/Documents" : "/Documents/Quorvex");
        slot_ = std::make_unique<qxtest::DriveSlot>(mountPoint);
        if (!slot_->ready()) GTEST_SKIP() << slot_->why();
        ASSERT_TRUE(slot_->plug(stick())) << slot_->why();
        data_ = slot_->path() + within;
        platform::platformSetFoldersForTest(root_.path() + "/app", data_);
        platform::markDataFolder();
    }
    void TearDown() override { platform::platformSetFoldersForTest("", ""); }

    std::string stick() const { return root_.path() + "/stick"; }
    std::string other() const { return root_.path() + "/other"; }
    std::string empty() const { return root_.path() + "/empty"; }

    qxtest::TempFolder root_;
    std::unique_ptr<qxtest::DriveSlot> slot_;
    std::string data_;
};

TEST_P(DataFolderOnADrive, OnlyTheFolderOfTheStartIsHereAndAStickPluggedBackIsKnownAgain) {
    EXPECT_EQ(platform::dataFolderPresence(), DataFolderPresence::here);
    // The mark went onto the stick.
    const std::string within = GetParam().onParent ? "/Quorvex" : "";
    EXPECT_TRUE(qxtest::pathExists(stick() + within + "/config/quorvex/data-folder-id.txt"));

    // Pulled: on Linux the empty mount point stays at the path.
    ASSERT_TRUE(slot_->pull()) << slot_->why();
    EXPECT_EQ(platform::dataFolderPresence(), DataFolderPresence::away);
    EXPECT_FALSE(platform::dataFolderReachable());
    ASSERT_TRUE(slot_->plug(empty())) << slot_->why();
    EXPECT_EQ(platform::dataFolderPresence(), DataFolderPresence::away);
    ASSERT_TRUE(slot_->plug(other())) << slot_->why();
    EXPECT_EQ(platform::dataFolderPresence(), DataFolderPresence::anotherInstall);
    // A file of the data folder found missing there was taken away, not never made.
    EXPECT_TRUE(platform::goneSinceFound(platform::kSystemsFile));

    ASSERT_TRUE(slot_->plug(stick())) << slot_->why();
    EXPECT_EQ(platform::dataFolderPresence(), DataFolderPresence::here);
    EXPECT_EQ(qxtest::readFile(platform::mapPath(platform::kLibraryFile)), "kept\n");
}

// Each writer in turn, in the data folder; true when it wrote.
struct Writer {
    const char* name;
    bool (*write)();
};

const Writer kWriters[] = {
    {"makeFolderPath",
     [] { return platform::makeFolderPath(platform::mapPath(platform::kJournalFolder), 0755); }},
    {"replaceFileContents",
     [] {
         return platform::replaceFileContents(platform::mapPath(platform::kSettingsFile), "new\n");
     }},
    {"openNewFile",
     [] {
         platform::FileHandle file(
             platform::openNewFile(platform::kLibrarySnapshotFile, "wb", 0644));
         return file != nullptr;
     }},
    {"openFile",
     [] {
         platform::FileHandle file(platform::openFile(platform::kSettingsSyncFile, "ab"));
         return file != nullptr;
     }},
    {"makeDir", [] { return platform::makeDir("sdmc:/emulators", 0755) == 0; }},
    {"copyTree", [] { return platform::copyTree("sdmc:/config/quorvex", "sdmc:/backup-copy"); }},
};

TEST_P(DataFolderOnADrive, NothingIsMadeOrWrittenInItsPlaceWhileItIsntHere) {
    const std::set<std::string> others = qxtest::entriesBelow(other());
    for (const char* place : {"pulled", "empty", "other"}) {
        SCOPED_TRACE(place);
        const std::string name = place;
        ASSERT_TRUE(name == "pulled" ? slot_->pull()
                                     : slot_->plug(name == "empty" ? empty() : other()))
            << slot_->why();
        for (const Writer& writer : kWriters) {
            errno = 0;
            EXPECT_FALSE(writer.write()) << writer.name;
            EXPECT_EQ(errno, ENOENT) << writer.name;
        }
        // Nothing on the disk beneath the mount point, on the empty stick or the other one.
        EXPECT_EQ(qxtest::entriesBelow(slot_->path() + "/"),
                  name == "pulled" ? std::set<std::string>()
                                   : qxtest::entriesBelow(name == "empty" ? empty() : other()));
        EXPECT_EQ(qxtest::entriesBelow(empty()),
                  GetParam().onParent ? std::set<std::string>{"Quorvex"} : std::set<std::string>());
        EXPECT_EQ(qxtest::entriesBelow(other()), others);
    }
    ASSERT_TRUE(slot_->plug(stick())) << slot_->why();
    for (const Writer& writer : kWriters) EXPECT_TRUE(writer.write()) << writer.name;
}

// The stick pulled and plugged back between two looks, its files new to the system (a copy here):
// the locks that the claim took lie on the ones that went, so a second start could take others.
// Until the folder is claimed again it is returned, and nothing is written there; the reclaim
// makes it here.
TEST_P(DataFolderOnADrive, AStickPluggedBackBetweenTwoLooksIsWrittenOnlyOnceClaimedAgain) {
    ASSERT_TRUE(platform::claimDataFolder(platform::mapPath(platform::kConfigFolder)));
    EXPECT_EQ(platform::dataFolderPresence(), DataFolderPresence::here);
    const std::string again = root_.path() + "/stick-again";
    std::filesystem::copy(stick(), again, std::filesystem::copy_options::recursive);
    ASSERT_TRUE(slot_->plug(again)) << slot_->why();
    EXPECT_EQ(platform::dataFolderPresence(), DataFolderPresence::returned);
    const std::set<std::string> files = qxtest::entriesBelow(again);
    for (const Writer& writer : kWriters) {
        errno = 0;
        EXPECT_FALSE(writer.write()) << writer.name;
        EXPECT_EQ(errno, ENOENT) << writer.name;
    }
    EXPECT_EQ(qxtest::entriesBelow(again), files);

    EXPECT_EQ(platform::reclaimDataFolder(), platform::InstanceLock::taken);
    EXPECT_EQ(platform::dataFolderPresence(), DataFolderPresence::here);
    for (const Writer& writer : kWriters) EXPECT_TRUE(writer.write()) << writer.name;
    platform::releaseInstanceLock();
}

INSTANTIATE_TEST_SUITE_P(Layouts, DataFolderOnADrive,
                         ::testing::Values(Layout{"OwnPath", false}, Layout{"Parent", true}),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
