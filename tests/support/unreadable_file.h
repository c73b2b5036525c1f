#pragma once
// A file that exists but can't be read, for the length of a scope or until release(): on Linux
// it loses its permission bits, and the calling thread the right to pass over them that root
// has; on Windows it is held open without sharing, as another program can hold it, which keeps
// every process of the Wine prefix from reading it.
#include <string>

namespace qxtest {

class UnreadableFile {
public:
    explicit UnreadableFile(const std::string& path);
    ~UnreadableFile() { release(); }
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

    // False when the file couldn't be made unreadable.
    bool held() const { return held_; }
    // The file reads again.
    void release();

private:
    std::string path_;
    bool held_ = false;
    unsigned mode_ = 0;       // Linux: the permission bits to give back
    void* handle_ = nullptr;  // Windows: the handle that shares nothing
};

}  // namespace qxtest
