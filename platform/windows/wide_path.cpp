#include "platform/windows/wide_path.h"

#include <mutex>
#include <set>

#include "platform/log.h"

namespace platform {

namespace {

// CreateDirectoryW refuses a plain path of MAX_PATH - 12 units or more (room for an 8.3 file
// name); the other calls refuse from MAX_PATH on. One limit serves them all.
constexpr size_t kPlainPathLimit = MAX_PATH - 12;

bool hasLongPrefix(const std::wstring& path) {
    return path.size() >= 4 && path.compare(0, 4, L"\\\\?\\") == 0;
}

// The long form takes the path literally: full, '\' only, no "." or "..", no doubled
// separators. GetFullPathNameW resolves a relative path against the working folder.
std::wstring longForm(const std::wstring& path) {
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return path;
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return path;
    full.resize(length);
    std::wstring tidy;
    tidy.reserve(full.size());
    for (size_t i = 0; i < full.size(); ++i) {
        // A share keeps its leading pair of separators; anywhere else two become one.
        if (i > 1 && full[i] == L'\\' && tidy.back() == L'\\') continue;
        tidy += full[i];
    }
    if (tidy.size() > 2 && tidy[0] == L'\\' && tidy[1] == L'\\') {
        return L"\\\\?\\UNC\\" + tidy.substr(2);
    }
    if (tidy.size() > 2 && tidy[1] == L':') return L"\\\\?\\" + tidy;
    return path;
}

}  // namespace

std::wstring wideText(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string utf8Of(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int size = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return std::string();
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

std::string utf8Of(const wchar_t* text) {
    return text ? utf8Of(std::wstring(text)) : std::string();
}

std::string environmentValue(const std::string& name) {
    const std::wstring wideName = wideText(name);
    const DWORD needed = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (needed == 0) return std::string();
    std::wstring value(needed, L'\0');
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), needed);
    if (length == 0 || length >= needed) return std::string();
    value.resize(length);
    return utf8Of(value);
}

std::wstring widePath(const std::string& path) {
    // The plain form keeps its '/': Windows reads it as '\', and Wine reads a path that begins
    // with one as a path of the machine underneath (the tests' stand-in emulators).
    std::wstring wide = wideText(path);
    if (hasLongPrefix(wide) || wide.size() < kPlainPathLimit) return wide;
    return longForm(wide);
}

std::string withoutLongPrefix(const std::wstring& path) {
    if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return utf8Of(L"\\\\" + path.substr(8));
    if (hasLongPrefix(path)) return utf8Of(path.substr(4));
    return utf8Of(path);
}

void noteRefusedPath(const std::string& path, DWORD error) {
    if (error != ERROR_FILENAME_EXCED_RANGE && error != ERROR_INVALID_NAME &&
        error != ERROR_BAD_PATHNAME) {
        return;
    }
    static std::mutex lock;
    static std::set<std::string> logged;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!logged.insert(path).second) return;
    }
    logLine("Windows refused the path %s: error %lu", path.c_str(),
            static_cast<unsigned long>(error));
}

}  // namespace platform
