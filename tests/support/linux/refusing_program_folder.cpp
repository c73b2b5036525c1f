/*
 * Holds an UnwritableFolder for the object's lifetime; nothing here sets why_, so held() has no
 * failure to report.
 */
#include "tests/support/refusing_program_folder.h"

#include "tests/support/linux/unwritable_folder.h"

namespace qxtest {

struct RefusingProgramFolder::Hold {
    explicit Hold(const std::string& folder) : unwritable(folder) {}
    UnwritableFolder unwritable;
};

RefusingProgramFolder::RefusingProgramFolder(const std::string& folder)
    : hold_(std::make_unique<Hold>(folder)) {}

// Defaulted here, where Hold is complete, as unique_ptr needs to delete it.
RefusingProgramFolder::~RefusingProgramFolder() = default;

}  // namespace qxtest
