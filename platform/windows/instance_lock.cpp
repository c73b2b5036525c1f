#include "platform/instance_lock.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace platform {

namespace {

// Not inheritable: a game the launcher starts must not keep the lock after it.
HANDLE heldLock = INVALID_HANDLE_VALUE;

// The locked byte lies far past the id the file holds: a lock on Windows also bars reads of its
// range, and a second start reads the id.
const DWORD lockedOffsetHigh = 1;

std::wstring wideText(const std::string& text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (length <= 0) return L"";
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), length);
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

HANDLE openLockFile(const std::string& lockFile) {
    return CreateFileW(wideText(lockFile).c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

struct WindowSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK matchWindow(HWND window, LPARAM context) {
    WindowSearch& search = *reinterpret_cast<WindowSearch*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search.processId || !IsWindowVisible(window) ||
        GetWindow(window, GW_OWNER) != nullptr) {
        return TRUE;
    }
    search.found = window;
    return FALSE;
}

}  // namespace

InstanceLock lockInstance(const std::string& lockFile) {
    if (heldLock != INVALID_HANDLE_VALUE) return InstanceLock::taken;
    const HANDLE file = openLockFile(lockFile);
    if (file == INVALID_HANDLE_VALUE) return InstanceLock::unavailable;
    OVERLAPPED where = {};
    where.OffsetHigh = lockedOffsetHigh;
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING
                   ? InstanceLock::heldElsewhere
                   : InstanceLock::unavailable;
    }
    const std::string id = std::to_string(GetCurrentProcessId());
    DWORD written = 0;
    // The lock holds without the id; only the bringing forward needs it.
    if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0 && SetEndOfFile(file)) {
        WriteFile(file, id.data(), static_cast<DWORD>(id.size()), &written, nullptr);
    }
    heldLock = file;
    return InstanceLock::taken;
}

void releaseInstanceLock() {
    if (heldLock == INVALID_HANDLE_VALUE) return;
    CloseHandle(heldLock);
    heldLock = INVALID_HANDLE_VALUE;
}

bool bringInstanceForward(const std::string& lockFile) {
    const HANDLE file = openLockFile(lockFile);
    if (file == INVALID_HANDLE_VALUE) return false;
    char text[16] = {};
    DWORD got = 0;
    const BOOL read = ReadFile(file, text, sizeof text - 1, &got, nullptr);
    CloseHandle(file);
    if (!read || got == 0) return false;
    const DWORD processId = std::strtoul(text, nullptr, 10);
    if (processId == 0) return false;
    WindowSearch search{processId, nullptr};
    EnumWindows(matchWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) return false;
    if (IsIconic(search.found)) ShowWindow(search.found, SW_RESTORE);
    // This process was started by the user just now, so Windows lets it hand the foreground on.
    return SetForegroundWindow(search.found) != 0;
}

}  // namespace platform
