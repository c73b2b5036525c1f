// The parts of a UI session's start and end that need no window.
#include "ui/session/ui_session.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "online/reports.h"
#include "tests/support/test_folders.h"
#include "ui/drawing/draw_caches.h"
#include "ui/session/app.h"

namespace {

using namespace ui;

class UiSessionTest : public qxtest::FoldersTest {};

// The session loop runs one UI session after another in the same process: the next session's
// renderer may get the address of the one just destroyed, so the caches keyed by that address
// must hold nothing of it.
TEST_F(UiSessionTest, ShutDownLeavesNoTextureOfItsRendererCached) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr);
    App app;
    app.renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(app.renderer, nullptr);
    app.fillRoundRect(10, 10, 100, 50, 12, packedColour(200, 40, 30));
    app.drawBackground(packedColour(30, 20, 60));
    ASSERT_EQ(cornerTextureCache.renderer, app.renderer);
    ASSERT_FALSE(cornerTextureCache.textures.empty());
    ASSERT_NE(gradientCache.texture, nullptr);

    app.shutdown();
    SDL_FreeSurface(surface);
    EXPECT_EQ(cornerTextureCache.renderer, nullptr);
    EXPECT_TRUE(cornerTextureCache.textures.empty());
    EXPECT_EQ(gradientCache.renderer, nullptr);
    EXPECT_EQ(gradientCache.texture, nullptr);
}

// A runner log that stops while the game runs: a crash nobody has reported or dismissed.
void leaveCrashedRunnerLog(const std::string& data) {
    std::filesystem::create_directories(data + "/config/quorvex");
    qxtest::writeFile(data + "/config/quorvex-pellion/last-run.log",
                      "loading the game\nload result: ok\nrunning\n");
}

TEST_F(UiSessionTest, CrashHintShowsOncePerCrashAndOnlyWithCrashReportsOff) {
    leaveCrashedRunnerLog(data());
    ASSERT_TRUE(online::Reports::lastGameCrashed());
    {
        // With crash reports on there is no hint, and the crash stays pending for its report.
        App app;
        app.crashReports = true;
        showCrashHint(app);
        EXPECT_EQ(app.toastText, "");
        EXPECT_FALSE(app.crashNotice);
        EXPECT_TRUE(online::Reports::lastGameCrashed());
    }
    for (int session = 0; session < 3; ++session) {
        App app;
        app.crashReports = false;
        showCrashHint(app);
        EXPECT_EQ(app.toastText,
                  session == 0 ? "The last game crashed. Settings > Send crash reports helps get "
                                 "it fixed"
                               : "")
            << session;
    }
    EXPECT_FALSE(online::Reports::lastGameCrashed());
}

}  // namespace
