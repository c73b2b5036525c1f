#include "tests/support/drive_slot.h"

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/folder_identity.h"
#include "platform/windows/command_line.h"
#include "platform/windows/wide_path.h"
#include "tests/support/waits.h"

namespace qxtest {

namespace {

// What Wine keeps its drive letters in (a link each, "q:" to a folder of the machine
// underneath), and a folder where a test claims a letter for itself: tests that run at once
// take different ones. setup/windows/wine.sh names both.
std::string wineFolder(const char* variable) {
    const char* value = std::getenv(variable);
    return value ? value : "";
}

// The machine underneath's path of a Windows path, which Wine's own call gives.
std::string unixPath(const std::string& path) {
    using UnixFileName = char*(CDECL*)(const wchar_t*);
    // Through void*: a FARPROC isn't a function of this type.
    const auto convert = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert) return "";
    char* name = convert(platform::widePath(path).c_str());
    if (!name) return "";
    std::string text = name;
    HeapFree(GetProcessHeap(), 0, name);
    return text;
}

// The Windows path that Wine gives a path of the machine underneath: through the letter whose
// folder holds it, as the process's table of drive letters has it.
std::string dosPath(const std::string& unix) {
    using DosFileName = wchar_t*(CDECL*)(const char*);
    const auto convert = reinterpret_cast<DosFileName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    if (!convert) return "";
    wchar_t* name = convert(unix.c_str());
    if (!name) return "";
    std::string text = platform::utf8Of(name);
    HeapFree(GetProcessHeap(), 0, name);
    return text;
}

bool onDrive(const std::string& windows, const std::string& drive) {
    return windows.size() >= drive.size() &&
           CompareStringOrdinal(platform::wideText(windows.substr(0, drive.size())).c_str(), -1,
                                platform::wideText(drive).c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::string windowsPath(const std::string& unix) {
    std::string path = "Z:" + unix;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

bool driveThere(const std::string& drive) {
    return GetFileAttributesW(platform::widePath(drive + "\\").c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A program of the machine underneath: Wine gives no handle to wait on, so the caller waits for
// what it does.
bool runUnderneath(const std::vector<std::string>& argv) {
    const STARTUPINFOA startup = {};
    return platform::startProcess(argv, "", CREATE_NO_WINDOW, startup, nullptr).ok;
}

}  // namespace

DriveSlot::DriveSlot(const std::string&) {
    const std::string links = wineFolder("QX_WINE_DOSDEVICES");
    const std::string claims = wineFolder("QX_WINE_DRIVE_SLOTS");
    if (links.empty() || claims.empty()) {
        why_ =
            "no Wine prefix to give a drive letter to a folder of the test's "
            "(QX_WINE_DOSDEVICES and QX_WINE_DRIVE_SLOTS are set by setup/windows/wine.sh)";
        return;
    }
    const DWORD used = GetLogicalDrives();
    for (char letter = 'g'; letter <= 'y' && path_.empty(); ++letter) {
        if (used & (1u << (letter - 'a'))) continue;
        // Held open for the slot's length; the claim goes with the handle, however the test ends.
        const HANDLE claim =
            CreateFileW(platform::widePath(windowsPath(claims) + "\\" + letter).c_str(),
                        GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (claim == INVALID_HANDLE_VALUE) continue;
        claim_ = claim;
        path_ = std::string(1, static_cast<char>(letter - 'a' + 'A')) + ":";
        link_ = links + "/" + letter + ":";
    }
    if (path_.empty()) why_ = "no drive letter is free for the test";
}

DriveSlot::~DriveSlot() {
    pull();
    if (claim_) CloseHandle(static_cast<HANDLE>(claim_));
}

bool DriveSlot::plug(const std::string& folder) {
    if (!ready() || !pull()) return false;
    const std::string target = unixPath(folder);
    if (target.empty() || !runUnderneath({"/bin/ln", "-sfn", target, link_})) {
        why_ = "the drive letter could not be pointed at " + folder;
        return false;
    }
    // The letter shows the folder once its root is that very folder: Wine gives a folder its
    // inode as its file id, whichever drive it is reached through.
    // Wine's table of which letter holds which folder is read again at most once a second;
    // until then the files there have the volume of the drive they showed on before (another
    // volume serial, so other files to Windows), and the slot isn't plugged yet.
    const uint64_t file = platform::folderIdentity(folder).file;
    const auto shows = [&] {
        const platform::FolderIdentity shown = platform::folderIdentity(path_ + "\\");
        return shown.known && shown.file == file && onDrive(dosPath(target), path_);
    };
    if (!waitUntil(shows, kWaitLimit, std::chrono::milliseconds(10))) {
        why_ = path_ + " never showed " + folder;
        return false;
    }
    plugged_ = true;
    target_ = target;
    return true;
}

bool DriveSlot::pull() {
    if (!plugged_) return true;
    // Gone once the letter is, and once Wine's table no longer puts the folder on it.
    const auto gone = [&] { return !driveThere(path_) && !onDrive(dosPath(target_), path_); };
    if (!runUnderneath({"/bin/rm", "-f", link_}) ||
        !waitUntil(gone, kWaitLimit, std::chrono::milliseconds(10))) {
        why_ = "the drive letter " + path_ + " could not be removed";
        return false;
    }
    plugged_ = false;
    return true;
}

}  // namespace qxtest
