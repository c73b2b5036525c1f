#pragma once
// The collections beside the systems, rebuilt from the scanned games and the play records.

namespace ui {

class App;

// Recently played, Favourites and My collection from the play records, then Continue from
// Recently played; every collection's selection kept within its games, and the game it played
// last found anew. The Search collection's games stay as the last search left them.
void rebuildCollections(App& app);

}  // namespace ui
