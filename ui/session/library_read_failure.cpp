#include "ui/session/library_read_failure.h"

#include "ui/session/app.h"
#include "ui/session/toast.h"

namespace ui {

void takeLibraryReadFailure(App& app) {
    bool& told = app.library.unsaved.unreadableTold;
    if (!app.library.unreadable()) {
        told = false;
        return;
    }
    // A data folder that is away says so for every file in it.
    if (told || app.dataFolderAway) return;
    told = true;
    toast(app, "library.tsv couldn't be read: your plays are kept and saved once it can be");
}

}  // namespace ui
