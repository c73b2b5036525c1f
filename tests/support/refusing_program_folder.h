#pragma once
// A program folder the user can't write, as one under Program Files or /usr is, for the length
// of a scope: every file made in it is refused as "permission denied" (EACCES). On Linux its
// write bits go and the test's thread keeps to them (linux/unwritable_folder.h). Under Wine the
// tests run as root, whom no bits or Windows access rights stop, so the folder is made immutable
// on the machine underneath (chattr +i), which holds for root too.
#include <memory>
#include <string>

namespace qxtest {

class RefusingProgramFolder {
public:
    explicit RefusingProgramFolder(const std::string& folder);
    ~RefusingProgramFolder();
    RefusingProgramFolder(const RefusingProgramFolder&) = delete;
    RefusingProgramFolder& operator=(const RefusingProgramFolder&) = delete;

    // False where the file system can't refuse root (no immutable flag): the one case a test
    // skips, with why().
    bool held() const { return why_.empty(); }
    const std::string& why() const { return why_; }

private:
    struct Hold;
    std::unique_ptr<Hold> hold_;
    std::string why_;
};

}  // namespace qxtest
