#include "tests/support/unreadable_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/windows/wide_path.h"

namespace qxtest {

UnreadableFile::UnreadableFile(const std::string& path) : path_(path) {
    // Share mode 0: no other open of the file, for reading or anything else, while it is held.
    const HANDLE file = CreateFileW(platform::widePath(path).c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << path << ": error " << GetLastError();
        return;
    }
    hold_ = std::shared_ptr<void>(file, CloseHandle);
    held_ = true;
}

void UnreadableFile::release() {
    hold_.reset();
    held_ = false;
}

}  // namespace qxtest
