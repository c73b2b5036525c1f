/*
 * Reads files in blocks up to a byte limit, and sorts failures into result codes with errno as the
 * reason. The readers are layered: readWholeFile does the reading, readWholeText strips its
 * result, and readStoredText turns the outcome into read, missing or unreadable. The two that
 * return a string drop the outcome, so their callers can't tell an empty file from a failed read.
 */
#include "platform/whole_file.h"

#include <cerrno>
#include <cstdint>

#include "platform/data_folder_reach.h"
#include "platform/file_shims.h"
#include "platform/log.h"

namespace platform {

namespace {

FileRead notPlain(const std::string& path) {
    logLine("%s is not a plain file (a pipe, a device or a socket): it is not read", path.c_str());
    // Set after logging, which may change errno itself.
    errno = ENXIO;
    return FileRead::notPlain;
}

FileRead beyondTheBound(const std::string& path, size_t limit) {
    logLine("%s is larger than %zu bytes: it is not read", path.c_str(), limit);
    errno = EOVERFLOW;
    return FileRead::tooLarge;
}

}  // namespace

FileRead readWholeFile(const std::string& path, std::string& bytes, size_t limit) {
    bytes.clear();
    // Reported as a missing file without trying to open it; readStoredText then asks
    // goneSinceFound whether it really counts as missing.
    if (outOfReach(path)) {
        errno = ENOENT;
        return FileRead::unopened;
    }
    FileHandle file(openFileToRead(path.c_str()));
    if (!file) return errno == ENXIO ? notPlain(path) : FileRead::unopened;
    // One allocation for the whole file: library.tsv runs to megabytes.
    FileStat status;
    // The size only helps to refuse early and to reserve; if it is unknown or 0, the read goes on
    // and the loop keeps the bound.
    if (statPath(path.c_str(), &status) == 0 && status.size > 0) {
        if (static_cast<uint64_t>(status.size) > limit) return beyondTheBound(path, limit);
        bytes.reserve(static_cast<size_t>(status.size) + 1);
    }
    // The bound holds for a file that grows while it is read too.
    char block[16384];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) {
        // A file of exactly limit bytes passes: with a limit of 20000, blocks of 16384 and 3616
        // bytes are kept, and one more byte drops everything.
        if (bytes.size() + got > limit) {
            bytes.clear();
            return beyondTheBound(path, limit);
        }
        bytes.append(block, got);
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    return std::ferror(file.get()) ? FileRead::cutShort : FileRead::whole;
}

std::string readFileBytes(const std::string& path, size_t limit) {
    std::string bytes;
    readWholeFile(path, bytes, limit);
    return bytes;
}

FileRead readWholeText(const std::string& path, std::string& text, size_t limit) {
    const FileRead read = readWholeFile(path, text, limit);
    // Runs whatever the outcome, so a text that was cut short loses its mark too.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    return read;
}

std::string readFileText(const std::string& path, size_t limit) {
    std::string text;
    readWholeText(path, text, limit);
    return text;
}

StoredRead readStoredText(const std::string& path, std::string& text, size_t limit) {
    // Cleared so that an older error isn't taken for this read's; a failure that sets none ends as
    // EIO below.
    errno = 0;
    const FileRead read = readWholeText(path, text, limit);
    // Saved at once, because the calls below may change errno before it is used.
    const int error = errno;
    // Only a file read whole was this run's: a folder in its place, once gone, is one not made.
    if (read == FileRead::whole) {
        noteFoundThisRun(path);
    } else if (read == FileRead::unopened && (error == ENOENT || error == ENOTDIR) &&
               goneSinceFound(path)) {
        // Taken away while the program ran: what it held is not lost, only out of reach.
        return {FileFound::unreadable, ENOENT};
    }
    switch (read) {
        case FileRead::whole:
            return {};
        case FileRead::notPlain:
            return {FileFound::unreadable, ENXIO};
        case FileRead::tooLarge:
            return {FileFound::unreadable, EOVERFLOW};
        case FileRead::unopened:
            if (error == ENOENT || error == ENOTDIR) return {FileFound::missing, 0};
            break;
        case FileRead::cutShort:
            break;
    }
    // Windows refuses to open a folder as a file; Linux opens it and fails the read with EISDIR.
    FileStat status;
    // Reached only by a cut-short read or an open that failed for another reason than a missing
    // path, so a folder gives EISDIR whichever way it failed.
    if (statPath(path.c_str(), &status) == 0 && status.isDir)
        return {FileFound::unreadable, EISDIR};
    return {FileFound::unreadable, error != 0 ? error : EIO};
}

FILE* openPlainFile(const std::string& path) {
    FILE* file = openRegularFile(path.c_str());
    if (!file && errno == ENXIO) notPlain(path);
    return file;
}

bool isPlainFile(const std::string& path, size_t limit) {
    // Opened only as a test and closed on return; the caller's library opens the path again.
    FileHandle file(openRegularFile(path.c_str()));
    if (!file) {
        if (errno == ENXIO) notPlain(path);
        return false;
    }
    FileStat status;
    if (statPath(path.c_str(), &status) == 0 && static_cast<uint64_t>(status.size) > limit) {
        beyondTheBound(path, limit);
        return false;
    }
    return true;
}

void copyFile(const std::string& source, const std::string& target) {
    FileHandle in(openRegularFile(source.c_str()));
    if (!in) return;
    // Opened after the source, since "wb" empties an existing target: a source that won't open
    // leaves the target as it was.
    FileHandle out(openFile(target.c_str(), "wb"));
    if (!out) return;
    char block[16384];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, in.get())) > 0) {
        std::fwrite(block, 1, got, out.get());
    }
}

}  // namespace platform
