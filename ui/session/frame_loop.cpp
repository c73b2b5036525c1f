#include "ui/session/frame_loop.h"

#include <SDL.h>

#include <algorithm>
#include <utility>

#include "platform/console_services.h"
#include "platform/events.h"
#include "platform/stages.h"
#include "ui/screens/card_metrics.h"
#include "ui/session/app.h"
#include "ui/session/data_folder_away.h"
#include "ui/session/direction_repeat.h"
#include "ui/session/frame_pacing.h"
#include "ui/session/input_dispatch.h"
#include "ui/session/job_results.h"
#include "ui/session/progress_lines.h"
#include "ui/session/shelf_entry.h"
#include "ui/session/toast.h"

namespace ui {

namespace {

// How the card layout follows the layout setting and the docked state. Process-wide, like the
// card metrics it applies: a new session applies the layout again only when it differs from
// the one applied last.
struct LayoutFollowing {
    uint32_t dockedCheckedAt = 0;  // SDL ticks with bit 0 set; 0 = never
    bool docked = false;
    bool applied = false;  // the card metrics have been applied once in this process
};
LayoutFollowing layoutFollowing;

constexpr uint32_t kDockedCheckMs = 500;

// platform::windowEventCount at the last frame.
uint32_t windowEventsSeen = 0;

std::function<void(App&)>& frameHook() {
    static std::function<void(App&)> hook;
    return hook;
}

}  // namespace

double perfNowMs() {
    return static_cast<double>(SDL_GetPerformanceCounter()) * 1000.0 /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

void followLayout(App& app, uint32_t now) {
    LayoutFollowing& layout = layoutFollowing;
    if (stampDue(layout.dockedCheckedAt, now, kDockedCheckMs)) {
        layout.dockedCheckedAt = tickStamp(now);
        layout.docked = platform::operationMode() == 1;
    }
    const bool tv = app.screenSize == ScreenSize::Tv ||
                    (app.screenSize == ScreenSize::Automatic && layout.docked);
    if (layout.applied && app.tvLayout == tv) return;
    layout.applied = true;
    app.tvLayout = tv;
    applyCardSize(tv);
    const CardMetrics& m = cardMetrics;
    app.homeScroll = static_cast<float>(m.carouselCardWidth + m.carouselGap) * app.shelfSelection;
    if (const library::System* entry = selectedShelfEntry(app)) {
        app.gamesGridRow = std::max(0, entry->selected / m.gridColumns - 1);
    }
    app.gamesGridScroll = static_cast<float>(app.gamesGridRow * (m.gridCardHeight + m.gridRowGap));
}

void playInputSounds(App& app, const FrameInput& input) {
    const Directions& d = input.directions;
    if (d.up || d.down || d.left || d.right) app.audio.play(Sound::Move);
    if ((input.pressed & platform::kButtonA) != 0) app.audio.play(Sound::Select);
    if ((input.pressed & platform::kButtonB) != 0) app.audio.play(Sound::Back);
}

// What this frame asks of the drawing: while Rename all or its Undo runs, only the frames that
// change are drawn (frameDue).
FrameAsks frameAsks(App& app, const platform::ButtonState& buttons, const FrameInput& input) {
    FrameAsks asks;
    asks.now = SDL_GetTicks();
    asks.quiet = app.renameRun.running;
    const uint32_t events = platform::windowEventCount;
    asks.input = input.pressed != 0 || buttons.held != 0 || events != windowEventsSeen;
    windowEventsSeen = events;
    if (!asks.quiet) return asks;
    for (const ProgressLine& line : progressLines(app)) asks.words += line.text + "\n";
    if (toastVisible(app, asks.now)) asks.words += app.toastText;
    return asks;
}

bool runFrame(App& app, platform::ButtonState& buttons) {
    // A quit while changes wait for the data folder may be taken back (data_folder_away.h).
    if (!platform::pumpEvents() && !holdQuitForDataFolder(app, SDL_GetTicks())) return false;
    platform::setStage("reading input");
    platform::readButtons(buttons);
    FrameInput input;
    input.pressed = buttons.held & ~buttons.previous;
    input.directions =
        directionsOf(repeatDirections(directionRepeat, buttons.held, input.pressed, perfNowMs()));
    followLayout(app, SDL_GetTicks());
    playInputSounds(app, input);
    if (!collectJobResults(app, input.pressed)) return false;
    if (frameHook()) frameHook()(app);
    if (dispatchInput(app, input)) return false;
    if (!frameDue(app.quietFrames, frameAsks(app, buttons, input))) {
        platform::setStage("waiting: the frame would show the same");
        SDL_Delay(static_cast<uint32_t>(app.displayPeriodMs));
        return true;
    }
    platform::setStage("drawing");
    app.drawFrame();
    platform::setStage("showing the frame");
    return true;
}

void setFrameHookForTest(std::function<void(App&)> hook) {
    frameHook() = std::move(hook);
}

void runFrameLoop(App& app, platform::ButtonState& buttons) {
    bool running = runFrame(app, buttons);
    // The session booked at start goes to disk once the first frame is up.
    if (app.bookingUnsaved) {
        app.bookingUnsaved = false;
        app.library.save();
    }
    while (running && runFrame(app, buttons)) {
    }
}

}  // namespace ui
