/*
 * Builds the list of ids the home screen shows and keeps the selection within it. Collections come
 * first, then systems by their index. A rebuild can move entries, so a caller that wants to stay
 * on one notes its id before and selects it again afterwards.
 */
#include <algorithm>

#include "library/collections.h"
#include "ui/screens/home_parts.h"
#include "ui/session/app.h"
#include "ui/settings/display_options.h"

namespace ui {

int homeGridColumns() {
    switch (displayOptions.cardSize) {
        case CardSize::Small:
            return 5;
        case CardSize::Large:
            return 3;
        default:
            return 4;
    }
}

int rebuildShelf(App& app) {
    app.shelf.clear();
    if (app.searching) app.shelf.push_back(library::collectionId(library::kSearchCollection));
    // Continue leads the collections although it is the last of them.
    for (int index : {library::kContinueCollection, library::kRecentlyPlayedCollection,
                      library::kFavouritesCollection, library::kMyCollection}) {
        if (!app.collections[index].games.empty()) {
            app.shelf.push_back(library::collectionId(index));
        }
    }
    const size_t firstSystem = app.shelf.size();
    for (size_t i = 0; i < app.systems.size(); ++i) {
        if (app.showAll || !app.systems[i].games.empty()) {
            app.shelf.push_back(static_cast<int32_t>(i));
        }
    }
    // No system has games, so all are listed rather than none. Nothing was added above, so none
    // appears twice.
    if (app.shelf.size() == firstSystem) {
        for (size_t i = 0; i < app.systems.size(); ++i) {
            app.shelf.push_back(static_cast<int32_t>(i));
        }
    }
    // An empty shelf gives 0, not -1.
    const int last = std::max(static_cast<int>(app.shelf.size()) - 1, 0);
    app.shelfSelection = std::min(app.shelfSelection, last);
    return app.shelfSelection;
}

// An id no longer on the shelf leaves the selection as it is.
void selectShelfEntry(App& app, int32_t id) {
    const auto found = std::find(app.shelf.begin(), app.shelf.end(), id);
    if (found != app.shelf.end()) {
        app.shelfSelection = static_cast<int32_t>(found - app.shelf.begin());
    }
}

}  // namespace ui
