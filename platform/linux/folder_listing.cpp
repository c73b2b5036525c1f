#include "platform/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// Opened with O_NOFOLLOW below the top, and each entry read with lstat's rule (fstatat with
// AT_SYMLINK_NOFOLLOW) relative to the opened folder, so a name swapped meanwhile is never
// followed out of it.
bool listFolderEntries(const std::string& folder, std::vector<FolderEntry>& entries, bool top) {
    const int fd =
        open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (top ? 0 : O_NOFOLLOW));
    if (fd < 0) return false;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return false;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat status;
        if (fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        EntryKind kind = EntryKind::Other;
        if (S_ISDIR(status.st_mode))
            kind = EntryKind::Folder;
        else if (S_ISREG(status.st_mode))
            kind = EntryKind::File;
        else if (S_ISLNK(status.st_mode))
            kind = EntryKind::Link;
        entries.push_back({name, kind});
    }
    closedir(dir);
    return true;
}

}  // namespace platform
