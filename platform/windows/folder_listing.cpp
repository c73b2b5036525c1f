#include "platform/folder_listing.h"

#include <windows.h>

#include "platform/windows/wide_path.h"

namespace platform {

// FindFirstFileExW reports each entry's own attributes: a reparse point is never resolved.
// Below the top, a folder that is itself a reparse point is refused before it is listed.
bool listFolderEntries(const std::string& folder, std::vector<FolderEntry>& entries, bool top) {
    if (!top) {
        const DWORD attributes = GetFileAttributesW(widePath(folder).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            return false;
        }
    }
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileExW(widePath(folder + "\\*").c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
    // A drive's empty root has no "." entry: nothing is found, and the listing is empty.
    if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const std::string name = utf8Of(found.cFileName);
        if (name == "." || name == "..") continue;
        const DWORD attributes = found.dwFileAttributes;
        const EntryKind kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? EntryKind::Link
                               : (attributes & FILE_ATTRIBUTE_DIRECTORY)   ? EntryKind::Folder
                                                                           : EntryKind::File;
        entries.push_back({name, kind});
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return true;
}

}  // namespace platform
