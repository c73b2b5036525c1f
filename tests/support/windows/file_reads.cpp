#include <windows.h>

#include <string>

#include "platform/windows/wide_path.h"
#include "tests/support/test_folders.h"

namespace qxtest {

// Opened sharing reads, writes and deletion: the program's replace of the file (a move over it)
// goes through while the test reads, as it does on Linux.
std::string readFile(const std::string& path) {
    const HANDLE file = CreateFileW(platform::widePath(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "";
    std::string content;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        content.append(buffer, read);
    CloseHandle(file);
    return content;
}

}  // namespace qxtest
