/*
 * Makes a folder refuse changes for as long as an object lives: the constructor sets the immutable
 * flag with chattr and the destructor clears it.
 */
#include "tests/support/refusing_program_folder.h"

#include "tests/support/child_process.h"

namespace qxtest {

struct RefusingProgramFolder::Hold {
    std::string hostFolder;  // the folder as the machine underneath Wine names it
};

RefusingProgramFolder::RefusingProgramFolder(const std::string& folder)
    : hold_(std::make_unique<Hold>()) {
    hold_->hostFolder = hostPath(folder);
    const ChildResult made = runChild({"/usr/bin/chattr", "+i", hold_->hostFolder});
    if (!made.exited || made.exitCode != 0) {
        why_ = "the folder can't be made immutable (chattr +i): " + made.output;
        // With the hold gone, the destructor leaves the folder's flag alone.
        hold_.reset();
    }
}

RefusingProgramFolder::~RefusingProgramFolder() {
    if (hold_) runChild({"/usr/bin/chattr", "-i", hold_->hostFolder});
}

}  // namespace qxtest
