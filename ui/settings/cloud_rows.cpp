/*
 * Builds the texts of the two cloud rows afresh from app.cloud at each call and keeps nothing
 * itself, so a finished link or unlink shows the next time they are asked for.
 */
#include "ui/settings/cloud_rows.h"

#include "ui/session/app.h"

namespace ui {

std::string cloudRowLabel(App& app) {
    return app.cloud.linked() ? "Cloud saves: sync now" : "Cloud saves with Dropbox";
}

std::string cloudRowValue(App& app) {
    // Tested before linked(), so an unlink under way hides both the status line and "Not linked".
    if (app.cloud.unlinking) return "Working...";
    return app.cloud.linked() ? app.cloud.statusLine() : "Not linked";
}

std::string cloudSecondRowLabel(App& app) {
    return app.cloud.linked() ? "Unlink " + app.cloud.providerLabel()
                              : "Cloud saves with Google Drive";
}

std::string cloudSecondRowValue(App& app) {
    if (app.cloud.unlinking) return "Working...";
    return app.cloud.linked() ? "Linked" : "Not linked";
}

std::string cloudRowsHelp(App& app) {
    return app.cloud.linked() ? "Your saves and save states sync with your own cloud storage."
                              : "Keeps saves and save states in your own Dropbox or Google Drive.";
}

}  // namespace ui
