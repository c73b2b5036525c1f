#pragma once
// The record of one UI session: everything the interface draws from or changes between two
// games. runUi builds exactly one as a local, fills it step by step and destroys it when the
// session ends. The constructor opens nothing and the destructor touches no SDL object:
// App::shutdown must have released the textures, fonts, renderer and window first.
//
// The members are destroyed in reverse order of declaration, so their order here is the
// order of destruction read backwards: the service objects stay alive until the members
// after them are gone, and the caches' entries outlive everything but the theme copy.
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "library/collections.h"
#include "library/journal.h"
#include "library/play_records.h"
#include "library/system.h"
#include "online/account.h"
#include "online/cloud.h"
#include "platform/drop_zone.h"
#include "platform/system_font.h"
#include "store/store.h"
#include "store/updater.h"
#include "tools/backups.h"
#include "tools/library_snapshot.h"
#include "tools/name_fixer.h"
#include "tools/rename_run.h"
#include "tools/scraper.h"
#include "ui/drawing/button_hint.h"
#include "ui/drawing/font_slots.h"
#include "ui/drawing/header_battery.h"
#include "ui/drawing/text_layout.h"
#include "ui/media/audio.h"
#include "ui/media/picture_cache.h"
#include "ui/media/theme.h"
#include "ui/overlays/qr_encoder.h"
#include "ui/session/frame_pacing.h"
#include "ui/session/screen_states.h"
#include "ui/settings/retro_achievements_sign_in.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace ui {

// The settings a session changed that settings.ini doesn't hold yet (it couldn't be read, or
// its save failed): each key with the value a save writes. The next session of the run starts
// from them, on top of the file's values once it reads, and a good save forgets them.
struct HeldSettings {
    std::map<std::string, std::string> values;
    // The user was told that settings.ini can't be read; cleared once it reads.
    bool unreadableTold = false;
};

// One rendered text of App::textCache. The texture is null when rendering failed; the entry
// owns it.
struct TextCacheEntry {
    SDL_Texture* texture = nullptr;
    int32_t stamp = 0;  // App::frameCounter when last used
};

// The store catalog's address: the web site's /store-pc.ini.
std::string defaultStoreCatalog();

class App {
public:
    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Drawing: colours and primitives

    // 0..1: the entrance animation's progress, `delay` ms after the last change of screen.
    float entranceProgress(float delay) const;
    // Copies the texture cropped around its centre so that it fills the box.
    void drawTextureFill(SDL_Texture* texture, float x, float y, float w, float h);
    // The animated logo, a 64 x 64 design centred on (cx, cy); time in seconds.
    void drawLogo(float cx, float cy, float size, float time);
    // A filled rectangle with anti-aliased corners; alpha 0 draws nothing.
    void fillRoundRect(float x, float y, float w, float h, int radius, uint32_t colour);
    // The glow line under the header, grown from the centre by progress 0..1.
    void drawGlowLine(int y, float time, uint8_t red, uint8_t green, uint8_t blue, float progress);
    // The background picture or the gradient from `top` to the theme's bottom colour.
    void drawBackground(uint32_t top);

    // Text rendering

    // The cached texture of a text (null when it can't be rendered); wrap 0 = one line.
    SDL_Texture* textTexture(TTF_Font* font, int fontIndex, const std::string& text,
                             uint32_t colour, int wrap);
    // Draws a text aligned at x (0 left, 1 centre, 2 right); the width drawn, 0 for nothing.
    int drawText(int fontIndex, const std::string& text, int x, int y, uint32_t colour,
                 int align = 0, int wrap = 0);
    void drawTextAt(int fontIndex, const std::string& text, int x, int y, uint32_t colour,
                    int wrap = 0);
    // The width of a text on one line, measured once.
    int textWidth(int fontIndex, const std::string& text);
    // Draws a text into the box (x, y, width, height): wrapped to the width on as many lines as
    // the height holds (always at least one), the last line ended with an ellipsis when the
    // text needs more, each line aligned in the box (0 left, 1 centre, 2 right). The height
    // drawn in px, 0 for nothing. A height of 0 gives one line cut to the width.
    int drawTextBox(int fontIndex, const std::string& text, int x, int y, int width, int height,
                    uint32_t colour, int align = 0);
    // The height those lines take, so that a panel can be sized to its text before drawing it;
    // 0 for an empty text.
    int textBoxHeight(int fontIndex, const std::string& text, int width, int maxLines);
    // The lines drawTextBox draws for that width and number of lines (0: as many as needed).
    const std::vector<std::string>& textLines(int fontIndex, const std::string& text, int width,
                                              int maxLines);
    // Every word of the text fits a line of that width: wrapped, it breaks no word.
    bool wordsFit(int fontIndex, const std::string& text, int width);
    // The text cut to the width on one line, with an ellipsis when it had to be cut.
    std::string fitText(int fontIndex, const std::string& text, int width);
    // The distance between two lines of the font, and how many lines a box of that height holds
    // (at least one).
    int lineHeight(int fontIndex);
    int linesIn(int fontIndex, int height);
    // Closes the fonts and their fallbacks.
    void closeFonts();
    // Destroys every cached text texture and forgets every cached width.
    void clearTextCaches();
    // Evicts text textures not drawn for 180 frames, 64 entries a call; once per frame.
    void trimTextCache();
    // One panel of a running job above `bottom`, which moves up by 56; progress < 0: no bar.
    void drawProgressPanel(int& bottom, const std::string& text, float progress);
    // The same panel, 46 px high, at (x, y) and `width` wide: the text cut to it on one line,
    // the bar along its bottom edge.
    void drawProgressPanelAt(int x, int y, int width, const std::string& text, float progress);
    // The page header: logo, label and title, and with the status bar the clock and battery.
    void drawHeader(const std::string& label, const std::string& title, bool withLogo);
    // The hint row, right-aligned at the bottom, in on-screen order left to right.
    void drawButtonHints(const std::vector<ButtonHint>& hints);
    // An opaque strip over the hint row (y 662 to the bottom) in the theme's lower background
    // colour, which hides the hints drawn there so far.
    void coverButtonHints();

    // Themes

    // Makes the theme current with the text colour and font overrides; false only when not
    // even the system font opened (the fonts are then incomplete).
    bool applyTheme(const Theme& chosen);

    // Pictures
    // The cached texture of a game's cover, snap or title screen ("covers", "snaps", "titles");
    // null until the loader has it, or when there is none.
    SDL_Texture* gameImage(const library::System& system, const library::Game& game,
                           const char* kind);
    // The cached picture of a resume state; null for an empty path.
    SDL_Texture* stateThumbnail(const std::string& statePath);
    // Turns at most two decoded pictures a frame into textures.
    void uploadPictures();
    // Destroys every cached picture and empties the loader, so pictures load anew.
    void clearPictureCache();

    // Settings

    // Reads settings.ini into the settings values, the display options and the music switch.
    void loadSettings();
    // Writes settings.ini in its fixed form, then stamps the changed synced settings and asks
    // the account for a sync. While settings.ini can't be read it writes nothing, until the file
    // reads again: its values then come back with the session's changes on top.
    void saveSettings();
    // settings.ini is there but couldn't be read: the session runs on the defaults, and nothing
    // that a privacy switch governs (reports, the account prompt, the update check) is sent, as
    // the user's own choices are unknown.
    bool settingsUnreadable() const { return settingsReadError != 0; }
    // Marks each setting whose value differs from the last look as changed by the user; the
    // settings actions look after each press, and every save looks first.
    void noteSettingsChanges();
    // At the end of a session: what it changed that settings.ini doesn't hold, into
    // settingsHeld for the next session of the run.
    void holdUnsavedSettings();
    // Reads settings.ini again whatever was read before (its data folder is back: another
    // device may have written it meanwhile): its values with the user's changes on top, saved
    // when there are changes that it doesn't hold yet. Nothing while it can't be read.
    void readSettingsAgain();
    // Brings settings-sync.ini up to date with settings.ini and the runner's button layouts;
    // the "#set" lines of every synced setting, which the account pushes with its next sync.
    std::string collectSettingsForSync();
    // Merges "#set" lines pulled from the account (without line ends): a pulled value wins
    // only with a later time. True when a value of settings.ini changed; the settings were
    // then reloaded and saved.
    bool applySyncedSettings(const std::vector<std::string>& lines);

    // Frame loop

    // When the loop ends with an overlay open, does that overlay's save on closing, so that
    // quitting (Ctrl+Q, the close button, Plus) keeps its changes.
    void saveOpenOverlay();

    // Frame drawing

    // One whole frame: timing and animation scale, caches, background, base screen, modal
    // layer, progress lines, toast, performance overlay; presents, then paces the loop.
    void drawFrame();

    // Home screen

    // The home entry list (collections with games, then systems) and its clamped selection,
    // which it returns. These free functions are found through their App argument.
    friend int rebuildShelf(App& app);
    // Selects the first home entry with the id; nothing changes when it is not listed.
    friend void selectShelfEntry(App& app, int32_t id);
    // The home screen's input: moves, show all, opening the selected entry.
    friend void homeInput(App& app, const struct FrameInput& input);
    // The whole home screen: header, carousel or grid, info line and hints.
    void drawHome();
    // One carousel card of the home entry (a system index or a collection id).
    void drawSystemCard(int x, int y, int width, int height, bool selected, int32_t entry);
    // Up to three loaded covers of the entry's first games, fanned inside the box; false when
    // none was drawn.
    bool drawCoverFan(int32_t entry, int x, int y, int width, int height, int alpha);

    // Games screen

    // The games of the selected home entry in the view of gamesView (or the guidance of an
    // empty entry), with the header, the details and the hints.
    void drawGames();
    // The games screen's input; true when a launch handed a game over and the loop must end.
    friend bool gamesInput(App& app, const struct FrameInput& input);

    // Game launch

    // Starts the game in its emulator: the command, its side files, the records and the
    // splash; true when the command was handed over and the session must end, false with a
    // toast saying why nothing started.
    bool launchGame(const library::Game& game, bool resume);
    // The splash shown while the session hands the game over, with notes (an emulator that
    // stands in for the chosen one, a skipped clock profile) on lines below the starting line.
    void drawLaunchSplash(const library::Game& game, bool resume, const std::string& emulatorFile,
                          const std::vector<std::string>& notes);

    // Collections and search

    // Asks for part of a name and shows the matching games of every system in Search.
    void searchGames();
    // Scans every system again and rebuilds what depends on the game lists, keeping the
    // selected home entry where it is still listed.
    void rescanAll();

    // Settings overlay

    // The seven pages with the current page's rows, their values and the selected row's help.
    void drawSettings();
    // One frame of input while the overlay is open: pages, rows, the rows' actions, and B or
    // Minus closing it with its save.
    void settingsInput(const struct FrameInput& input);

    // Game options

    void drawGameOptions();
    // One frame of input while the overlay is open.
    void gameOptionsInput(const struct FrameInput& input);
    // Closes the overlay with its save; also run when the program closes while it is open,
    // so that no change made in it is lost.
    void closeGameOptions();

    // Store screen

    // The catalog's emulators with their state, and the selected one's details.
    void drawStore();
    // The Store screen's input: back, moves, install, check for updates, remove.
    friend void storeInput(App& app, const struct FrameInput& input);

    // Box art

    // Starts the box-art download for the games of one system or collection (every system
    // when null), or stops the running one when not automatic; says in a toast when there is
    // nothing to fetch. An automatic run (for new games) does nothing while one runs, leaves
    // out recent misses and failures, and says nothing when it finds nothing to fetch.
    void downloadBoxArt(const library::System* entry, bool automatic);

    // The QR overlay

    // The overlay over everything, with the panel that its flags choose.
    void drawQrOverlay();
    // Opens it on the account panel, which shows the pairing's code once the service has it.
    void openAccountPanel();
    // Opens it on the cloud-saves panel, which shows the link's symbol once the flow has it.
    void openCloudPanel();
    // Opens it on the guides or the support page.
    void openGuidesPanel();
    void openSupportPanel();
    // The console's Wi-Fi drop zone, which the PC refuses with a toast.
    void toggleDropZone();

    // The settings rows of the account, the reports and the self-update. A press is the row's
    // A (or left and right on the switches); `now` is SDL ticks.

    // Signed out: a sign-in, with the QR overlay. Signed in: a sync now.
    void pressAccountRow();
    // Another sign-in provider for the signed-in account, with the QR overlay.
    void pressSignInsRow();
    // A on Sign out: the first press arms, a second within 3 s signs out.
    void pressSignOutRow(uint32_t now);
    // Y on Sign out: the first press arms, a second within 4 s deletes the account. False when
    // Y does nothing there (signed out, or an account job runs).
    bool pressDeleteAccount(uint32_t now);
    // The cloud-saves rows. Unlinked, each starts its provider's link with the QR overlay;
    // linked, the first syncs now and the second unlinks (the first press arms, a second within
    // 3 s unlinks).
    void pressCloudRow();
    void pressCloudSecondRow(uint32_t now);
    // The three switches; each saves settings.ini at once. Turning automatic updates on starts
    // the update check.
    void pressAutomaticUpdatesRow();
    void pressCrashReportsRow();
    void pressUsageStatsRow();
    // The automatic-updates row's value: the running update's step, else "Off" or
    // "On · build <n>".
    std::string automaticUpdatesValue() const;

    // Library tools: what the settings rows "Fix file names", "Undo last rename", "Library
    // check" and "Back up saves now" do

    // Starts the file-name check of every system with games, or asks the running one to stop.
    void fixFileNames();
    // Starts reversing the last applied renames with their covers and saves (renameRun), under
    // the rename panel; while a run goes on, it waits for that run's end (undoWaits).
    void undoLastRename();
    // Opens the library-check panel, unless a check is still running.
    void openLibraryCheck();
    // Starts a backup, unless one is running.
    void backUpNow();
    // The library-check panel: the missing and changed game files, and accepting them.
    void drawLibraryCheck();
    // The rename preview: the proposals of the file-name check, and renaming them all.
    void drawRenamePreview();

    // Session

    // Stops the picture loader and releases every texture, the fonts, the renderer and the
    // window, then quits SDL_image, SDL_ttf and SDL; safe on a half-opened session.
    void shutdown();

    // 1. Appearance choices
    int32_t textColour = 0;  // index into textColours; 0 keeps the theme's text colour
    std::string fontName;    // font file in the fonts folder, "switch", or empty

    // 2. Window and fonts
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;  // 1280 x 720 logical
    platform::FontData fontData;       // the system font's bytes: every font's last fallback
    std::array<TTF_Font*, kFontCount> fonts{};  // by index, as ui/drawing/font_slots.h names
    // For each of the fonts, the fallback fonts at its size: what it lacks is drawn with them.
    std::array<std::vector<TTF_Font*>, kFontCount> fallbackFonts{};
    TTF_Font* glyphFont = nullptr;  // the console's button glyphs; stays null on the PC
    bool glyphFontReady = false;

    // 3. Current theme
    Theme theme = builtInTheme();
    SDL_Texture* backgroundTexture = nullptr;

    // 4. Caches
    std::map<std::string, TextCacheEntry> textCache;
    std::string textEvictionCursor;  // the key at which the next trim starts; empty = the start
    int32_t frameCounter = 0;
    PictureCache pictureCache;
    std::string pictureEvictionCursor;  // where the previous eviction pass stopped
    std::map<std::pair<int, std::string>, int32_t> widthCache;
    // The lines of a text in a box: key "font|lines|" and the text; a few layouts each, with
    // the widths they hold for, so that a box whose width animates keeps its lines.
    std::map<std::string, std::deque<TextLayout>> lineCache;

    // 5. Service objects of this session
    tools::Scraper scraper;
    platform::DropZone dropZone;
    tools::NameFixer nameFixer;
    // Rename all and Undo last rename, each under the rename panel while it runs: the records
    // follow once its result is taken (takeRenameResult), or when the session ends.
    tools::RenameRun renameRun;
    bool undoWaits = false;  // Undo was asked for while a run went on: it starts at that one's end
    library::Library library;
    // The session booked at start, or plays an earlier session of this run couldn't save, are
    // in library but not yet in library.tsv: the frame loop saves them once the first frame is
    // up, so that a slow disk doesn't hold that frame back.
    bool bookingUnsaved = false;
    Audio audio;
    tools::LibrarySnapshot librarySnapshot;
    tools::Backups backups;
    store::Updater updater;

    // 6. Settings values and panel state
    bool autoUpdate = true;
    bool libraryCheckOpen = false;
    int32_t libraryCheckScroll = 0;
    GamesView gamesView = GamesView::Vexa;
    float shelfScroll = 0;
    float gamesScroll = 0;
    uint32_t screenChangedAt = 0;
    std::optional<Screen> lastDrawnView;  // none before the session's first frame
    ScreenSize screenSize = ScreenSize::Automatic;
    bool tvLayout = false;
    bool media = true;
    bool skipBios = true;
    bool crashReports = true;
    bool crashNotice = false;
    int32_t accountAskAt = 0;
    bool accountAskNever = false;
    bool accountPromptOpen = false;
    bool accountPromptQuiet = false;
    bool usageStats = false;
    bool autoBoxArt = true;
    std::string backgroundArtKey;
    float backgroundArtAlpha = 0;
    bool renamePreviewOpen = false;
    int32_t renamePreviewScroll = 0;
    std::vector<tools::FixRename> renameRows;  // the proposals the rename preview shows
    // What the preview says of the saves and states that can't follow them; empty when all can.
    std::string renameSavesNote;

    // 7. Library and screens
    std::vector<library::System> systems;
    int systemsReadError = 0;  // errno of a systems.ini that is there but can't be read
    // The last game's booking waits for a systems.ini that reads (bookLastSession).
    bool lastGameWaits = false;
    // The data folder isn't there (taken away, or never made): ui/session/data_folder_away.h.
    bool dataFolderAway = false;
    // Why, while it is away.
    DataFolderAway dataFolderAwayCause = DataFolderAway::unreachable;
    uint32_t dataFolderCheckedAt = 0;  // SDL ticks with bit 0 set of the last look; 0 = never
    // 0 Search, 1 Recently played, 2 Favourites, 3 My collection, 4 Continue: an array, so
    // that Continue goes first when the App is destroyed.
    std::array<library::System, library::kCollectionCount> collections = initialCollections();
    bool searching = false;
    std::vector<int32_t> shelf;  // a system index, or -1 minus a collection index
    std::vector<Theme> themes;
    int32_t themeIndex = 0;
    bool showAll = false;
    Screen screen = Screen::Home;

    // 8. Store, overlays and online objects
    store::Store store;
    int32_t storeSelection = 0;
    int32_t storeScroll = 0;
    std::string storeCatalog = defaultStoreCatalog();
    // The Store's automatic update-all: whether this session's first one has run, and when the
    // last one started (SDL ticks).
    bool autoUpdateStarted = false;
    uint32_t lastUpdateAllAt = 0;
    bool qrOverlayOpen = false;
    bool qrOverlayCloud = false;
    bool qrOverlayAccount = false;
    bool qrOverlayGuides = false;
    std::string qrOverlayText;
    online::Cloud cloud;
    online::Account account;
    RetroAchievementsSignIn retroAchievementsSignIn;
    uint32_t confirmDeadline = 0;
    // The action that a second press before confirmDeadline carries out; a press on another
    // row arms that one instead.
    ConfirmAction confirmAction = ConfirmAction::None;
    uint32_t deleteGameDeadline = 0;
    std::string optionsEmulatorText;
    std::string optionsJournalKey;
    std::vector<library::Session> optionsSessions;
    std::string optionsNote;
    QrImage overlayQr;
    std::string storeRemoveId;
    uint32_t storeRemoveDeadline = 0;

    // 9. Settings overlay and game options
    bool settingsOpen = false;
    SettingsRow settingsRow = SettingsRow::Theme;
    int32_t settingsPage = 0;
    bool undoAvailable = false;
    std::string lastBackupText;
    uint32_t settingsRefreshedAt = 0;  // bit 0 set
    bool gameOptionsOpen = false;
    int32_t gameOptionsRow = 0;

    // 10. Selection, scrolling and frame timing
    int32_t shelfSelection = 0;
    float homeScroll = 0;
    float gamesGridScroll = 0;
    float homeScrollPos = 0;
    uint64_t lastFrameCounter = 0;  // performance counter at the previous frame; 0 = none
    float avgFrameMs = 16.6f;
    float avgFps = 60;
    float avgRenderMs = 5.0f;
    int32_t fastFrames = 0;
    QuietFrames quietFrames;  // the frames a batch in the background leaves undrawn
    double displayPeriodMs = kSixtyHzPeriodMs;  // the display's refresh period
    uint32_t displayCheckedAt = 0;  // SDL ticks with bit 0 set of the last reading; 0 = never
    // How many 60 Hz frames this frame stands for, 0.1 to 4: an easing step of rate k per 60 Hz
    // frame becomes min(1, k * animationScale).
    float animationScale = 1.0f;
    char perfText[96] = {};
    uint32_t perfTextAt = 0;  // bit 0 set
    HeaderBattery headerBattery;
    // Where the header's label and title drawn last end on the right.
    int headerTextRight = 0;
    uint32_t homeSwitchAt = 0;
    SDL_Texture* homeSwitchTexture = nullptr;
    int32_t gamesGridRow = 0;
    // The Vexa view's details line: the game index it showed last and when that changed.
    int32_t detailsSelection = -1;
    uint32_t detailsChangedAt = 0;
    uint32_t backgroundTint = packedColour(23, 12, 41);
    std::string toastText;
    uint32_t toastUntil = 0;
    // The toast shows a standing notice (not the result of something the user did).
    bool toastIsNotice = false;
    // Standing notices waiting for the toast slot, oldest first.
    std::deque<std::string> waitingNotices;
    int settingsSaveError = 0;  // errno of the last settings save that failed; 0 after a good one
    // errno of the failed read of a settings.ini that is there but can't be read, or that this
    // run read and that is gone since; 0 once it was read or while it is missing.
    int settingsReadError = 0;
    // The value a save would write for each key, as of the last look (the load, each save, each
    // settings action): a key whose value differs from it now has been changed since.
    std::map<std::string, std::string> settingsLastSeen;
    // The keys the user changed, whatever their values, that settings.ini may not hold yet:
    // this session's and those an earlier session handed on. A save that went through empties it.
    std::set<std::string> settingsChanged;
    // Handed over by the session before; loadSettings puts them on, holdUnsavedSettings fills
    // them for the next.
    HeldSettings settingsHeld;
    // The message shown for the present run of save failures; empty between runs.
    std::string saveFailureShown;
    int32_t boxArtFoundShown = 0;  // Scraper::found when the pictures were last asked for anew

private:
    static std::array<library::System, library::kCollectionCount> initialCollections();
};

}  // namespace ui
