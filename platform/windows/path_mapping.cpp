#include "platform/path_mapping.h"

#include <windows.h>

#include <cctype>
#include <cstring>

#include "platform/windows/wide_path.h"

namespace platform {

// The form the Win32 calls take: '\' only, and no trailing separator except a drive root's.
std::string nativePath(const std::string& path) {
    std::string result = shownPath(path);
    while (result.size() > 3 && result.back() == '\\') result.pop_back();
    return result;
}

// The entry is opened without following it to its end (a folder needs backup semantics), and
// Windows names the file it reached: through every symbolic link and junction on the way.
std::string resolvedExistingPath(const std::string& path) {
    if (path.empty()) return "";
    const HANDLE handle = CreateFileW(widePath(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return "";
    std::wstring final(32768, L'\0');
    const DWORD length =
        GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(handle);
    if (length == 0 || length >= final.size()) return "";
    final.resize(length);
    std::string resolved = withoutLongPrefix(final);
    while (resolved.size() > 3 && resolved.back() == '\\') resolved.pop_back();
    return resolved;
}

size_t pathRootLength(const std::string& path) {
    const auto separator = [](char c) { return c == '/' || c == '\\'; };
    if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
        separator(path[2])) {
        return 3;
    }
    if (path.size() < 3 || !separator(path[0]) || !separator(path[1])) return 0;
    size_t at = 2;
    for (int part = 0; part < 2 && at < path.size(); ++part) {
        while (at < path.size() && !separator(path[at])) ++at;
        if (at < path.size()) ++at;
    }
    return at;
}

// Windows file names ignore letter case, so the data folder does too.
bool samePathText(const char* a, const char* b, size_t length) {
    return _strnicmp(a, b, length) == 0;
}

bool isAbsolutePath(const std::string& path) {
    const auto separator = [](char c) { return c == '/' || c == '\\'; };
    if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
        separator(path[2])) {
        return true;
    }
    return path.size() >= 2 && separator(path[0]) && separator(path[1]);
}

}  // namespace platform
