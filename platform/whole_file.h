#pragma once
// Whole-file reads and copies on console or local paths, and the owner of a FILE* that closes it.
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace platform {

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
// An open file that is closed when its owner goes.
using FileHandle = std::unique_ptr<FILE, FileCloser>;

// The bound of a read that names none: beyond any of the program's own files but the largest
// (library.tsv and the library check's snapshot name theirs, as do the user's DAT files).
inline constexpr size_t kWholeFileBytes = 64 * 1024 * 1024;

enum class FileRead {
    whole,     // every byte is in the text
    unopened,  // the file could not be opened; errno says why
    cutShort,  // a read failed: the text holds the bytes before the failure
    notPlain,  // a FIFO, a device or a socket (or a link to one): not waited on, nothing read
    tooLarge,  // more bytes than the caller's bound: nothing is kept
};

// True when the read took no byte of the file: it didn't open, isn't a regular file or is beyond
// the bound (a cut-short read holds what came before the failure).
inline bool nothingRead(FileRead read) {
    return read == FileRead::unopened || read == FileRead::notPlain || read == FileRead::tooLarge;
}

// The bytes of a whole file (console or local path) into `bytes`, which is replaced, when it is
// a regular file of at most `limit` bytes. The open never waits (a FIFO without a writer, a
// device); what isn't a regular file, and a file beyond the bound, is logged by its path and
// left unread, errno ENXIO and EOVERFLOW. A folder in the file's place fails as a folder does
// (cutShort on Linux, unopened on Windows).
FileRead readWholeFile(const std::string& path, std::string& bytes, size_t limit = kWholeFileBytes);
// The bytes of a whole file; empty when it can't be opened, isn't a regular file or is beyond the
// bound, and only what was read before a failed read.
std::string readFileBytes(const std::string& path, size_t limit = kWholeFileBytes);
// readWholeFile for the program's text files (systems.ini, the .ini files, DAT files,
// library.tsv): a UTF-8 byte-order mark at the start, which Notepad writes, is not part of the
// text, so the first line reads as it would without it.
FileRead readWholeText(const std::string& path, std::string& text, size_t limit = kWholeFileBytes);
// readFileBytes with readWholeText's rule.
std::string readFileText(const std::string& path, size_t limit = kWholeFileBytes);

// What a read of one of the program's own files found, as its owner must take it: a file that
// isn't there yet reads as empty and may be written; a file that is there but can't be read
// whole is left as it is, and the user is told.
enum class FileFound {
    read,        // every byte is in the text
    missing,     // nothing at the path, or a step of the path is not a folder
    unreadable,  // something is there that could not be opened or read to its end
};
struct StoredRead {
    FileFound found = FileFound::read;
    // The errno of an unreadable file (0 otherwise): EISDIR for a folder in its place on every
    // system, EBUSY for a file that another program holds open without sharing it (Windows), EIO
    // for a read that failed without saying why, ENXIO for what isn't a regular file (a FIFO, a
    // device), EOVERFLOW for a file beyond the bound.
    int error = 0;
};
// readWholeText with a missing file told apart from one that is there and can't be read; the
// text holds what was read (nothing for a file that didn't open, isn't a regular file or is
// beyond the bound). A file that this run found before, or one of a data folder that can't be
// reached now, is not missing when it isn't there: it was taken away and may come back, so it
// reads as unreadable (ENOENT) (data_folder_reach.h).
StoredRead readStoredText(const std::string& path, std::string& text,
                          size_t limit = kWholeFileBytes);
// openRegularFile for one of the program's files that is read in part (the end of a log, its
// first blocks): a FIFO, a device or a socket there is logged by its path as readWholeFile does.
FILE* openPlainFile(const std::string& path);
// For a file that a library opens by its path (SDL's fonts, pictures, sounds): true when it is a
// regular file of at most `limit` bytes, found without waiting; a FIFO, a device or a socket
// there, or a larger file, is logged by its path as readWholeFile does. Missing: false, unlogged.
bool isPlainFile(const std::string& path, size_t limit);
// Block copy of a file (console or local paths); nothing is created when the source can't be read
// or isn't a regular file.
void copyFile(const std::string& source, const std::string& target);

}  // namespace platform
