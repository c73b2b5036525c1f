// Replacing a file that another program holds open: Windows refuses the move over it as access
// denied, which must be told as the holder's doing, not as a permission the user lacks.
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <memory>
#include <string>

#include "platform/file_error_words.h"
#include "platform/replace_file.h"
#include "platform/windows/wide_path.h"
#include "tests/support/test_folders.h"

namespace {

class ReplaceHeldFile : public qxtest::FoldersTest {};

TEST_F(ReplaceHeldFile, AFileHeldOpenIsToldByItsHolder) {
    const std::string path = data() + "/library.tsv";
    struct Case {
        const char* what;
        DWORD share;  // the holder's share mode
    };
    const Case cases[] = {
        {"held without sharing", 0},
        {"held sharing reads and writes but not its deletion", FILE_SHARE_READ | FILE_SHARE_WRITE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qxtest::writeFile(path, "old");
        const HANDLE file = CreateFileW(platform::widePath(path).c_str(), GENERIC_READ, c.share,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
        std::shared_ptr<void> holder(file, CloseHandle);
        errno = 0;
        EXPECT_FALSE(platform::replaceFileContents(path, "new"));
        const int error = errno;
        EXPECT_EQ(error, EBUSY);
        EXPECT_EQ(platform::fileErrorWords(error, "library.tsv"),
                  "another program is using library.tsv");
        holder.reset();
        EXPECT_EQ(qxtest::readFile(path), "old");
        EXPECT_FALSE(qxtest::pathExists(path + ".tmp"));
    }
    // Once let go, the file is replaced.
    EXPECT_TRUE(platform::replaceFileContents(path, "new"));
    EXPECT_EQ(qxtest::readFile(path), "new");
}

}  // namespace
