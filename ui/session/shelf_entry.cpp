#include "ui/session/shelf_entry.h"

#include "library/collections.h"
#include "ui/session/app.h"

namespace ui {

library::System* selectedShelfSystem(App& app) {
    if (app.shelfSelection < 0 || static_cast<size_t>(app.shelfSelection) >= app.shelf.size()) {
        return nullptr;
    }
    const int32_t id = app.shelf[app.shelfSelection];
    if (id >= 0) {
        return static_cast<size_t>(id) < app.systems.size() ? &app.systems[id] : nullptr;
    }
    const int index = library::collectionIndexOfId(id);
    return index < library::kCollectionCount ? &app.collections[index] : nullptr;
}

}  // namespace ui
