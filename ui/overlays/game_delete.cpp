#include <algorithm>
#include <string>
#include <vector>

#include "library/game_files.h"
#include "library/rom_scan.h"
#include "platform/folder_trees.h"
#include "platform/path_mapping.h"
#include "platform/platform_names.h"
#include "ui/overlays/game_options.h"
#include "ui/session/app.h"
#include "ui/session/collections.h"
#include "ui/session/data_folder_away.h"
#include "ui/session/shelf_entry.h"
#include "ui/session/toast.h"

namespace ui {

namespace {

// The search result is a copy made at search time: the deleted game must leave it too.
void dropFromSearch(App& app, const library::Game& game) {
    std::vector<library::Game>& found = app.collections[library::kSearchCollection].games;
    found.erase(std::remove_if(found.begin(), found.end(),
                               [&](const library::Game& other) {
                                   return other.system == game.system && other.file == game.file;
                               }),
                found.end());
}

// Whether any of the game's files can go to the Trash: none can on a drive that keeps none
// (a USB stick on Windows), where a second press would only fail.
bool anyFileHasTrash(const std::vector<std::string>& files) {
    return files.empty() || std::any_of(files.begin(), files.end(), platform::dataDriveHasTrash);
}

// The program deletes nothing outside its data folder (a ROM folder on another drive): there a
// second press would only fail.
bool allOutsideTheData(const std::vector<std::string>& files) {
    return !files.empty() && std::none_of(files.begin(), files.end(), [](const std::string& file) {
        return platform::isInDataFolder(file);
    });
}

std::string deletePrompt(const library::Game& game) {
    return "Press A again to move " + game.title + " to the " + platform::kRecycleBinName +
           ". Saves are kept";
}

}  // namespace

void dropDeleteConfirmation(App& app, const library::Game& game) {
    if (app.deleteGameDeadline != 0 && app.toastText == deletePrompt(game)) app.toastText.clear();
    app.deleteGameDeadline = 0;
}

void pressDeleteGame(App& app, const library::Game& game, uint32_t now) {
    library::System& system = app.systems[static_cast<size_t>(game.system)];
    const std::vector<std::string> files = library::filesOfGame(system.romFolder, game.file);
    if (!gameDeletePending(app, now)) {
        if (refusedWhileDataFolderAway(app)) return;
        if (allOutsideTheData(files)) {
            tell(app, game.title +
                          " lies outside the data folder, and Quorvex deletes only inside it. "
                          "Nothing was deleted");
            return;
        }
        if (!anyFileHasTrash(files)) {
            tell(app, game.title + " can't go to the " + platform::kRecycleBinName +
                          ": this drive has none. Nothing was deleted");
            return;
        }
        app.deleteGameDeadline = now + kDeleteConfirmMs;
        if (app.deleteGameDeadline == 0) app.deleteGameDeadline = 1;  // 0 means none pending
        toast(app, deletePrompt(game));
        return;
    }
    app.deleteGameDeadline = 0;
    std::vector<std::string> recycled;
    // Only inside the data folder, and only ever into the Recycle Bin: a refused move deletes
    // nothing for good.
    for (const std::string& file : files) {
        if (platform::recycleInData(file)) recycled.push_back(file);
    }
    if (recycled.empty()) {
        toast(app, "Couldn't delete " + game.title + ". Is the file read-only?");
        return;
    }
    // What the program deleted itself is no loss for the library check to report.
    app.librarySnapshot.forget(recycled);
    const size_t failed = files.size() - recycled.size();
    app.library.entries.erase(library::gameKey(system.romFolder, game.file));
    app.library.save();
    app.gameOptionsOpen = false;
    const int id = selectedShelfId(app);
    library::scanSystem(system, game.system);
    dropFromSearch(app, game);
    rebuildCollections(app);
    rebuildShelf(app);
    selectShelfEntry(app, id);
    leaveEmptiedEntry(app, id);
    toast(app, failed == 0 ? "Deleted " + game.title
                           : "Deleted " + game.title + " (some of its files couldn't be removed)");
}

}  // namespace ui
