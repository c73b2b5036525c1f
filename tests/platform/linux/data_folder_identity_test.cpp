// A data folder on a read-only stick, where the start can write no mark: the folder itself (its
// device and inode) tells it from an empty mount point, and the same folder plugged back is here.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/data_folder_reach.h"
#include "platform/path_mapping.h"
#include "tests/support/drive_slot.h"
#include "tests/support/linux/read_only_folder.h"
#include "tests/support/test_folders.h"

namespace {

using platform::DataFolderPresence;

TEST(DataFolderIdentity, AReadOnlyDataFolderWithoutAMarkIsKnownByTheFolderItself) {
    qxtest::TempFolder root;
    const std::string stick = root.path() + "/stick";
    const std::string empty = root.path() + "/empty";
    qxtest::writeFile(stick + "/config/quorvex/library.tsv", "kept\n");
    std::filesystem::create_directories(empty);
    const qxtest::ReadOnlyFolder readOnly(stick);
    if (readOnly.refused()) GTEST_SKIP() << readOnly.why();
    ASSERT_TRUE(readOnly.mounted()) << readOnly.why();
    qxtest::DriveSlot slot(root.path() + "/Documents/Quorvex");
    if (!slot.ready()) GTEST_SKIP() << slot.why();
    ASSERT_TRUE(slot.plug(stick)) << slot.why();
    platform::platformSetFoldersForTest(root.path() + "/app", slot.path());
    platform::markDataFolder();
    EXPECT_FALSE(qxtest::pathExists(stick + "/config/quorvex/data-folder-id.txt"));
    EXPECT_EQ(platform::dataFolderPresence(), DataFolderPresence::here);

    ASSERT_TRUE(slot.pull()) << slot.why();
    EXPECT_EQ(platform::dataFolderPresence(), DataFolderPresence::away);
    ASSERT_TRUE(slot.plug(empty)) << slot.why();
    EXPECT_EQ(platform::dataFolderPresence(), DataFolderPresence::away);
    ASSERT_TRUE(slot.plug(stick)) << slot.why();
    EXPECT_EQ(platform::dataFolderPresence(), DataFolderPresence::here);
    platform::platformSetFoldersForTest("", "");
}

}  // namespace
