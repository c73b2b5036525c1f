#include "tests/support/unreadable_file.h"

#include <windows.h>

#include "platform/windows/wide_path.h"

namespace qxtest {

UnreadableFile::UnreadableFile(const std::string& path) : path_(path) {
    // Share mode 0: no other open of the file, for reading or anything else, while it is held.
    const HANDLE file = CreateFileW(platform::widePath(path).c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    handle_ = file;
    held_ = true;
}

void UnreadableFile::release() {
    if (!held_) return;
    CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
    held_ = false;
}

}  // namespace qxtest
