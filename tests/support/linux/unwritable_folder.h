#pragma once
// A folder that its user may not write to, for the length of a scope: it and every folder
// below it lose their write bits, and the test's thread, with the threads and programs it
// starts, keeps to them as an unprivileged user does, root or not. Every file made, removed or
// renamed below it is then refused with EACCES ("permission denied"), where a read-only mount
// (read_only_folder.h) gives EROFS. The bits come back at the end.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/linux/permission_bits.h"

namespace qxtest {

class UnwritableFolder {
public:
    explicit UnwritableFolder(const std::string& folder);
    ~UnwritableFolder();
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

private:
    std::vector<std::pair<std::string, unsigned>> modes_;  // each folder's bits to give back
    std::optional<KeepToPermissionBits> unprivileged_;
};

}  // namespace qxtest
