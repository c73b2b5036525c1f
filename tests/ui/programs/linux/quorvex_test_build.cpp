// The program as main builds it, for the end-to-end tests, with what only a test needs:
// - the library tools' four keys (tool_keys.h);
// - key fences: once the program has read a key-up of F12, which it has no use for, the log
//   says "test build: key fence <n>" (n counts them), so that a test knows every key it sent
//   before the fence has been read, in this frame or an earlier one (tests/support/ui_driver);
//   each new window logs "test build: window <id>", after which a fence sent to the old one is
//   known to be lost;
// - the test's clock: the program is linked with --wrap=SDL_GetTicks, and with
//   QUORVEX_TEST_CLOCK naming a file, SDL's ticks run ahead by the milliseconds the file holds;
//   the log says "test build: clock +<ms> ms" from the frame that took a new value on. A test
//   moves past the time windows of the two-press rules without waiting them out.
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/log.h"
#include "platform/program_entry.h"
#include "platform/text_input_dialog.h"
#include "platform/whole_file.h"
#include "platform/window.h"
#include "tests/ui/programs/tool_keys.h"
#include "ui/session/app.h"
#include "ui/session/frame_loop.h"
#include "ui/session/session_calls.h"

namespace {

std::atomic<uint32_t> clockAhead{0};
// Counted as SDL queues the events, while the frame's events are read; reported after.
std::atomic<int> fencesQueued{0};
int fencesReported = 0;
Uint32 windowSeen = 0;

int countFence(void*, SDL_Event* event) {
    if (event->type == SDL_KEYUP && event->key.keysym.scancode == SDL_SCANCODE_F12) ++fencesQueued;
    return 0;
}

void reportFences() {
    const int queued = fencesQueued;
    if (queued == fencesReported) return;
    fencesReported = queued;
    platform::logLine("test build: key fence %d", queued);
}

void followTestClock() {
    static const char* const file = std::getenv("QUORVEX_TEST_CLOCK");
    if (file == nullptr) return;
    const std::string text = platform::readFileBytes(file);
    if (text.empty()) return;
    const uint32_t ahead = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
    if (ahead == clockAhead) return;
    clockAhead = ahead;
    platform::logLine("test build: clock +%u ms", ahead);
}

// Each session opens its own window, and SDL forgets its event watches when it quits.
void followWindow() {
    const Uint32 id = platform::mainWindow != nullptr ? SDL_GetWindowID(platform::mainWindow) : 0;
    if (id == windowSeen) return;
    windowSeen = id;
    SDL_DelEventWatch(countFence, nullptr);
    SDL_AddEventWatch(countFence, nullptr);
    platform::logLine("test build: window %u", id);
}

}  // namespace

extern "C" Uint32 __real_SDL_GetTicks(void);
extern "C" Uint32 __wrap_SDL_GetTicks(void) {
    return __real_SDL_GetTicks() + clockAhead.load();
}

int main(int argc, char** argv) {
    ui::setFrameHookForTest([](ui::App& app) {
        followWindow();
        followTestClock();
        reportFences();
        testbuild::pressToolKeys(app);
    });
    // The text dialog runs frames of its own.
    platform::textInputFrameHookForTest = [](int, SDL_Renderer*) {
        followTestClock();
        reportFences();
    };
    return platform::programEntry(argc, argv, ui::sessionCalls());
}
