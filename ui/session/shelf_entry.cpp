/*
 * Turns signed shelf ids into pointers into App::systems and App::collections, checking the range
 * first; a pointer is good only while its container keeps its elements in place.
 */
#include "ui/session/shelf_entry.h"

#include "library/collections.h"
#include "ui/session/app.h"

namespace ui {

namespace {

bool selectionOnShelf(const App& app) {
    return app.shelfSelection >= 0 && static_cast<size_t>(app.shelfSelection) < app.shelf.size();
}

}  // namespace

const library::System* shelfEntry(const App& app, int32_t id) {
    if (id >= 0) {
        return static_cast<size_t>(id) < app.systems.size() ? &app.systems[id] : nullptr;
    }
    // By the header's rule, -1 gives index 0 and -3 gives index 2.
    const int index = library::collectionIndexOfId(id);
    return index < library::kCollectionCount ? &app.collections[index] : nullptr;
}

// Casting const away is allowed here because the caller's App isn't const.
library::System* shelfEntry(App& app, int32_t id) {
    return const_cast<library::System*>(shelfEntry(static_cast<const App&>(app), id));
}

// 0 is also the first system's id, so it alone doesn't show that nothing is selected.
int32_t selectedShelfId(const App& app) {
    return selectionOnShelf(app) ? app.shelf[static_cast<size_t>(app.shelfSelection)] : 0;
}

const library::System* selectedShelfEntry(const App& app) {
    return selectionOnShelf(app) ? shelfEntry(app, selectedShelfId(app)) : nullptr;
}

library::System* selectedShelfEntry(App& app) {
    return const_cast<library::System*>(selectedShelfEntry(static_cast<const App&>(app)));
}

}  // namespace ui
