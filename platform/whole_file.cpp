#include "platform/whole_file.h"

#include <cerrno>

#include "platform/file_shims.h"

namespace platform {

FileRead readWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    FileHandle file(openFile(path.c_str(), "rb"));
    if (!file) return FileRead::unopened;
    // One allocation for the whole file: library.tsv runs to megabytes.
    FileStat status;
    if (statPath(path.c_str(), &status) == 0 && status.size > 0) {
        bytes.reserve(static_cast<size_t>(status.size) + 1);
    }
    char block[16384];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) bytes.append(block, got);
    return std::ferror(file.get()) ? FileRead::cutShort : FileRead::whole;
}

std::string readFileBytes(const std::string& path) {
    std::string bytes;
    readWholeFile(path, bytes);
    return bytes;
}

FileRead readWholeText(const std::string& path, std::string& text) {
    const FileRead read = readWholeFile(path, text);
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    return read;
}

std::string readFileText(const std::string& path) {
    std::string text;
    readWholeText(path, text);
    return text;
}

StoredRead readStoredText(const std::string& path, std::string& text) {
    errno = 0;
    const FileRead read = readWholeText(path, text);
    const int error = errno;
    if (read == FileRead::whole) return {};
    if (read == FileRead::unopened && (error == ENOENT || error == ENOTDIR)) {
        return {FileFound::missing, 0};
    }
    // Windows refuses to open a folder as a file; Linux opens it and fails the read with EISDIR.
    FileStat status;
    if (statPath(path.c_str(), &status) == 0 && status.isDir)
        return {FileFound::unreadable, EISDIR};
    return {FileFound::unreadable, error != 0 ? error : EIO};
}

void copyFile(const std::string& source, const std::string& target) {
    FileHandle in(openFile(source.c_str(), "rb"));
    if (!in) return;
    FileHandle out(openFile(target.c_str(), "wb"));
    if (!out) return;
    char block[16384];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, in.get())) > 0) {
        std::fwrite(block, 1, got, out.get());
    }
}

}  // namespace platform
