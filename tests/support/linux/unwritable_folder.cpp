/*
 * Takes the write bits from a folder and the real folders below it, then keeps the thread to what
 * is left; the destructor undoes both in reverse.
 */
#include "tests/support/linux/unwritable_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

namespace qxtest {

namespace {

void takeWriteBits(const std::string& folder,
                   std::vector<std::pair<std::string, unsigned>>& modes) {
    struct stat status {};
    // lstat doesn't follow a symbolic link, so a link's target keeps its mode.
    if (lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return;
    const unsigned mode = status.st_mode & 07777;
    // 0755 becomes 0555: the read and search bits stay, so the walk can still go down.
    EXPECT_EQ(chmod(folder.c_str(), mode & ~0222u), 0) << folder;
    modes.emplace_back(folder, mode);
}

}  // namespace

UnwritableFolder::UnwritableFolder(const std::string& folder) {
    takeWriteBits(folder, modes_);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_directory() && !entry.is_symlink()) takeWriteBits(entry.path(), modes_);
    }
    unprivileged_.emplace();
}

UnwritableFolder::~UnwritableFolder() {
    unprivileged_.reset();
    for (auto mode = modes_.rbegin(); mode != modes_.rend(); ++mode) {
        chmod(mode->first.c_str(), mode->second);
    }
}

}  // namespace qxtest
