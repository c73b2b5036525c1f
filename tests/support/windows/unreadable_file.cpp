#include "tests/support/unreadable_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/windows/wide_path.h"

namespace qxtest {

UnreadableFile::UnreadableFile(const std::string& path) : path_(path) {
    const HANDLE file = CreateFileW(platform::widePath(path).c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << path << ": error " << GetLastError();
    if (file != INVALID_HANDLE_VALUE) hold_ = std::shared_ptr<void>(file, CloseHandle);
}

UnreadableFile::~UnreadableFile() = default;

}  // namespace qxtest
