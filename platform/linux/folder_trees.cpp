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

#include "platform/data_folder_reach.h"
#include "platform/folder_listing.h"
#include "platform/path_mapping.h"
#include "platform/ticks.h"
#include "platform/trash.h"

namespace platform {

namespace {

// mkdir that accepts an existing folder; errno ENOTDIR when something else has the name.
bool ensureFolder(const std::string& path, mode_t mode) {
    if (mkdir(path.c_str(), mode) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat status;
    if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return true;
    errno = ENOTDIR;
    return false;
}

struct CopyWalk {
    std::string realRoot;  // physical path of the tree being copied
    bool replace = false;
    // An emulator's folder carried into its new version: links whatever their target, pipes,
    // and the folders' permission bits come along.
    bool carry = false;
    TreeFailure* failure = nullptr;

    // Keeps the first refused step, `error` taken from errno unless given; false, for the
    // caller to return.
    bool failed(const std::string& path, bool reading, int error = 0) const {
        if (error == 0) error = errno != 0 ? errno : EIO;
        if (failure && failure->error == 0) *failure = {path, reading, error};
        return false;
    }

    // What a link holds, read without following it; "" when it can't be read.
    static std::string linkText(const std::string& linkPath) {
        char buffer[PATH_MAX];
        const ssize_t length = readlink(linkPath.c_str(), buffer, sizeof buffer);
        if (length <= 0 || length == static_cast<ssize_t>(sizeof buffer)) return "";
        return std::string(buffer, length);
    }

    // The link's target when the copy may recreate it, else "".
    std::string linkToKeep(const std::string& linkPath) const {
        const std::string target = linkText(linkPath);
        if (target.empty() || target[0] == '/') return "";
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
        const bool there = lstat(target.c_str(), &existing) == 0;
        if (!replace && there) return false;
        if (there && S_ISLNK(existing.st_mode)) return true;  // a link in the target stays
        const int in = open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (in < 0) return failed(source, true);
        struct stat status;
        const bool statted = fstat(in, &status) == 0;
        if (!statted || !S_ISREG(status.st_mode)) {
            const int error = statted ? EINVAL : errno;
            close(in);
            return failed(source, true, error);
        }
        // Written under a temporary name first, so that a half-copied file never sits
        // under the real name (a kept copy would never be repaired).
        const std::string temporary = target + ".qxtmp";
        unlink(temporary.c_str());
        const int out =
            open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out < 0) {
            failed(target, false);
            close(in);
            return false;
        }
        bool ok = true;
        char block[65536];
        for (;;) {
            const ssize_t got = read(in, block, sizeof block);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) ok = failed(source, true);
            if (got <= 0) break;
            for (ssize_t done = 0; done < got && ok;) {
                const ssize_t wrote = write(out, block + done, got - done);
                if (wrote < 0 && errno == EINTR) continue;
                if (wrote <= 0)
                    ok = failed(target, false, wrote == 0 ? ENOSPC : errno);
                else
                    done += wrote;
            }
            if (!ok) break;
        }
        close(in);
        // The permission bits travel with the file: installed emulators need their execute bit.
        if (fchmod(out, status.st_mode & 0777) != 0) ok = failed(target, false);
        if (close(out) != 0) ok = failed(target, false);
        if (ok && !publish(temporary, target)) ok = failed(target, false);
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
        const std::string linkTarget = carry ? linkText(source) : linkToKeep(source);
        // Skipped by rule, not a failure, unless carried.
        if (linkTarget.empty()) return carry ? failed(source, true) : true;
        if (!replace) {
            symlink(linkTarget.c_str(), target.c_str());
            return true;
        }
        struct stat existing;
        if (lstat(target.c_str(), &existing) == 0 && S_ISLNK(existing.st_mode)) return true;
        const std::string temporary = target + ".qxtmp";
        unlink(temporary.c_str());
        if (symlink(linkTarget.c_str(), temporary.c_str()) != 0) return failed(target, false);
        if (rename(temporary.c_str(), target.c_str()) == 0) return true;
        failed(target, false);
        unlink(temporary.c_str());
        return false;
    }

    // A pipe made anew under the target's name with the source's permission bits; a socket or
    // a device is passed over (not a failure): a socket is only a name while the program that
    // made it listens, and a device takes root to make.
    bool copySpecial(const std::string& source, const std::string& target) const {
        struct stat status;
        if (lstat(source.c_str(), &status) != 0) return failed(source, true);
        if (!S_ISFIFO(status.st_mode)) return true;
        const std::string temporary = target + ".qxtmp";
        unlink(temporary.c_str());
        if (mkfifo(temporary.c_str(), 0600) != 0) return failed(target, false);
        if (chmod(temporary.c_str(), status.st_mode & 07777) == 0 &&
            rename(temporary.c_str(), target.c_str()) == 0) {
            return true;
        }
        failed(target, false);
        unlink(temporary.c_str());
        return false;
    }

    bool copyFolder(const std::string& source, const std::string& target, bool top) const {
        struct stat existing;
        const bool there = lstat(target.c_str(), &existing) == 0;
        // A link in the target being replaced (the user's, carried) stays as it is: nothing is
        // written through it, whatever the copy brings under its name.
        if (replace && !top && there && S_ISLNK(existing.st_mode)) return true;
        struct stat own;
        if (carry && lstat(source.c_str(), &own) != 0) return failed(source, true);
        // A folder the copy can't write into is opened for it, and closed again afterwards.
        const mode_t kept = existing.st_mode & 07777;
        const bool opened = there && S_ISDIR(existing.st_mode) && (kept & S_IRWXU) != S_IRWXU &&
                            chmod(target.c_str(), kept | S_IRWXU) == 0;
        const bool created = ensureFolder(target, carry ? 0700 : 0755) || failed(target, false);
        std::vector<FolderEntry> entries;
        bool ok = created && (listFolderEntries(source, entries, top) || failed(source, true));
        if (ok) ok = copyEntries(source, target, entries);
        if (carry && created) {
            ok = (chmod(target.c_str(), own.st_mode & 07777) == 0 || failed(target, false)) && ok;
        } else if (opened) {
            chmod(target.c_str(), kept);
        }
        return ok;
    }

    bool copyEntries(const std::string& source, const std::string& target,
                     const std::vector<FolderEntry>& entries) const {
        bool ok = true;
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
                    // Sockets, pipes, devices: only a carry keeps them.
                    if (carry) ok = copySpecial(from, to) && ok;
                    break;
            }
        }
        return ok;
    }
};

CopyWalk makeWalk(const std::string& source, bool replace, bool carry = false,
                  TreeFailure* failure = nullptr) {
    CopyWalk walk;
    char buffer[PATH_MAX];
    if (realpath(source.c_str(), buffer)) walk.realRoot = buffer;
    walk.replace = replace;
    walk.carry = carry;
    walk.failure = failure;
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
    putStoreMarkerLast(entries);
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
    if (path.empty() || dataFolderRefusesWrite(path)) return false;
    // In the data folder only what lies below it is made: never the folder or its parents anew.
    const size_t kept = dataFolderPrefixLength(path);
    if (kept != 0 && path.find_first_not_of('/', kept) == std::string::npos) return folderAt(path);
    for (size_t slash = path.find('/', kept == 0 ? 1 : kept + 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        ensureFolder(path.substr(0, slash), mode);
    }
    return ensureFolder(path, mode);
}

bool deleteTree(const std::string& folder) {
    if (dataFolderRefusesWrite(folder)) return false;
    struct stat status;
    if (lstat(folder.c_str(), &status) != 0) return false;
    if (S_ISLNK(status.st_mode)) return unlink(folder.c_str()) == 0;
    if (!S_ISDIR(status.st_mode)) return false;
    clearFolder(folder);
    return rmdir(folder.c_str()) == 0;
}

void copyTreeKeep(const std::string& source, const std::string& target) {
    if (dataFolderRefusesWrite(target)) return;
    makeWalk(source, false).copyFolder(source, target, true);
}

bool copyTreeReplace(const std::string& source, const std::string& target, TreeFailure* failure) {
    if (refusedCopy(target, failure)) return false;
    return makeWalk(source, true, false, failure).copyFolder(source, target, true);
}

bool copyTreeCarry(const std::string& source, const std::string& target, TreeFailure* failure) {
    if (refusedCopy(target, failure)) return false;
    return makeWalk(source, true, true, failure).copyFolder(source, target, true);
}

std::string fileHeldOpenIn(const std::string&) {
    return "";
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
