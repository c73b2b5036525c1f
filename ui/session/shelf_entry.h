#pragma once
// The home entry under the selection: a system of App::systems or one of the collections.
#include "library/system.h"

namespace ui {

class App;

// Null when the shelf is empty or its entry names nothing that exists.
library::System* selectedShelfSystem(App& app);

}  // namespace ui
