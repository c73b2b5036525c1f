#pragma once
// A file that exists but can't be read, for the length of a scope, the way a user meets one. On
// Linux its permission bits are cleared, and the test's thread, with the programs it starts,
// keeps to them as an unprivileged user does, root or not. On Windows the test holds it open
// without sharing it, as an antivirus or a sync client does.
#include <memory>
#include <string>

namespace qxtest {

class UnreadableFile {
public:
    explicit UnreadableFile(const std::string& path);
    // The file as it was: readable again.
    ~UnreadableFile();
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

private:
    std::string path_;
    unsigned mode_ = 0;  // the permission bits it had (Linux)
    // What keeps it from being read: the scope that keeps to permission bits (Linux), the
    // handle that doesn't share it (Windows).
    std::shared_ptr<void> hold_;
};

}  // namespace qxtest
