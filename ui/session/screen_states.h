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
enum class ConfirmAction {
    None,
    SignOut,
    DeleteAccount,
    UnlinkCloud,
    RetroAchievementsSignOut,
    QuitUnsaved,
};

// Why the data folder is away while it is: it can't be reached (a drive unplugged, or a folder
// at its path that isn't this run's), another Quorvex install stands at its path, or it is back
// but another launcher holds it (or its locks can't be taken).
enum class DataFolderAway { unreachable, anotherInstall, keptOut };

// The rows of the settings overlay, by their fixed ids.
enum class SettingsRow : int32_t {
    Theme = 0,
    TextColour = 1,
    Font = 2,
    ScreenSize = 3,
    HomeScreen = 4,
    HomeAnimation = 5,
    GamesView = 6,
    GameDetails = 7,
    CardSize = 8,
    Animations = 9,
    BackgroundArt = 10,
    VexaLine = 11,
    StatusBar = 12,
    PerfOverlay = 13,
    MenuSounds = 14,
    Music = 15,
    DownloadBoxArt = 16,
    Media = 17,
    AutoBoxArt = 18,
    SkipBios = 19,
    CrashReports = 20,
    UsageStats = 21,
    DropZone = 22,
    FixFileNames = 23,
    UndoRename = 24,
    RescanGames = 25,
    LibraryCheck = 26,
    BackUp = 27,
    Account = 28,
    SignIns = 29,
    SignOut = 30,
    CloudSaves = 31,
    CloudSecond = 32,
    RetroAchievements = 33,
    AutomaticUpdates = 34,
    Guides = 35,
    Support = 36,
};

}  // namespace ui
