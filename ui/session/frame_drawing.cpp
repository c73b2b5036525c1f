#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "library/play_records.h"
#include "platform/renderer.h"
#include "ui/drawing/colours.h"
#include "ui/drawing/solid_fills.h"
#include "ui/media/picture_eviction.h"
#include "ui/media/picture_loader.h"
#include "ui/session/app.h"
#include "ui/session/frame_pacing.h"
#include "ui/session/overlays.h"
#include "ui/session/progress_lines.h"
#include "ui/session/shelf_entry.h"
#include "ui/session/toast.h"
#include "ui/settings/display_options.h"

namespace ui {

namespace {

constexpr float kEaseRate = 0.08f;
constexpr uint32_t kDisplayCheckMs = 2000;
constexpr uint32_t kPerfTextMs = 250;
constexpr float kBackgroundArtAlpha = 80.0f;

double msPerCounterTick() {
    return 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
}

void readRefreshRate(App& app, uint32_t now) {
    if (!stampDue(app.displayCheckedAt, now, kDisplayCheckMs)) return;
    app.displayCheckedAt = tickStamp(now);
    int display = app.window != nullptr ? SDL_GetWindowDisplayIndex(app.window) : 0;
    if (display < 0) display = 0;
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(display, &mode) == 0 && refreshRateAccepted(mode.refresh_rate)) {
        app.displayPeriodMs = 1000.0 / mode.refresh_rate;
    }
}

// The part of a w x h picture that fills a 16:9 screen, cut around its centre.
SDL_Rect sixteenByNine(int w, int h) {
    if (w * 9 > h * 16) {
        const int cropped = h * 16 / 9;
        return {(w - cropped) / 2, 0, cropped, h};
    }
    const int cropped = w * 9 / 16;
    return {0, (h - cropped) / 2, w, cropped};
}

}  // namespace

void App::drawFrame() {
    // Timing, averages, refresh rate and animation scale.
    const double msPerTick = msPerCounterTick();
    const uint64_t frameStart = SDL_GetPerformanceCounter();
    const float dt = frameDeltaMs(frameStart, lastFrameCounter, msPerTick);
    lastFrameCounter = frameStart;
    const FrameAverages averages = averageFrame({avgFrameMs, avgFps}, dt);
    avgFrameMs = averages.frameMs;
    avgFps = averages.fps;
    readRefreshRate(*this, SDL_GetTicks());
    const float period = static_cast<float>(displayPeriodMs);
    ++frameCounter;
    animationScale = animationScaleFor(dt, period);
    const float ease = std::min(1.0f, kEaseRate * animationScale);

    // Caches.
    trimTextCache();
    evictPictures(pictureCache, frameCounter, pictureEvictionCursor);
    uploadPictures();

    // Background, tinted towards the current system's colour when the theme asks.
    library::System* current = selectedShelfEntry(*this);
    uint32_t target = theme.bgTop;
    if (theme.tintWithSystem && current != nullptr) {
        target = blendColour(theme.bgTop, scaleColour(current->colour, 0.45f), 0.75f);
    }
    backgroundTint = blendColour(backgroundTint, target, ease);
    drawBackground(backgroundTint);

    // The selected game's snap behind the games list.
    if (displayOptions.backgroundArt && screen == Screen::Games && current != nullptr &&
        !current->games.empty()) {
        const int selected =
            std::clamp(current->selected, 0, static_cast<int>(current->games.size()) - 1);
        const library::Game& game = current->games[selected];
        // A collection's game keeps its own system's folder and pictures.
        const library::System* own =
            game.system >= 0 && static_cast<size_t>(game.system) < systems.size()
                ? &systems[game.system]
                : current;
        const std::string key = library::gameKey(own->romFolder, game.file);
        if (key != backgroundArtKey) {
            backgroundArtKey = key;
            backgroundArtAlpha = 0;
        }
        if (SDL_Texture* snap = gameImage(*own, game, "snaps")) {
            backgroundArtAlpha += ease * (kBackgroundArtAlpha - backgroundArtAlpha);
            int w = 0, h = 0;
            SDL_QueryTexture(snap, nullptr, nullptr, &w, &h);
            const SDL_Rect source = sixteenByNine(w, h);
            SDL_SetTextureAlphaMod(snap, static_cast<uint8_t>(backgroundArtAlpha));
            SDL_RenderCopy(renderer, snap, &source, nullptr);
            SDL_SetTextureAlphaMod(snap, 255);
        }
    }

    // A change of screen restarts the entrance animation.
    if (lastDrawnView != screen) {
        lastDrawnView = screen;
        screenChangedAt = SDL_GetTicks();
        if (current != nullptr) gamesScroll = static_cast<float>(current->selected);
    }

    // The base screen.
    if (screen == Screen::Home) drawHome();
    if (screen == Screen::Games) drawGames();
    if (screen == Screen::Store) drawStore();

    // The overlay on top, over an opaque strip that hides the base screen's hints.
    const Overlay overlay = topOverlay(*this);
    if (overlay != Overlay::None) coverButtonHints();
    if (overlay == Overlay::Qr) drawQrOverlay();
    if (overlay == Overlay::LibraryCheck) drawLibraryCheck();
    if (overlay == Overlay::RenamePreview) drawRenamePreview();
    if (overlay == Overlay::GameOptions) drawGameOptions();
    if (overlay == Overlay::Settings) drawSettings();

    // The running jobs' progress lines, then the toast, which never lies over them.
    drawProgressLines(*this);
    if (toastVisible(*this, SDL_GetTicks())) {
        drawFrameToast(*this, progressBottomLine(*this), kFirstProgressLine);
    }

    // The performance overlay.
    if (displayOptions.perfOverlay) {
        const uint32_t now = SDL_GetTicks();
        if (stampDue(perfTextAt, now, kPerfTextMs)) {
            perfTextAt = tickStamp(now);
            std::snprintf(perfText, sizeof perfText,
                          "%.0f fps  \xC2\xB7  render %.1f ms  \xC2\xB7  art queue %zu",
                          static_cast<double>(avgFps), static_cast<double>(avgRenderMs),
                          pictureLoader.queuedJobs());
        }
        fillRoundRect(12, 12, static_cast<float>(textWidth(0, perfText) + 24), 34, 8,
                      packedColour(0, 0, 0, 170));
        drawTextAt(0, perfText, 24, 18, packedColour(120, 255, 160));
    }

    // Render time, then present.
    const auto msSince = [&] {
        return static_cast<double>(SDL_GetPerformanceCounter() - frameStart) * msPerTick;
    };
    avgRenderMs = 0.9f * avgRenderMs + 0.1f * static_cast<float>(msSince());
    platform::presentFrame(renderer);

    // A present that does not wait for the display (the software renderer) is held to the
    // display's period here.
    const LimiterPlan plan = planLimiter(fastFrames, msSince(), period);
    if (plan.hold) {
        if (plan.sleepMs > 0) SDL_Delay(plan.sleepMs);
        while (msSince() < period) {
        }
    }
}

}  // namespace ui
