/*
 * Derives the collections from the scanned systems and the play records, and runs the two actions
 * that replace what home shows: a search and a rescan. Both change the game lists first, then
 * rebuild the shelf, then select an entry on it by id.
 */
#include "ui/session/collections.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "library/collection_lists.h"
#include "library/collections.h"
#include "library/resume_states.h"
#include "library/rom_scan.h"
#include "platform/log.h"
#include "platform/text_prompt.h"
#include "ui/screens/card_metrics.h"
#include "ui/session/app.h"
#include "ui/session/data_folder_away.h"
#include "ui/session/library_tools.h"
#include "ui/session/shelf_entry.h"
#include "ui/session/toast.h"

namespace ui {

void rebuildCollections(App& app) {
    library::fillRecordCollections(
        app.systems, app.library, app.collections[library::kRecentlyPlayedCollection],
        app.collections[library::kFavouritesCollection], app.collections[library::kMyCollection]);
    // buildContinue takes the collections as a list; they are moved there and back.
    std::vector<library::System> list(std::make_move_iterator(app.collections.begin()),
                                      std::make_move_iterator(app.collections.end()));
    // Continue draws on Recently played, so the records must have filled that one already.
    library::buildContinue(list, app.systems, app.library);
    // Moved back by position: the list must still hold the same number of collections in the same
    // order, or the collection constants would index the wrong ones.
    std::move(list.begin(), list.end(), app.collections.begin());
    for (library::System& collection : app.collections) {
        // The floor of 0 keeps std::clamp's bounds in order when a collection is empty. With 5
        // games a selection of 7 becomes 4; with none it becomes 0, which then names no game.
        const int last = std::max(static_cast<int>(collection.games.size()) - 1, 0);
        collection.selected = std::clamp(collection.selected, 0, last);
        collection.lastPlayedGame =
            library::lastPlayedIndex(app.systems, app.library, collection.games);
    }
}

void App::searchGames() {
    std::string answer;
    // The prompt hands the answer back trimmed, and false for a blank or cancelled one.
    if (!platform::promptText("Search your games", answer, "Part of a game name", false)) return;
    library::System& search = collections[library::kSearchCollection];
    search.games = library::gamesMatching(systems, answer);
    search.selected = 0;
    search.lastPlayedGame = library::lastPlayedIndex(systems, library, search.games);
    // Returning here leaves the shelf, the screen and the scroll as they were; only the toast
    // shows.
    if (search.games.empty()) {
        toast(*this, "No games match \"" + answer + "\"");
        return;
    }
    search.name = "\"" + answer + "\"";
    searching = true;
    rebuildShelf(*this);
    selectShelfEntry(*this, library::collectionId(library::kSearchCollection));
    screen = Screen::Games;
    gamesGridRow = 0;
    gamesGridScroll = 0;
    // The carousel starts at the chosen card: with shelfSelection 3, cards 200 wide and a gap of
    // 20, the offset is 660.
    homeScroll = static_cast<float>(shelfSelection) *
                 static_cast<float>(cardMetrics.carouselCardWidth + cardMetrics.carouselGap);
}

void App::rescanAll() {
    // The ROM folders of a data folder that is away would read as empty: home keeps its games.
    if (dataFolderAwayNow(*this)) {
        platform::logLine("no rescan while the data folder can't be reached");
        return;
    }
    // Taken before the scan, as the entry's place on the shelf may shift once the lists are
    // rebuilt.
    const int32_t id = selectedShelfId(*this);
    library::scanSystems(systems);
    tellCutScans(*this);
    rebuildCollections(*this);
    rebuildShelf(*this);
    selectShelfEntry(*this, id);
    clearPictureCache();
    startLibrarySnapshot(*this);
}

}  // namespace ui
