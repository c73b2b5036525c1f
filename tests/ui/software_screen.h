#pragma once
// A 1280 x 720 RGBA surface drawn by SDL's software renderer, with the App's fonts opened
// from the shipped data folder: drawing tests need neither a display nor SDL_Init.
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/platform_names.h"
#include "platform/system_font.h"
#include "tests/support/test_folders.h"
#include "ui/drawing/draw_caches.h"
#include "ui/session/app.h"

namespace qxtest {

class SoftwareScreen {
public:
    SoftwareScreen() {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_RGBA32);
        renderer_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
        clear();
    }
    ~SoftwareScreen() {
        if (renderer_) SDL_DestroyRenderer(renderer_);
        ui::forgetRendererCaches();
        if (surface_) SDL_FreeSurface(surface_);
    }
    SoftwareScreen(const SoftwareScreen&) = delete;
    SoftwareScreen& operator=(const SoftwareScreen&) = delete;

    SDL_Renderer* renderer() const { return renderer_; }
    SDL_Surface* surface() const { return surface_; }

    // Opaque black, so that blending gives predictable values.
    void clear() {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        pixels_.clear();
    }
    // The packed colour (0xAABBGGRR) at (x, y); reading flushes the renderer's batch.
    uint32_t at(int x, int y) {
        if (pixels_.empty()) {
            pixels_.resize(1280 * 720);
            SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, pixels_.data(),
                                 1280 * 4);
        }
        return pixels_[y * 1280 + x];
    }
    // After drawing more, read again.
    void invalidate() { pixels_.clear(); }
    bool lit(int x, int y) { return (at(x, y) & 0xFFFFFF) != 0; }

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::vector<uint32_t> pixels_;
};

// Test App over a software screen; the temp data folder holds the shipped fonts and the
// system font is DejaVu Sans, read by the test.
class DrawTest : public FoldersTest {
protected:
    void SetUp() override {
        FoldersTest::SetUp();
        ASSERT_EQ(TTF_Init(), 0);
        std::filesystem::create_directories(fontsFolder());
        std::error_code ignored;
        for (const auto& font : std::filesystem::directory_iterator(
                 std::string(QX_SHIPPED_DATA_DIR) + "/config/quorvex/fonts", ignored)) {
            std::filesystem::copy_file(
                font.path(), fontsFolder() + "/" + font.path().filename().string(), ignored);
        }
        ASSERT_TRUE(platform::readFontFile({platform::kSystemFontFallback}, systemFontBytes_));
        app_.fontData.data = systemFontBytes_.data();
        app_.fontData.size = static_cast<uint32_t>(systemFontBytes_.size());
        app_.renderer = screen_.renderer();
    }
    void TearDown() override {
        app_.clearTextCaches();
        app_.closeFonts();
        if (app_.backgroundTexture) SDL_DestroyTexture(app_.backgroundTexture);
        app_.backgroundTexture = nullptr;
        TTF_Quit();
        FoldersTest::TearDown();
    }
    std::string fontsFolder() const { return data() + "/config/quorvex/fonts"; }

    SoftwareScreen screen_;
    ui::App app_;

private:
    std::vector<uint8_t> systemFontBytes_;
};

}  // namespace qxtest
