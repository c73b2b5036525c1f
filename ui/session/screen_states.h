#pragma once
// The small sets of states of a session's screens. Where settings.ini stores one, the
// numbers are those of the file.
#include <cstdint>

namespace ui {

// The base screen under the overlays.
enum class Screen : int32_t { Home = 0, Games = 1, Store = 2 };

// The games screen's view: the view setting.
enum class GamesView : int32_t { Vexa = 0, Grid = 1, CollectorsShelf = 2 };

// The view that ZL switches to: Vexa, Grid, Collector's shelf, then Vexa again.
inline GamesView nextGamesView(GamesView view) {
    return static_cast<GamesView>((static_cast<int32_t>(view) + 1) % 3);
}

// The layout setting: the card layout for a handheld or a TV screen, or the one that follows
// the docked state.
enum class ScreenSize : int32_t { Automatic = 0, Handheld = 1, Tv = 2 };

// A settings action that waits for its second press.
enum class ConfirmAction { None, SignOut, DeleteAccount, UnlinkCloud };

}  // namespace ui
