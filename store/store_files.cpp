#include "store/store_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/file_shims.h"
#include "platform/folder_trees.h"
#include "platform/path_mapping.h"

namespace store {

void makeParentDirs(const std::string& path) {
    const std::string local = platform::mapPath(path);
    const size_t slash = local.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return;
    platform::makeFolderPath(local.substr(0, slash), 0755);
}

bool writeFileAtomic(const std::string& path, const void* bytes, size_t length, int* error) {
    PartFile file;
    const bool written = file.open(path) && file.write(bytes, length) && file.commit();
    if (error) *error = file.error();
    return written;
}

bool writeFileAtomic(const std::string& path, const std::string& bytes, int* error) {
    return writeFileAtomic(path, bytes.data(), bytes.size(), error);
}

PartFile::~PartFile() {
    abandon();
}

bool PartFile::open(const std::string& path, unsigned mode) {
    abandon();
    makeParentDirs(path);
    target_ = platform::mapPath(path);
    part_ = target_ + ".part";
    failed_ = false;
    error_ = 0;
    // A stale part file (or a link planted under its name) goes first; the new one is ours alone.
    fd_ = platform::openNewDescriptor(part_.c_str(), mode);
    if (fd_ < 0) error_ = errno != 0 ? errno : EIO;
    return fd_ >= 0;
}

bool PartFile::write(const void* bytes, size_t length) {
    if (fd_ < 0 || failed_) return false;
    const char* next = static_cast<const char*>(bytes);
    while (length > 0) {
        const ssize_t wrote = ::write(fd_, next, length);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            failed_ = true;
            // A write of nothing is the disk refusing more.
            error_ = wrote < 0 && errno != 0 ? errno : ENOSPC;
            return false;
        }
        next += wrote;
        length -= static_cast<size_t>(wrote);
    }
    return true;
}

bool PartFile::commit() {
    if (fd_ < 0) return false;
    // The first cause stays.
    const auto refused = [this] {
        if (error_ == 0) error_ = errno != 0 ? errno : EIO;
        return false;
    };
    bool ok = !failed_ && (fsync(fd_) == 0 || refused());
    if (::close(fd_) != 0) ok = refused();
    fd_ = -1;
    // renamePath replaces the old file in one step, so there is no moment without one.
    if (ok && platform::renamePath(part_.c_str(), target_.c_str()) != 0) ok = refused();
    if (!ok) platform::removePath(part_.c_str());
    part_.clear();
    return ok;
}

void PartFile::abandon() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    platform::removePath(part_.c_str());
    part_.clear();
}

}  // namespace store
