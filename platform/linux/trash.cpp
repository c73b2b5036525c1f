#include "platform/trash.h"
#include "platform/no_replace_rename.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/data_folder.h"
#include "platform/folder_trees.h"

namespace platform {

namespace {

enum class Outcome { Done, CrossDevice, Failed };

std::string deletionDate() {
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += wrote;
    }
    return true;
}

// One try at a given trash folder. The info file is made first and exclusively: it claims
// the name, and a crash between the two steps leaves an orphan info file, never a lost item.
Outcome trashInto(const std::string& trash, const std::string& item) {
    const std::string files = trash + "/files";
    const std::string info = trash + "/info";
    if (!makeFolderPath(files, 0700) || !makeFolderPath(info, 0700)) return Outcome::Failed;
    const std::string base = item.substr(item.find_last_of('/') + 1);
    const std::string content =
        "[Trash Info]\nPath=" + percentEncodePath(item) + "\nDeletionDate=" + deletionDate() + "\n";
    for (int number = 1; number < 100000; ++number) {
        const std::string name = number == 1 ? base : base + "." + std::to_string(number);
        const std::string infoPath = info + "/" + name + ".trashinfo";
        const int fd =
            open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return Outcome::Failed;
        }
        const bool written = writeAll(fd, content);
        if (close(fd) != 0 || !written) {
            unlink(infoPath.c_str());
            return Outcome::Failed;
        }
        if (renamePathNoReplace(item.c_str(), (files + "/" + name).c_str()) == 0)
            return Outcome::Done;
        const int error = errno;
        unlink(infoPath.c_str());
        if (error == EEXIST || error == ENOTEMPTY) continue;  // files/ holds that name already
        return error == EXDEV ? Outcome::CrossDevice : Outcome::Failed;
    }
    return Outcome::Failed;
}

// The top folder of the file system that holds the item: the highest ancestor of its
// folder that is still on the same device.
std::string topFolderOf(const std::string& item) {
    std::string folder = item.substr(0, item.find_last_of('/'));
    if (folder.empty()) return "/";
    struct stat status;
    if (stat(folder.c_str(), &status) != 0) return "";
    const dev_t device = status.st_dev;
    while (!folder.empty()) {
        const size_t slash = folder.find_last_of('/');
        const std::string parent = slash == 0 ? "/" : folder.substr(0, slash);
        if (stat(parent.c_str(), &status) != 0 || status.st_dev != device) return folder;
        if (parent == "/") return "/";
        folder = parent;
    }
    return "/";
}

std::string ownTrashAt(const std::string& top) {
    return (top == "/" ? std::string() : top) + "/.Trash-" + std::to_string(getuid());
}

// The deepest folder of the path that exists: where a folder not made yet would be made.
std::string deepestExisting(std::string path) {
    struct stat status;
    while (!path.empty() && stat(path.c_str(), &status) != 0) {
        const size_t slash = path.find_last_of('/');
        path = slash == std::string::npos ? "" : slash == 0 ? "/" : path.substr(0, slash);
    }
    return path;
}

Outcome trashOnItsOwnDevice(const std::string& item) {
    const std::string top = topFolderOf(item);
    if (top.empty()) return Outcome::Failed;
    const std::string trash = ownTrashAt(top);
    if (mkdir(trash.c_str(), 0700) != 0 && errno != EEXIST) return Outcome::Failed;
    // Someone else's folder or a link planted there must not receive our files.
    struct stat status;
    if (lstat(trash.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != getuid()) {
        return Outcome::Failed;
    }
    return trashInto(trash, item);
}

}  // namespace

std::string percentEncodePath(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : path) {
        const unsigned char byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' ||
                           byte == '.' || byte == '~' || byte == '/';
        if (plain) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 15];
        }
    }
    return encoded;
}

std::string homeTrashFolder() {
    const char* dataHome = getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/') return std::string(dataHome) + "/Trash";
    const std::string home = userHomeFolder();
    if (home.empty()) return "";
    return home + "/.local/share/Trash";
}

// The same ways as moveToTrash: the home trash when it lies (or would be made) on the item's file
// system, else that file system's .Trash-<uid>, an existing folder of ours or one that its top
// folder lets us make.
bool driveHasTrash(const std::string& path) {
    if (path.size() < 2 || path[0] != '/') return true;
    struct stat item;
    if (stat(path.substr(0, path.find_last_of('/') + 1).c_str(), &item) != 0) return true;
    const std::string homeTrash = homeTrashFolder();
    if (homeTrash.empty()) return true;
    struct stat home;
    const std::string existing = deepestExisting(homeTrash);
    if (existing.empty() || stat(existing.c_str(), &home) != 0 || home.st_dev == item.st_dev) {
        return true;
    }
    const std::string top = topFolderOf(path);
    if (top.empty()) return true;
    const std::string trash = ownTrashAt(top);
    struct stat status;
    if (lstat(trash.c_str(), &status) == 0) {
        return S_ISDIR(status.st_mode) && status.st_uid == getuid() &&
               access(trash.c_str(), W_OK | X_OK) == 0;
    }
    return errno == ENOENT && access(top.c_str(), W_OK | X_OK) == 0;
}

bool moveToTrash(const std::string& path) {
    if (path.size() < 2 || path[0] != '/') return false;
    const std::string homeTrash = homeTrashFolder();
    if (homeTrash.empty()) return false;
    const Outcome outcome = trashInto(homeTrash, path);
    if (outcome == Outcome::CrossDevice) return trashOnItsOwnDevice(path) == Outcome::Done;
    return outcome == Outcome::Done;
}

}  // namespace platform
