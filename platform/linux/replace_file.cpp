/*
 * Replaces a file's contents by writing a temporary file beside it and renaming that over the
 * target, so readers see the old bytes or the new ones, not a half-written mix. Both entry points
 * first ask whether the data folder refuses the write.
 */
#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/data_folder_reach.h"

namespace platform {

namespace {

// "<target>.tmp" written with the mode, flushed to disk and renamed over the target.
bool writeAndRename(const std::string& target, const std::string& bytes, mode_t mode) {
    const std::string temporary = target + ".tmp";
    // O_EXCL below would fail on a temporary file left by an interrupted run.
    unlink(temporary.c_str());
    const int fd =
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = true;
    for (size_t done = 0; done < bytes.size() && ok;) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0)
            ok = false;
        else
            done += wrote;
    }
    if (ok && fchmod(fd, mode) != 0) ok = false;
    // Flushed before the rename, so that the name doesn't point to data that never reached the
    // disk.
    if (ok && fsync(fd) != 0) ok = false;
    if (close(fd) != 0) ok = false;
    if (ok && rename(temporary.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) unlink(temporary.c_str());
    return ok;
}

}  // namespace

bool replaceFileContents(const std::string& path, const std::string& bytes) {
    if (dataFolderRefusesWrite(path)) return false;
    std::string target = path;
    char resolved[PATH_MAX];
    // Resolving a link first keeps the link itself and replaces the file it leads to; a path that
    // doesn't resolve is used as given.
    if (realpath(path.c_str(), resolved)) target = resolved;
    mode_t mode = 0644;
    struct stat status;
    if (stat(target.c_str(), &status) == 0) mode = status.st_mode & 07777;
    return writeAndRename(target, bytes, mode);
}

// The path isn't resolved here, so a link standing there is itself replaced, and the mode is 0600
// whatever the old file had.
bool replacePrivateFileContents(const std::string& path, const std::string& bytes) {
    if (dataFolderRefusesWrite(path)) return false;
    return writeAndRename(path, bytes, 0600);
}

}  // namespace platform
