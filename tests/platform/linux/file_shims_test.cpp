// The file shims that guard what they open: secret files and files read from ROM folders.
#include "platform/file_shims.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "tests/support/test_folders.h"

namespace {

class FileShimsTest : public qxtest::FoldersTest {
protected:
    int modeOf(const std::string& path) const {
        struct stat status;
        return stat(path.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 0777) : -1;
    }
};

// A link placed at the temporary name must not be written through: the file it points at keeps
// its bytes and its mode, and the secret lands in a new private file of its own.
TEST_F(FileShimsTest, APrivateFileIsAlwaysANewOne) {
    const std::string victim = root() + "/victim.txt";
    qxtest::writeFile(victim, "someone else's");
    chmod(victim.c_str(), 0644);
    std::filesystem::create_symlink(victim, data() + "/secret.tmp");
    qxtest::writeFile(data() + "/left.tmp", "old");
    chmod((data() + "/left.tmp").c_str(), 0644);
    for (const char* name : {"secret.tmp", "left.tmp", "new.tmp"}) {
        FILE* file = platform::openPrivateFile((std::string("sdmc:/") + name).c_str(), "wb");
        ASSERT_NE(file, nullptr) << name;
        std::fputs("token", file);
        std::fclose(file);
        const std::string path = data() + "/" + name;
        EXPECT_FALSE(std::filesystem::is_symlink(path)) << name;
        EXPECT_EQ(qxtest::readFile(path), "token") << name;
        EXPECT_EQ(modeOf(path), 0600) << name;
    }
    EXPECT_EQ(qxtest::readFile(victim), "someone else's");
    EXPECT_EQ(modeOf(victim), 0644);

    // A file found open to others is narrowed to its owner.
    chmod((data() + "/left.tmp").c_str(), 0664);
    FILE* file = platform::openFile("sdmc:/left.tmp", "r");
    ASSERT_NE(file, nullptr);
    platform::makeFilePrivate(file);
    std::fclose(file);
    EXPECT_EQ(modeOf(data() + "/left.tmp"), 0600);
}

TEST_F(FileShimsTest, OnlyRegularFilesAreOpenedForReading) {
    qxtest::writeFile(data() + "/sheet.cue", "FILE");
    std::filesystem::create_symlink(data() + "/sheet.cue", data() + "/linked.cue");
    ASSERT_EQ(mkfifo((data() + "/waiting.cue").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", data() + "/zero.cue");
    std::filesystem::create_directories(data() + "/folder.cue");
    const std::pair<const char*, bool> cases[] = {
        {"sdmc:/sheet.cue", true}, {"sdmc:/linked.cue", true},  {"sdmc:/waiting.cue", false},
        {"sdmc:/zero.cue", false}, {"sdmc:/folder.cue", false}, {"sdmc:/missing.cue", false},
    };
    for (const auto& [path, opens] : cases) {
        FILE* file = platform::openRegularFile(path);
        EXPECT_EQ(file != nullptr, opens) << path;
        if (file) std::fclose(file);
    }
    EXPECT_TRUE(platform::isSymbolicLink("sdmc:/linked.cue"));
    EXPECT_FALSE(platform::isSymbolicLink("sdmc:/sheet.cue"));
}

}  // namespace
