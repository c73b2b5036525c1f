#include "ui/session/job_results.h"

#include "platform/buttons.h"
#include "ui/session/app.h"

namespace ui {

bool collectJobResults([[maybe_unused]] App& app, uint64_t pressed) {
    // 1. Box art: comes with the box-art downloads.
    // 2. Library check: comes with the library check.
    // 3. Cloud sync: comes with the cloud saves.
    // 4 to 6. Account tick, result and pulled settings: come with the account.
    // 7. Backups: come with the backups.
    // 8 and 9. Update check and the Store's automatic update-all: come with the self-update.
    if ((pressed & platform::kButtonPlus) != 0) return false;
    // 11. Store: comes with the Store.
    // 12. File-name check: comes with the file renaming.
    return true;
}

}  // namespace ui
