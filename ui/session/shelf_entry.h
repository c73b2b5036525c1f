#pragma once
// The home entries behind the shelf's ids: an index of App::systems, or -1 minus the index of
// one of App::collections.
#include <cstdint>

#include "library/system.h"

namespace ui {

class App;

// The system or collection of a shelf id; null for an id that names neither.
library::System* shelfEntry(App& app, int32_t id);
const library::System* shelfEntry(const App& app, int32_t id);

// The id under the selection; 0 when the selection is not on the shelf (an empty shelf).
int32_t selectedShelfId(const App& app);

// The entry under the selection; null when the selection is not on the shelf or its id names
// nothing that exists.
library::System* selectedShelfEntry(App& app);
const library::System* selectedShelfEntry(const App& app);

}  // namespace ui
