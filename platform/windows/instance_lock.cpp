#include "platform/instance_lock.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/windows/error_numbers.h"
#include "platform/windows/wide_path.h"

namespace platform {

namespace {

// Not inheritable: a game the launcher starts must not keep the locks after it.
HANDLE heldLock = INVALID_HANDLE_VALUE;
HANDLE heldFolderLock = nullptr;
// What the folder's mutex is named after: the locked folder's volume and file id.
BY_HANDLE_FILE_INFORMATION heldFolder = {};
// The looks at the data folder compare the held files from workers too, while the UI thread
// may take the locks again.
std::mutex heldMutex;

// The locked byte lies far past the id the file holds: a lock on Windows also bars reads of its
// range, and a second start reads the id.
const DWORD lockedOffsetHigh = 1;

// The volume, file id and the rest of what stands at a path, opened as the locks open it (a link
// followed): 0, or the Windows error that kept it from being read.
DWORD informationAt(const std::string& path, BY_HANDLE_FILE_INFORMATION& information) {
    const HANDLE handle = CreateFileW(widePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return GetLastError();
    const DWORD failure = GetFileInformationByHandle(handle, &information) ? 0 : GetLastError();
    CloseHandle(handle);
    return failure;
}

bool sameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

HANDLE openLockFile(const std::string& lockFile) {
    return CreateFileW(widePath(lockFile).c_str(), GENERIC_READ | GENERIC_WRITE,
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

// A folder can't be locked on Windows: the lock on it is a mutex named after what makes the
// folder itself, its volume and its file id, so that every path to it (another spelling, a
// junction, a mapped drive) meets the same one. In the global namespace, so that a start of
// another user's, or an elevated one, meets it too.
InstanceLock lockConfigFolder(const std::string& configFolder, int& error) {
    const std::lock_guard<std::mutex> hold(heldMutex);
    if (heldFolderLock != nullptr) return InstanceLock::taken;
    BY_HANDLE_FILE_INFORMATION identity = {};
    if (const DWORD failure = informationAt(configFolder, identity); failure != 0) {
        error = errnoOfRead(failure);
        return InstanceLock::unavailable;
    }
    wchar_t name[80];
    std::swprintf(name, sizeof name / sizeof name[0], L"Global\\QuorvexDataFolder-%08lx-%08lx%08lx",
                  identity.dwVolumeSerialNumber, identity.nFileIndexHigh, identity.nFileIndexLow);
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
    const DWORD mutexError = GetLastError();
    // Denied: it exists, made by a process of another user's.
    if (mutex == nullptr && mutexError == ERROR_ACCESS_DENIED) return InstanceLock::heldElsewhere;
    if (mutex == nullptr) {
        error = EIO;
        return InstanceLock::unavailable;
    }
    if (mutexError == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return InstanceLock::heldElsewhere;
    }
    heldFolderLock = mutex;
    heldFolder = identity;
    return InstanceLock::taken;
}

InstanceLock lockInstance(const std::string& lockFile, int& error) {
    const std::lock_guard<std::mutex> hold(heldMutex);
    if (heldLock != INVALID_HANDLE_VALUE) return InstanceLock::taken;
    const HANDLE file = openLockFile(lockFile);
    if (file == INVALID_HANDLE_VALUE) {
        error = errnoOfWrite(GetLastError(), lockFile);
        return InstanceLock::unavailable;
    }
    OVERLAPPED where = {};
    where.OffsetHigh = lockedOffsetHigh;
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) {
        const DWORD lockError = GetLastError();
        CloseHandle(file);
        if (lockError == ERROR_LOCK_VIOLATION || lockError == ERROR_IO_PENDING) {
            return InstanceLock::heldElsewhere;
        }
        error = errnoOfWrite(lockError, lockFile);
        return InstanceLock::unavailable;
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
    const std::lock_guard<std::mutex> hold(heldMutex);
    if (heldLock != INVALID_HANDLE_VALUE) CloseHandle(heldLock);
    heldLock = INVALID_HANDLE_VALUE;
    if (heldFolderLock != nullptr) CloseHandle(heldFolderLock);
    heldFolderLock = nullptr;
}

bool locksStandAt(const std::string& configFolder) {
    const std::lock_guard<std::mutex> hold(heldMutex);
    BY_HANDLE_FILE_INFORMATION there = {};
    if (heldFolderLock != nullptr &&
        (informationAt(configFolder, there) != 0 || !sameFile(there, heldFolder))) {
        return false;
    }
    if (heldLock == INVALID_HANDLE_VALUE) return true;
    BY_HANDLE_FILE_INFORMATION held = {};
    return GetFileInformationByHandle(heldLock, &held) &&
           informationAt(instanceLockPath(configFolder), there) == 0 && sameFile(there, held);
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
