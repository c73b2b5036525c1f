#include "ui/session/ui_session.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "library/crash_loop.h"
#include "library/journal.h"
#include "library/rom_folders.h"
#include "library/systems_file.h"
#include "online/net_session.h"
#include "online/reports.h"
#include "platform/buttons.h"
#include "platform/clock_profiles.h"
#include "platform/console_services.h"
#include "platform/controllers.h"
#include "platform/data_paths.h"
#include "platform/display_check.h"
#include "platform/file_shims.h"
#include "platform/launch_end.h"
#include "platform/log.h"
#include "platform/program_version.h"
#include "platform/renderer.h"
#include "platform/stages.h"
#include "platform/system_font.h"
#include "platform/whole_file.h"
#include "platform/window.h"
#include "ui/drawing/draw_caches.h"
#include "ui/media/picture_loader.h"
#include "ui/overlays/settings_rows.h"
#include "ui/session/account_jobs.h"
#include "ui/session/app.h"
#include "ui/session/box_art.h"
#include "ui/session/cloud_jobs.h"
#include "ui/session/collections.h"
#include "ui/session/data_folder_away.h"
#include "ui/session/frame_loop.h"
#include "ui/session/game_launch.h"
#include "ui/session/job_results.h"
#include "ui/session/library_tools.h"
#include "ui/session/service_addresses.h"
#include "ui/session/stopped_renames.h"
#include "ui/session/toast.h"
#include "ui/settings/settings_theme.h"

namespace ui {

namespace {

std::function<void(LibraryWorker)>& libraryWorkerWaitHook() {
    static std::function<void(LibraryWorker)> hook;
    return hook;
}

void beforeWaitingFor(LibraryWorker worker) {
    if (libraryWorkerWaitHook()) libraryWorkerWaitHook()(worker);
}

// The console's button-glyph font and the glyph that shows it has them.
constexpr int kGlyphFontType = 5;
constexpr int kGlyphFontPoints = 26;
constexpr uint32_t kGlyphProbe = 0xE0E0;

// SDL, the window, the renderer and the system font. False on the first failure, with SDL's
// error still set.
bool openWindowAndFonts(App& app) {
    platform::setStage("opening the window");
    // Audio starts apart (Audio::init), so that a missing sound device never ends the UI.
    if (!platform::startVideoOnDisplay()) return false;
    if (TTF_Init() < 0) return false;
    IMG_Init(IMG_INIT_JPG | IMG_INIT_PNG);

    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    app.window = platform::createMainWindow("Quorvex", 0, 0, 1280, 720, 0);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    if (app.window == nullptr) return false;
    app.renderer = platform::createMainRenderer(
        app.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (app.renderer == nullptr) return false;
    SDL_SetRenderDrawBlendMode(app.renderer, SDL_BLENDMODE_BLEND);

    if (platform::systemFont(app.fontData, 0) != 0) {
        SDL_SetError("no system font");
        return false;
    }
    platform::FontData glyphs;
    if (platform::systemFont(glyphs, kGlyphFontType) == 0) {
        app.glyphFont = TTF_OpenFontRW(
            SDL_RWFromConstMem(glyphs.data, static_cast<int>(glyphs.size)), 1, kGlyphFontPoints);
        app.glyphFontReady =
            app.glyphFont != nullptr && TTF_GlyphIsProvided32(app.glyphFont, kGlyphProbe) != 0;
    }
    return true;
}

// The plays that no save held when a session ended, which the next session of this run starts
// from: the App and its library go with each session.
library::UnsavedPlays& unsavedPlaysOfThisRun() {
    static library::UnsavedPlays plays;
    return plays;
}

// The settings that no save held when a session ended, handed on like the plays.
HeldSettings& heldSettingsOfThisRun() {
    static HeldSettings settings;
    return settings;
}

}  // namespace

void bookLastSession(App& app) {
    app.library.load();
    app.bookingUnsaved = app.library.unsaved.holdsRecords();
    const platform::LaunchEnd ended = platform::takeLaunchEnd();
    const StandInEmulator standIn = takeStandInOfLastLaunch();
    // Whether the last game's key is one of a system can't be told without systems.ini: its
    // files wait for a start that reads it. A crash is told all the same.
    if (app.systemsReadError != 0) {
        platform::logLine("the last game is booked once systems.ini can be read");
        app.lastGameWaits = true;
        const std::string crash = platform::launchEndScreenText(ended, false);
        if (!crash.empty()) tell(app, crash);
        return;
    }
    bool quickExit = false;
    const std::string key =
        app.library.takeLastSession(app.systems, quickExit, library::BookingSave::ByCaller);
    // One toast says it all, as the next would replace the first.
    std::vector<std::string> told = {platform::launchEndScreenText(ended, quickExit)};
    if (!key.empty()) {
        app.bookingUnsaved = true;
        library::recordSession(app.systems, app.library, key, app.library.sessionStart,
                               app.library.sessionSeconds);
        if (standIn.key == key) told.push_back(standIn.told);
        if (quickExit) {
            told.push_back(library::applyCrashLoopRule(app.systems, app.library, key,
                                                       online::Reports::runnerClosedRecently()));
        }
    }
    std::string message;
    for (const std::string& part : told) {
        if (!part.empty()) message += (message.empty() ? "" : ". ") + part;
    }
    if (!message.empty()) tell(app, message);
}

namespace {

// The error that the previous run left for the user: its first line becomes a toast.
// What isn't a plain file of a few lines stays as it is, unread.
void showLastError(App& app) {
    std::string text;
    if (platform::readWholeFile(platform::kLastErrorFile, text, 64 * 1024) !=
        platform::FileRead::whole)
        return;
    std::string line = text.substr(0, std::min(text.find('\n'), size_t{511}));
    line = line.substr(0, line.find('\0'));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) toast(app, line);
    platform::removePath(platform::kLastErrorFile);
}

void drawClosingFrame(App& app) {
    app.drawBackground(app.theme.bgTop);
    app.drawTextBox(2, "Closing...", 100, 340, 1080, 0, app.theme.text, 1);
    platform::presentFrame(app.renderer);
}

int systemGames(const App& app) {
    int games = 0;
    for (const library::System& system : app.systems)
        games += static_cast<int>(system.games.size());
    return games;
}

}  // namespace

void showCrashNotice(App& app) {
    // The defaults would say crash reports are on and drop a crash that waits for the user's
    // consent; both wait for a start whose settings say what the user chose.
    if (app.settingsUnreadable()) return;
    if (app.crashReports && !app.crashNotice) {
        toast(app,
              "Crash reports are on to help fix bugs (no IDs or folders). Turn off in Settings");
        app.crashNotice = true;
        app.saveSettings();
        return;
    }
    showCrashHint(app);
}

void stopLibraryWorkers(App& app) {
    // The library check stops before its next file and leaves the snapshot as it was.
    app.librarySnapshot.stopRequested = true;
    beforeWaitingFor(LibraryWorker::Check);
    app.librarySnapshot.join();
    // A backup has no stop: it is waited for, so that its archive is whole.
    beforeWaitingFor(LibraryWorker::Backup);
    app.backups.join();
    app.nameFixer.cancel = true;
    beforeWaitingFor(LibraryWorker::NameCheck);
    app.nameFixer.join();
}

void setLibraryWorkerWaitHookForTest(std::function<void(LibraryWorker)> hook) {
    libraryWorkerWaitHook() = std::move(hook);
}

void showCrashHint(App& app) {
    if (app.crashReports || !online::Reports::lastGameCrashed()) return;
    toast(app, "The last game crashed. Settings > Send crash reports helps get it fixed");
    online::Reports::dismissPendingCrash();
}

namespace {

// The start of a session once its stopped renames are finished: the systems and their games,
// the last game's booking, the collections, the library check and the background jobs.
void startSession(App& app) {
    bool tooManySystems = false;
    app.systems = library::loadSystems(&tooManySystems, &app.systemsReadError);
    if (tooManySystems) {
        toast(app, "systems.ini lists more than " + std::to_string(library::kMaxSystems) +
                       " systems: only the first " + std::to_string(library::kMaxSystems) +
                       " are shown");
    }
    library::ensureRomFolders(app.systems);
    platform::logLine("%d systems, %d games", static_cast<int>(app.systems.size()),
                      systemGames(app));
    tellCutScans(app);
    bookLastSession(app);
    rebuildCollections(app);
    rebuildShelf(app);
    startLibrarySnapshot(app);
    tools::removeUnfinishedBackups();
    // A backup without the settings that can't be read would, in the keep-five rotation, put
    // out an older one that holds them.
    if (!app.settingsUnreadable()) app.backups.startIfDue();
    if (app.autoUpdate && !app.settingsUnreadable()) app.updater.start(true);
    showLastError(app);
    platform::setStage("starting background jobs");
    startCloud(app);
    startAccount(app);
    startBoxArtForNewGames(app);
    showCrashNotice(app);
    if (!app.settingsUnreadable()) {
        online::Reports::sendDue(app.crashReports, app.usageStats, store::currentBuild(),
                                 platform::versionText());
    }
    lookForDataFolderNow(app);
    tellUnreadableSettings(app);
}

}  // namespace

int runUi() {
    platform::removePath(platform::kNowPlayingFile);
    platform::initExtraServices(0);
    platform::initConsoleServices();
    online::netInit();
    platform::restoreClocks();
    platform::initControllers(1, 0);
    platform::ButtonState buttons;
    platform::buttonStateInit(buttons);
    // Before the App: its catalog address follows the web site's.
    takeServiceAddressesFromEnvironment();

    App app;
    app.library.unsaved = std::move(unsavedPlaysOfThisRun());
    app.settingsHeld = std::move(heldSettingsOfThisRun());
    if (!openWindowAndFonts(app)) {
        const std::string reason = SDL_GetError();
        platform::logLine("couldn't open the window and fonts: %s", reason.c_str());
        // With no window nothing shows the failure: the terminal that started the program does.
        if (app.window == nullptr)
            std::fprintf(stderr, "Can't open a window: %s\n", reason.c_str());
        app.shutdown();
        online::netShutdown();
        platform::exitConsoleServices();
        platform::exitExtraServices();
        return 1;
    }
    pictureLoader.start();
    app.audio.init();
    platform::logLine("window open");

    claimDataFolderBeforeReading();
    app.themes = loadThemes();
    app.loadSettings();
    platform::logLine("settings loaded, %d themes", static_cast<int>(app.themes.size()));
    platform::setStage("loading the theme");
    applyChosenTheme(app);
    app.backgroundTint = app.theme.bgTop;
    // The five collections got their names, colours and flags when the App was built.

    platform::setStage("finding games");
    // A rename batch or undo stopped part-way: its records and the library check's rows go
    // with their files, and a stopped undo moves the rest of its files back, before the folders
    // are scanned and the records read, the window saying so meanwhile. A quit then ends the
    // session.
    if (!finishStoppedRenames(app).quit) {
        startSession(app);
        platform::logLine("main loop starting");
        runFrameLoop(app, buttons);
    }
    // A Rename all or Undo ends with the game it is moving; its records then follow.
    if (app.renameRun.running) drawClosingFrame(app);
    endRenameRun(app);
    // Quitting with an overlay open must not lose what it saves on closing.
    app.saveOpenOverlay();
    lookForDataFolderNow(app);
    retryFailedSaves(app);
    unsavedPlaysOfThisRun() = std::move(app.library.unsaved);
    app.holdUnsavedSettings();
    heldSettingsOfThisRun() = std::move(app.settingsHeld);

    // A job that talks to a server may take a moment to stop: one frame says so.
    if (app.store.busy.load() || app.cloud.busy.load() || app.account.busy.load() ||
        app.retroAchievementsSignIn.busy.load())
        drawClosingFrame(app);
    app.store.stop();
    app.cloud.stop();
    app.account.stop();
    app.retroAchievementsSignIn.join();
    app.updater.stop();
    online::Reports::join();
    app.scraper.stop();
    app.scraper.join();
    stopLibraryWorkers(app);
    app.dropZone.stop();
    app.audio.shutdown();
    app.shutdown();
    // Every worker that used the network has been stopped and joined.
    online::netShutdown();
    platform::exitConsoleServices();
    platform::exitExtraServices();
    return 0;
}

void App::saveOpenOverlay() {
    if (gameOptionsOpen) closeGameOptions();
    if (settingsOpen) closeSettings(*this);
}

void App::shutdown() {
    pictureLoader.stopAndJoin();
    pictureLoader.clear();
    clearTextCaches();
    clearPictureCache();
    if (backgroundTexture != nullptr) {
        SDL_DestroyTexture(backgroundTexture);
        backgroundTexture = nullptr;
    }
    closeFonts();
    if (glyphFont != nullptr) {
        TTF_CloseFont(glyphFont);
        glyphFont = nullptr;
    }
    if (renderer != nullptr) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    // Its textures went with the renderer, and the next session's renderer may get its address.
    forgetRendererCaches();
    if (window != nullptr) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    IMG_Quit();
    TTF_Quit();
    SDL_Quit();
}

}  // namespace ui
