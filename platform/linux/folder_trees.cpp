#include "platform/folder_trees.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/folder_listing.h"
#include "platform/path_mapping.h"
#include "platform/ticks.h"
#include "platform/trash.h"

namespace platform {

namespace {

// mkdir that accepts an existing folder.
bool ensureFolder(const std::string& path, mode_t mode) {
    if (mkdir(path.c_str(), mode) == 0) return true;
    struct stat status;
    return errno == EEXIST && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

struct CopyWalk {
    std::string realRoot;  // physical path of the tree being copied
    bool replace = false;

    // The link's target when the copy may recreate it, else "".
    std::string linkToKeep(const std::string& linkPath) const {
        char buffer[PATH_MAX];
        const ssize_t length = readlink(linkPath.c_str(), buffer, sizeof buffer - 1);
        if (length <= 0) return "";
        const std::string target(buffer, length);
        if (target[0] == '/') return "";
        const std::string folder = linkPath.substr(0, linkPath.find_last_of('/'));
        const std::string resolved = physicalPath(folder + "/" + target);
        if (resolved.empty()) return "";
        if (resolved != realRoot && resolved.compare(0, realRoot.size() + 1, realRoot + "/") != 0) {
            return "";
        }
        return target;
    }

    bool copyFile(const std::string& source, const std::string& target) const {
        struct stat existing;
        if (!replace && lstat(target.c_str(), &existing) == 0) return false;
        const int in = open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (in < 0) return false;
        struct stat status;
        if (fstat(in, &status) != 0 || !S_ISREG(status.st_mode)) {
            close(in);
            return false;
        }
        // Written under a temporary name first, so that a half-copied file never sits
        // under the real name (a kept copy would never be repaired).
        const std::string temporary = target + ".qxtmp";
        unlink(temporary.c_str());
        const int out =
            open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out < 0) {
            close(in);
            return false;
        }
        bool ok = true;
        char block[65536];
        for (;;) {
            const ssize_t got = read(in, block, sizeof block);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) ok = false;
            if (got <= 0) break;
            for (ssize_t done = 0; done < got && ok;) {
                const ssize_t wrote = write(out, block + done, got - done);
                if (wrote < 0 && errno == EINTR) continue;
                if (wrote <= 0)
                    ok = false;
                else
                    done += wrote;
            }
            if (!ok) break;
        }
        close(in);
        // The permission bits travel with the file: installed emulators need their execute bit.
        if (fchmod(out, status.st_mode & 0777) != 0) ok = false;
        if (close(out) != 0) ok = false;
        if (ok) ok = publish(temporary, target);
        if (!ok) unlink(temporary.c_str());
        return ok;
    }

    // Gives the temporary file its real name: over the old one when replacing, else only
    // when the name is still free.
    bool publish(const std::string& temporary, const std::string& target) const {
        if (replace) return rename(temporary.c_str(), target.c_str()) == 0;
        if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) ==
            0) {
            return true;
        }
        if (errno != EINVAL && errno != ENOSYS) return false;
        // A file system without the no-replace rename: link() never overwrites either.
        if (link(temporary.c_str(), target.c_str()) != 0) return false;
        unlink(temporary.c_str());
        return true;
    }

    bool copyLink(const std::string& source, const std::string& target) const {
        const std::string linkTarget = linkToKeep(source);
        if (linkTarget.empty()) return true;  // skipped by rule, not a failure
        if (!replace) {
            symlink(linkTarget.c_str(), target.c_str());
            return true;
        }
        const std::string temporary = target + ".qxtmp";
        unlink(temporary.c_str());
        if (symlink(linkTarget.c_str(), temporary.c_str()) != 0) return false;
        if (rename(temporary.c_str(), target.c_str()) == 0) return true;
        unlink(temporary.c_str());
        return false;
    }

    bool copyFolder(const std::string& source, const std::string& target, bool top) const {
        const bool created = ensureFolder(target, 0755);
        std::vector<FolderEntry> entries;
        if (!listFolderEntries(source, entries, top)) return false;
        bool ok = created;
        for (const FolderEntry& entry : entries) {
            const std::string from = source + "/" + entry.name;
            const std::string to = target + "/" + entry.name;
            switch (entry.kind) {
                case EntryKind::Folder:
                    ok = copyFolder(from, to, false) && ok;
                    break;
                case EntryKind::File:
                    ok = copyFile(from, to) && ok;
                    break;
                case EntryKind::Link:
                    ok = copyLink(from, to) && ok;
                    break;
                case EntryKind::Other:
                    break;  // sockets, pipes, devices: nothing to copy
            }
        }
        return ok;
    }
};

CopyWalk makeWalk(const std::string& source, bool replace) {
    CopyWalk walk;
    char buffer[PATH_MAX];
    if (realpath(source.c_str(), buffer)) walk.realRoot = buffer;
    walk.replace = replace;
    return walk;
}

// Empties a folder that lstat has shown to be a real folder.
void clearFolder(const std::string& folder) {
    struct stat status;
    if (lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return;
    // Removing entries needs write and search permission on the folder itself.
    if ((status.st_mode & S_IRWXU) != S_IRWXU) {
        chmod(folder.c_str(), (status.st_mode & 07777) | S_IRWXU);
    }
    std::vector<FolderEntry> entries;
    if (!listFolderEntries(folder, entries, false)) return;
    for (const FolderEntry& entry : entries) {
        const std::string child = folder + "/" + entry.name;
        if (entry.kind == EntryKind::Folder) {
            clearFolder(child);
            rmdir(child.c_str());
        } else {
            unlink(child.c_str());
        }
    }
}

}  // namespace

bool makeFolderPath(const std::string& path, unsigned mode) {
    if (path.empty()) return false;
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        ensureFolder(path.substr(0, slash), mode);
    }
    return ensureFolder(path, mode);
}

bool deleteTree(const std::string& folder) {
    struct stat status;
    if (lstat(folder.c_str(), &status) != 0) return false;
    if (S_ISLNK(status.st_mode)) return unlink(folder.c_str()) == 0;
    if (!S_ISDIR(status.st_mode)) return false;
    clearFolder(folder);
    return rmdir(folder.c_str()) == 0;
}

void copyTreeKeep(const std::string& source, const std::string& target) {
    makeWalk(source, false).copyFolder(source, target, true);
}

bool copyTreeReplace(const std::string& source, const std::string& target) {
    return makeWalk(source, true).copyFolder(source, target, true);
}

void moveAsideForUpdate(const std::string& path) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0) return;
    // rename() replaces an old ".qxold" in one step.
    if (rename(path.c_str(), (path + ".qxold").c_str()) == 0) return;
    const std::string ticked = path + "." + std::to_string(platformTicks()) + ".qxold";
    renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, ticked.c_str(), RENAME_NOREPLACE);
}

long long pruneToPlainTree(const std::string& folder) {
    std::vector<FolderEntry> entries;
    if (!listFolderEntries(folder, entries, false)) return -1;
    long long total = 0;
    for (const FolderEntry& entry : entries) {
        const std::string child = folder + "/" + entry.name;
        if (entry.kind == EntryKind::Folder) {
            // A folder the archive made unreadable would hide what lies below it.
            chmod(child.c_str(), 0755);
            total += std::max(0LL, pruneToPlainTree(child));
            continue;
        }
        struct stat status;
        if (entry.kind != EntryKind::File || lstat(child.c_str(), &status) != 0 ||
            !S_ISREG(status.st_mode)) {
            unlink(child.c_str());
            continue;
        }
        if ((status.st_mode & 07777) != (status.st_mode & 0755)) {
            chmod(child.c_str(), status.st_mode & 0755);
        }
        total += status.st_size;
    }
    return total;
}

bool recyclePath(const std::string& path) {
    if (path.empty()) return false;
    std::string local = path.compare(0, 5, "sdmc:") == 0 ? nativePath(path) : path;
    // The Trash records absolute paths; the root is never recycled, however it is written.
    if (local.empty() || local[0] != '/') return false;
    while (local.size() > 1 && local.back() == '/') local.pop_back();
    if (local == "/") return false;
    if (hasParentStep(local)) return false;
    struct stat status;
    if (lstat(local.c_str(), &status) != 0) return false;
    return moveToTrash(local);
}

}  // namespace platform
