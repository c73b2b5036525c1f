#pragma once
// The two settings rows of the cloud saves: while unlinked, one links Dropbox and the other
// Google Drive; while linked, the first syncs now and the second unlinks. Their presses are App
// functions (App::pressCloudRow, App::pressCloudSecondRow); these are their texts.
#include <string>

namespace ui {

class App;

// "Cloud saves: sync now" or "Cloud saves with Dropbox"; the cloud's status line or "Not linked".
// Both values read "Working..." while an unlink runs.
std::string cloudRowLabel(App& app);
std::string cloudRowValue(App& app);
// "Unlink <provider>" or "Cloud saves with Google Drive"; "Linked" or "Not linked".
std::string cloudSecondRowLabel(App& app);
std::string cloudSecondRowValue(App& app);
// The help text of both rows.
std::string cloudRowsHelp(App& app);

}  // namespace ui
