#pragma once
// Whole-file reads and copies on console or local paths, and the owner of a FILE* that closes it.
#include <cstdio>
#include <memory>
#include <string>

namespace platform {

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
// An open file that is closed when its owner goes.
using FileHandle = std::unique_ptr<FILE, FileCloser>;

enum class FileRead {
    whole,     // every byte is in the text
    unopened,  // the file could not be opened; errno says why
    cutShort,  // a read failed: the text holds the bytes before the failure
};

// The bytes of a whole file (console or local path) into `bytes`, which is replaced.
FileRead readWholeFile(const std::string& path, std::string& bytes);
// The bytes of a whole file; empty when it can't be opened, and only what was read before a
// failed read.
std::string readFileBytes(const std::string& path);
// readWholeFile for the program's text files (systems.ini, the .ini files, DAT files,
// library.tsv): a UTF-8 byte-order mark at the start, which Notepad writes, is not part of the
// text, so the first line reads as it would without it.
FileRead readWholeText(const std::string& path, std::string& text);
// readFileBytes with readWholeText's rule.
std::string readFileText(const std::string& path);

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
    // for a read that failed without saying why.
    int error = 0;
};
// readWholeText with a missing file told apart from one that is there and can't be read; the
// text holds what was read (nothing for a file that didn't open).
StoredRead readStoredText(const std::string& path, std::string& text);
// Block copy of a file (console or local paths); nothing is created when the source can't be read.
void copyFile(const std::string& source, const std::string& target);

}  // namespace platform
