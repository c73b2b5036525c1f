/*
 * Builds folders on the real disk and compares what listFilesRecursive finds in them. Files are
 * made below data() and come back under "sdmc:/" names. The tests cover which names, sizes and
 * kinds of entry are listed, and how far symbolic links are followed. Results are sorted before a
 * list of several files is compared, so the order of the walk does not matter.
 */
#include "platform/file_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/test_folders.h"

namespace {

class FileWalkTest : public qxtest::FoldersTest {
protected:
    void put(const std::string& relative, const std::string& content) {
        qxtest::writeFile(data() + "/" + relative, content);
    }
};

// Only the end of a name counts: b.srm.tmp and c.part are left out, while d.tmp.srm is listed.
TEST_F(FileWalkTest, FolderWalkFiltersNamesAndSizes) {
    const std::string saves = data() + "/config/quorvex/saves";
    put("config/quorvex/saves/a.srm", "a");
    put("config/quorvex/saves/b.srm.tmp", "b");
    put("config/quorvex/saves/c.part", "c");
    put("config/quorvex/saves/d.tmp.srm", "d");
    put("config/quorvex/saves/deep/er/e.srm", "e");
    // Sparse, so the sizes cost no disk.
    put("config/quorvex/saves/limit.bin", "");
    // 67108864 is 64 * 1024 * 1024, the largest size still listed; over.bin is one byte larger and
    // must be missing.
    std::filesystem::resize_file(saves + "/limit.bin", 67108864);
    put("config/quorvex/saves/over.bin", "");
    std::filesystem::resize_file(saves + "/over.bin", 67108865);
    // Neither entry is a readable file: opening a pipe to read can block until a writer comes, and
    // the link's target does not exist.
    ASSERT_EQ(mkfifo((saves + "/pipe").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/no/such/target", (saves + "/dangling.srm").c_str()), 0);

    std::vector<std::string> files = {"kept"};
    platform::listFilesRecursive("sdmc:/config/quorvex/saves", files);
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files.front(), "kept");  // appended, never cleared
    // Leaves out the entry that was there before the walk.
    std::vector<std::string> found(files.begin() + 1, files.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{
                         "sdmc:/config/quorvex/saves/a.srm",
                         "sdmc:/config/quorvex/saves/d.tmp.srm",
                         "sdmc:/config/quorvex/saves/deep/er/e.srm",
                         "sdmc:/config/quorvex/saves/limit.bin",
                     }));

    // A missing folder adds nothing to the list.
    std::vector<std::string> none;
    platform::listFilesRecursive("sdmc:/config/quorvex/no-such-folder", none);
    EXPECT_TRUE(none.empty());
}

TEST_F(FileWalkTest, LinkedFoldersAreNotEntered) {
    const std::string saves = data() + "/config/quorvex/saves";
    put("config/quorvex/saves/a.srm", "a");
    put("config/quorvex/saves/sub/b.srm", "b");
    // Two loops, and a link out of the data folder whose files would go to the cloud.
    ASSERT_EQ(symlink(".", (saves + "/self").c_str()), 0);
    // Both this link and self lead back to saves, so a walk that entered them would meet the same
    // files again under ever longer paths.
    ASSERT_EQ(symlink("..", (saves + "/sub/up").c_str()), 0);
    put("elsewhere/c.srm", "c");
    ASSERT_EQ(symlink((data() + "/elsewhere").c_str(), (saves + "/linked").c_str()), 0);
    // A link to a file is still a file of the folder, while the file is in the data folder.
    ASSERT_EQ(symlink((data() + "/elsewhere/c.srm").c_str(), (saves + "/d.srm").c_str()), 0);
    // This lies below root() but outside data(), so the link e.srm must not bring it into the
    // list.
    qxtest::writeFile(root() + "/outside/secret.txt", "not the user's save");
    ASSERT_EQ(symlink((root() + "/outside/secret.txt").c_str(), (saves + "/e.srm").c_str()), 0);

    std::vector<std::string> files;
    platform::listFilesRecursive("sdmc:/config/quorvex/saves", files);
    std::sort(files.begin(), files.end());
    // c.srm is missing because the linked folder is not entered, yet the same file is listed as
    // d.srm, under its link's own name.
    EXPECT_EQ(files, (std::vector<std::string>{
                         "sdmc:/config/quorvex/saves/a.srm",
                         "sdmc:/config/quorvex/saves/d.srm",
                         "sdmc:/config/quorvex/saves/sub/b.srm",
                     }));

    // A folder of the walk that is itself a link: walked where it stays in the data folder.
    ASSERT_EQ(symlink((root() + "/outside").c_str(), (data() + "/config/quorvex/out").c_str()), 0);
    // Of the two starting folders that are links, out leaves the data folder and gives nothing,
    // while in stays inside it. Its file is listed under the path that was asked for, in/c.srm,
    // not under elsewhere.
    ASSERT_EQ(symlink((data() + "/elsewhere").c_str(), (data() + "/config/quorvex/in").c_str()), 0);
    files.clear();
    platform::listFilesRecursive("sdmc:/config/quorvex/out", files);
    EXPECT_TRUE(files.empty());
    platform::listFilesRecursive("sdmc:/config/quorvex/in", files);
    EXPECT_EQ(files, std::vector<std::string>{"sdmc:/config/quorvex/in/c.srm"});
}

}  // namespace
