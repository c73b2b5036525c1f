#pragma once
// A folder whose writes the system refuses for the length of a scope, in either way a user meets
// it: mounted read-only (every write fails with EROFS, "the data folder is read-only"), or without
// the write bits that its user keeps to (EACCES, "permission denied").
#include <optional>
#include <string>

#include "tests/support/linux/read_only_folder.h"
#include "tests/support/linux/unwritable_folder.h"

namespace qxtest {

enum class Refusal { readOnlyMount, noWriteBits };

class RefusedWrites {
public:
    RefusedWrites(Refusal refusal, const std::string& folder) {
        if (refusal == Refusal::readOnlyMount) {
            mounted_.emplace(folder);
        } else {
            unwritable_.emplace(folder);
        }
    }
    // The kernel gives this thread no mount namespace: the one case a test skips.
    bool skipped() const { return mounted_ && mounted_->refused(); }
    // Whether the writes are refused as asked; why() says why not.
    bool held() const { return !mounted_ || mounted_->mounted(); }
    std::string why() const { return mounted_ ? mounted_->why() : ""; }

private:
    std::optional<ReadOnlyFolder> mounted_;
    std::optional<UnwritableFolder> unwritable_;
};

}  // namespace qxtest
