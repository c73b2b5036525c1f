#pragma once
// A file that exists but can't be read, for the length of a scope or until release(), the way a
// user meets one. On Linux its permission bits are cleared, and the test's thread, with the
// programs it starts, keeps to them as an unprivileged user does, root or not. On Windows the
// test holds it open without sharing, as an antivirus or a sync client does, which keeps every
// process of the Wine prefix from reading it.
#include <memory>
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
    unsigned mode_ = 0;  // Linux: the permission bits to give back
    // What keeps it from being read: the scope that keeps to permission bits (Linux), the
    // handle that doesn't share it (Windows).
    std::shared_ptr<void> hold_;
};

}  // namespace qxtest
