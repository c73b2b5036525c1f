#pragma once
// What a folder is known by while it stays where it is: its volume and its own number there
// (Linux st_dev and st_ino; Windows the volume serial and the file id). A folder made anew at
// the same path, or another drive put at it, has another identity.
#include <cstdint>
#include <string>

namespace platform {

struct FolderIdentity {
    bool known = false;
    uint64_t volume = 0;
    uint64_t file = 0;
    bool operator==(const FolderIdentity&) const = default;
};

// The identity of the folder at a local path (a link to one followed); not known when no folder
// is there.
FolderIdentity folderIdentity(const std::string& path);

}  // namespace platform
