// The program as main builds it, for the end-to-end tests, with what only a test needs:
// - the library tools' four keys, and the renames stopped or held at a chosen change
//   (tool_keys.h);
// - key fences: a frame after the one that read a key-up of F12, which the program has no use
//   for, the log says "test build: key fence <n>" (n counts them), so that a test knows that
//   every key it sent before the fence has been read and acted on (tests/support/ui_driver);
//   each new window logs "test build: window <id>", after which a fence sent to the old one is
//   known to be lost;
// - the test's clock: the program is linked with --wrap=SDL_GetTicks, and with
//   QUORVEX_TEST_CLOCK naming a file that holds "<ms>" or "<ms> held", SDL's ticks run ahead by
//   those milliseconds, and while held they stand still; the log says "test build: clock +<ms>
//   ms" (", held") from the frame that took the file's new text on. A test holds the clock
//   across the presses of the two-press rules and moves it past their time windows instead of
//   waiting them out;
// - the test's wall clock: with QUORVEX_TEST_WALL_CLOCK naming a file that holds "<s>", the
//   play records' clock runs that many seconds ahead (read at each look, so that a stand-in
//   emulator can move it by the length of a game, and a test a start by the time it was closed);
// - the words on screen: each new text of the toast slot is logged as "test build: toast
//   <text>" by the frame after the one that set it, so that a test reads what the user is told,
//   and so is each new text that the home screen shows in place of its systems, or of its info
//   line while the data folder is away ("test build: home says <text>"), each new set of the
//   progress lines ("test build: progress <text>", their texts joined by " | "), and the label
//   of the row the settings overlay shows selected, each time it changes ("test build: settings
//   row <label>"; nothing after "row" once the overlay has closed), logged before the fence of
//   the frame, so that a test walks the rows to the one it names; without a log (a data folder
//   that couldn't be made) they go to stdout;
// - a held backup due test: with QUORVEX_TEST_HOLD_BACKUP_DUE naming a file, each due test
//   logs "test build: backup due test held" and goes on only once that file exists, then logs
//   "test build: backup due test released";
// - a hold on the return from a game: with QUORVEX_TEST_HOLD_AFTER_GAME naming a file, the
//   moment the run of a game has returned the log says "test build: held after the game", and
//   the program goes on only once that file exists (a test kills it there instead);
// - a hold during a game: with QUORVEX_TEST_HOLD_IN_GAME naming a file, once the session has
//   closed for a game the log says "test build: held in the game", and the game's program
//   runs only once that file exists (a test takes the data folder away there);
// - a slow disk (Linux): with QX_TEST_SLOW_DISK_MS set to n, every listing of a folder and every
//   rename that never replaces a file takes n milliseconds longer, as on a network drive or a
//   stick (the program is linked with --wrap=opendir and --wrap=renameat2).
#include <SDL.h>

#if defined(__linux__)
#include <dirent.h>
#include <time.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "library/unix_time.h"
#include "platform/file_shims.h"
#include "platform/log.h"
#include "platform/program_entry.h"
#include "platform/text_input_dialog.h"
#include "platform/whole_file.h"
#include "platform/window.h"
#include "tests/ui/programs/tool_keys.h"
#include "tools/backups.h"
#include "ui/overlays/settings_rows.h"
#include "ui/screens/home_parts.h"
#include "ui/session/app.h"
#include "ui/session/data_folder_away.h"
#include "ui/session/frame_loop.h"
#include "ui/session/overlays.h"
#include "ui/session/progress_lines.h"
#include "ui/session/session_calls.h"

namespace {

std::atomic<uint32_t> clockAhead{0};
std::atomic<bool> clockHeld{false};
std::atomic<uint32_t> clockHeldAt{0};  // SDL's own ticks when the hold began
std::string clockText;
// Counted as SDL queues the events, while the frame's events are read.
std::atomic<int> fencesQueued{0};
int fencesReadLastFrame = 0;
int fencesReported = 0;

int countFence(void*, SDL_Event* event) {
    if (event->type == SDL_KEYUP && event->key.keysym.scancode == SDL_SCANCODE_F12) ++fencesQueued;
    return 0;
}

}  // namespace

#if defined(__linux__)
namespace {

void waitForTheSlowDisk() {
    static const long ms = [] {
        const char* text = std::getenv("QX_TEST_SLOW_DISK_MS");
        return text != nullptr ? std::strtol(text, nullptr, 10) : 0L;
    }();
    if (ms <= 0) return;
    timespec wait{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0) {
    }
}

}  // namespace

extern "C" DIR* __real_opendir(const char* path);
extern "C" DIR* __wrap_opendir(const char* path) {
    waitForTheSlowDisk();
    return __real_opendir(path);
}
extern "C" int __real_renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                                unsigned int flags);
extern "C" int __wrap_renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                                unsigned int flags) {
    waitForTheSlowDisk();
    return __real_renameat2(fromFolder, from, toFolder, to, flags);
}
#endif

extern "C" Uint32 __real_SDL_GetTicks(void);
extern "C" Uint32 __wrap_SDL_GetTicks(void) {
    const Uint32 now = clockHeld ? clockHeldAt.load() : __real_SDL_GetTicks();
    return now + clockAhead.load();
}

namespace {

// A frame late: the frame that read the fence has acted on the keys before it by then.
void reportFences() {
    const int read = fencesReadLastFrame;
    fencesReadLastFrame = fencesQueued;
    if (read == fencesReported) return;
    fencesReported = read;
    platform::logLine("test build: key fence %d", read);
}

void followTestClock() {
    static const char* const file = std::getenv("QUORVEX_TEST_CLOCK");
    if (file == nullptr) return;
    const std::string text = platform::readFileBytes(file);
    if (text.empty() || text == clockText) return;
    clockText = text;
    const bool held = text.find(" held") != std::string::npos;
    if (held && !clockHeld) clockHeldAt = __real_SDL_GetTicks();
    clockHeld = held;
    clockAhead = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
    platform::logLine("test build: clock +%u ms%s", clockAhead.load(), held ? ", held" : "");
}

// Each session opens its own window, and SDL forgets its event watches when it quits. A window
// is known by the data the hook leaves on it: SDL numbers the windows of each session anew.
void followWindow() {
    static int windows = 0;
    static char mark = 0;
    SDL_Window* window = platform::mainWindow;
    if (window == nullptr || SDL_GetWindowData(window, "quorvex-test-build") == &mark) return;
    SDL_SetWindowData(window, "quorvex-test-build", &mark);
    SDL_DelEventWatch(countFence, nullptr);
    SDL_AddEventWatch(countFence, nullptr);
    platform::logLine("test build: window %d", ++windows);
}

// To the log, or to stdout while there is none.
void reportWords(const char* what, const std::string& text) {
    if (platform::logFile != nullptr) {
        platform::logLine("test build: %s %s", what, text.c_str());
        return;
    }
    std::printf("test build: %s %s\n", what, text.c_str());
    std::fflush(stdout);
}

void reportToast(const ui::App& app) {
    static std::string shown;
    if (app.toastText == shown) return;
    shown = app.toastText;
    if (!shown.empty()) reportWords("toast", shown);
}

void reportProgress(ui::App& app) {
    static std::string shown;
    std::string text;
    for (const ui::ProgressLine& line : ui::progressLines(app))
        text += (text.empty() ? "" : " | ") + line.text;
    if (text == shown) return;
    shown = text;
    if (!shown.empty()) reportWords("progress", shown);
}

// The row the overlay draws selected: the selection's own, or the page's first when the
// selection isn't on the page as it is now.
void reportSettingsRow(ui::App& app) {
    static std::string shown;
    std::string label;
    if (ui::topOverlay(app) == ui::Overlay::Settings) {
        const std::vector<ui::SettingsRow> rows = ui::visibleSettingsItems(app, app.settingsPage);
        const auto found = std::find(rows.begin(), rows.end(), app.settingsRow);
        if (!rows.empty()) label = ui::settingsLabel(app, found != rows.end() ? *found : rows[0]);
    }
    if (label == shown) return;
    shown = label;
    reportWords("settings row", label);
}

void reportHomeText(const ui::App& app) {
    static std::string shown;
    const std::string text =
        app.shelf.empty() ? ui::noSystemsText(app) : ui::dataFolderAwayText(app);
    if (text == shown) return;
    shown = text;
    if (!shown.empty()) reportWords("home says", shown);
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* wallClock = std::getenv("QUORVEX_TEST_WALL_CLOCK")) {
        library::setUnixClockForTest([file = std::string(wallClock)] {
            const long ahead = std::strtol(platform::readFileBytes(file).c_str(), nullptr, 10);
            return static_cast<int32_t>(static_cast<long>(std::time(nullptr)) + ahead);
        });
    }
    if (const char* release = std::getenv("QUORVEX_TEST_HOLD_BACKUP_DUE")) {
        tools::setBackupDueHookForTest([file = std::string(release)] {
            platform::logLine("test build: backup due test held");
            testbuild::waitUntilFileExists(file);
            platform::logLine("test build: backup due test released");
        });
    }
    testbuild::stopRenamesWhereAsked();
    ui::setFrameHookForTest([](ui::App& app) {
        followWindow();
        followTestClock();
        reportSettingsRow(app);
        reportFences();
        testbuild::pressToolKeys(app);
        reportToast(app);
        reportProgress(app);
        reportHomeText(app);
    });
    // The text dialog runs frames of its own.
    platform::textInputFrameHookForTest = [](int, SDL_Renderer*) {
        followTestClock();
        reportFences();
    };
    platform::SessionCalls calls = ui::sessionCalls();
    if (const char* release = std::getenv("QUORVEX_TEST_HOLD_IN_GAME")) {
        calls.runPendingLaunch = [run = calls.runPendingLaunch, file = std::string(release)] {
            platform::logLine("test build: held in the game");
            testbuild::waitUntilFileExists(file);
            run();
        };
    }
    if (const char* release = std::getenv("QUORVEX_TEST_HOLD_AFTER_GAME")) {
        calls.runPendingLaunch = [run = calls.runPendingLaunch, file = std::string(release)] {
            run();
            platform::logLine("test build: held after the game");
            testbuild::waitUntilFileExists(file);
        };
    }
    return platform::programEntry(argc, argv, calls);
}
